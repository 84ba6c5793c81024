#pragma once
// A computer player: plays one player's turns and answers the choices of the
// cards it uses. Its behaviour is steered by a profile, a table of named
// integer weights read from "Zozerero/Note/AICharacters/<name>.csv"; the
// decision code asks the profile how much it likes a card or a counter, how
// much it wants a pile and how many copies at most, and combines the answers
// with fixed rules.
//
// ai/AI_Setup.cpp      profile loading, the key vocabulary, pacing, set-up
// ai/AI_Turn.cpp       the per-frame step: turn analysis, main, buy, end steps
// ai/AI_EffectCard.cpp the choices of the cards it uses (attacks share the
//                      human attacker's requests and waits, rules/CardEf_A.cpp)
// ai/AI_Judge.cpp      what a card is worth to it, the buying floor of its
//                      purges, the princess it backs and her abilities
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rules/Card.h"

class CGamePlayer;
class CBattle;

// Named keys of the profile that the decisions read, resolved once per load
// into a flat table (the map stays the profile's own record).
namespace AIKEY {
enum : int {
    MAIN_LINK_PR,
    MAIN_NOLINK_PR,
    MAIN_DISABLECARD,
    MAIN_ACTIONCARD_PR,
    USE_DROPVILLAGETOFOUNTAIN,
    USE_CITYDEVELOP_CITY,
    USE_CITYDEVELOP_METRO,
    USE_CROWNCARD,
    SEC_DUKE_PR,
    SEC_ROYALMAID_PR,
    SEC_COUNCILER_PR,
    SEC_PRINCESS_PR,
    SEC_ALLOWNONVILLAGE01,
    SEC_ALLOWNONVILLAGE02,
    SEC_ALLOWNONVILLAGE03,
    SEC_METROPOLIS_PR,
    SEC_CITY_PR,
    SEC_CITYAFTERPRINCESS_PR,
    SEC_STARTBUYINGMAID,
    SEC_PATIENT_NOLINK,
    SEC_ACTIONAFTERPRINCESS_PR,
    SEC_RANDAMIZER_RANGE,
    SEC_CONFUSE,
    LIKE_COUNTER_FIRST,                       // the six counter likes, kinds 0..5
    COUNT = LIKE_COUNTER_FIRST + 6,
};
}  // namespace AIKEY

// The profile table of a computer player. The players that read the same
// file share one table that nobody changes; a player that writes into its
// own (a key looked up by name that the profile lacks, a test) gets a copy of
// it first.
class AIProfileTable {
public:
    using Table = std::unordered_map<std::string, std::pair<int, int>>;

    AIProfileTable() = default;
    AIProfileTable& operator=(Table table) {
        own_ = std::make_unique<Table>(std::move(table));
        shared_.reset();
        return *this;
    }
    // Reads `table` without copying it (nullptr: empty).
    void Share(std::shared_ptr<const Table> table) {
        shared_ = std::move(table);
        own_.reset();
    }
    const Table& Get() const {
        if (own_) return *own_;
        return shared_ ? *shared_ : Empty();
    }
    operator const Table&() const { return Get(); }
    bool empty() const { return Get().empty(); }
    std::size_t size() const { return Get().size(); }
    std::size_t count(const std::string& key) const { return Get().count(key); }
    // The entry of a key, nullptr when the profile lacks it.
    const std::pair<int, int>* Find(const std::string& key) const {
        const Table& t = Get();
        auto it = t.find(key);
        return it == t.end() ? nullptr : &it->second;
    }
    // The entry of a key, added as (0, 0) when missing; a shared table is copied first.
    std::pair<int, int>& operator[](const std::string& key) { return Own()[key]; }
    void clear() {
        own_.reset();
        shared_.reset();
    }
    // Whether this reads `table` itself (not a copy of it).
    bool Shares(const Table* table) const { return !own_ && shared_ && shared_.get() == table; }
    // The shared table this reads (nullptr when it holds a table of its own).
    std::shared_ptr<const Table> SharedTable() const { return own_ ? nullptr : shared_; }

private:
    static const Table& Empty() {
        static const Table none;
        return none;
    }
    Table& Own() {
        if (!own_) {
            own_ = shared_ ? std::make_unique<Table>(*shared_) : std::make_unique<Table>();
            shared_.reset();
        }
        return *own_;
    }
    std::shared_ptr<const Table> shared_;
    std::unique_ptr<Table> own_;
};

// What the buy decision chose.
struct AIBuyChoice {
    enum Kind : int { End = 0, BuyPile = 1, UseSuccession = 2 };
    int kind = End;
    int index = -1;     // the pile (BuyPile) or the hand index (UseSuccession)
    int score = 0;      // the winning pile score (0 when none)
};

class CIntelligence {
public:
    using Table = AIProfileTable::Table;

    explicit CIntelligence(CGamePlayer* owner);
    ~CIntelligence();
    CIntelligence(const CIntelligence&) = delete;
    CIntelligence& operator=(const CIntelligence&) = delete;

    // --- state (declaration order of the record) ---
    CGamePlayer* Owner = nullptr;
    CBattle* Battle = nullptr;
    int State = 1;                 // 1..7, the position in the CPU's turn
    int BuyFlag = 0;               // 1 a succession card was used in this buy phase, 2 a purchase was made
    // Domain cards this turn's duchesses already sent to the discard: the
    // succession cards of a hand are laid together, before any of their
    // records is applied, so a second duchess must not pick the same card.
    std::vector<int> DuchessTargets;
    int CardInFlight = 0;          // serial of the card the CPU asked to play
    int Waiting = 0;               // 1 while that card's use is on its way
    int StepBudget = 36;           // main-phase decisions left in this turn
    AIProfileTable AI_Character_Data;   // the profile
    int ThinkDelay = 20;           // frames between two actions
    int EndWait = 70;              // frames after the CPU ends a phase
    int Countdown = 20;            // frames before the next action
    int Owned[61] = {};            // owned count per card id
    int InHand[61] = {};           // hand count per card id
    int Summary[6] = {};           // SUMMARY
    std::string ProfileName;
    // Tries each purchase on copies of the game before it buys (the
    // CPU_LOOKAHEAD setting, or a simulation's per-seat override). The copies'
    // own computer players never look ahead.
    bool Lookahead = false;
    int LookaheadChoices = 0;      // purchases chosen that way in this battle

    // The turn summary of the last analysis.
    enum SUMMARY : int { COINS_IN_HAND = 0, OWNED_TOTAL = 1, ESTIMATE = 2, SURPLUS_LINKS = 3, DENSITY = 4, VALUE12 = 5 };

    // --- set-up (ai/AI_Setup.cpp) ---
    // Sets the battle, loads the profile and the starting state of the phase
    // (0 -> 1, 1 -> 3, 2 -> 4, 3 -> 5, 4 -> 6).
    int SetupForBattle(CBattle* battle, const char* profileName);
    // Fills the profile from "Zozerero/Note/AICharacters/" + name + ".csv".
    // A field that is not an integer ends the application with a "bad cast"
    // report naming the file and line; an empty profile is reported through
    // the fatal-error report. 0, or -1 after the report.
    int LoadProfile(const char* name);
    // Takes a profile table as it is (tests, tools). -1 when it is empty.
    int UseProfile(Table table);
    // Plays with the profile of `other` (a game copy's computer player): the
    // same cached table when `other` shares one, else a copy of its own.
    void CopyProfileFrom(const CIntelligence& other) {
        if (auto shared = other.AI_Character_Data.SharedTable())
            AI_Character_Data.Share(std::move(shared));
        else
            AI_Character_Data = Table(other.AI_Character_Data.Get());
        ProfileName = other.ProfileName;
        keys_ = other.keys_;
    }
    // Reads a profile file into `out` (cleared first). 0; -1 with *error set
    // when the file cannot be opened or a weight is not an integer
    // ("bad cast: <path> line <n> column <c>: ..."). A file that yields no
    // rows is not an error here.
    static int ReadProfileFile(const std::string& path, Table* out, std::string* error);
    // The path of a profile name.
    static std::string ProfilePath(const std::string& name);
    // The profile of a COM_LEVEL value: 0 "01_Mopsy", anything else "02_Royalmaid".
    static const char* ProfileForLevel(int comLevel);
    static int StartingStep(int phase);

    // Lookups: a key the profile lacks reads 0 and is added as (0, 0).
    int Weight(const std::string& key);
    int Limit(const std::string& key);
    // The like of a card id (0 outside 2..60) and of a counter kind (0 outside 0..5).
    int Like(int cardId) const;
    int CounterLike(int kind) const;
    // The buy key of a card id: weight and limit; 0 for ids without one.
    int BuyWeight(int cardId) const;
    int BuyLimit(int cardId) const;
    // A named key of the decisions.
    int W(int key) const { return keys_.weights[key]; }
    int L(int key) const { return keys_.limits[key]; }
    // The like key and the buy key of a card id ("" for ids without one).
    static std::string LikeKey(int cardId);
    static std::string BuyKey(int cardId);
    static bool HasBuyKey(int cardId) {
        return cardId >= CARDID::R01_TOBBELIN && cardId < CARDID::MAX && cardId != CARDID::P07_SORREL;
    }

    // Process-wide settings of headless simulations: pacing delays (-1 keeps
    // the configured ones) and a profile per player number 1..4 ("" keeps
    // the one the configuration chooses).
    static void SetPacingOverride(int thinkDelay, int endWait);
    static void SetProfileOverride(int playerNumber, const std::string& name);
    // Looking ahead per player number 1..4: 1 on, 0 off, -1 the setting's.
    static void SetLookaheadOverride(int playerNumber, int on);
    // The folder the profiles are read from ("" = "Zozerero/Note/AICharacters/"),
    // e.g. a plain data folder of a benchmark.
    static void SetProfileFolder(const std::string& folder);
    static std::string ProfileFolder();
    static void ClearOverrides();
    // Forgets the profiles read so far (they are read once per process).
    static void ClearProfileCache();

    // --- the turn (ai/AI_Turn.cpp) ---
    // One frame of the CPU's own turn.
    int Step();
    // Recounts the owned cards and the turn summary.
    void AnalyzeTurn();
    // The hand index the main phase plays next, or -1 to end the main phase.
    int MainDecision();
    // The first hand territory usable without a link, -1 when none.
    int FreeTerritory() const;
    // The buy phase's next action.
    AIBuyChoice BuyDecision();
    // Score of one hand card in the main decision; *needsCoins is set when
    // the card's effect would want coins the turn does not have.
    int MainScore(const CCard& card, bool* needsCoins);
    int Estimate() const { return Summary[ESTIMATE]; }
    int Density() const { return Summary[DENSITY]; }
    // -1 with a backed P03_PIPOLIN, else 0.
    int Discount() const;

    // The deterministic part of the buy decision: the score of each of the 15
    // piles (14 stands for backing a princess) with `coins` to spend, before
    // the jitter and the confusion. A pile is scored only when its price (the
    // tax included) is within the coins.
    void ScorePiles(int coins, int score[15]) const;
    // The succession card of the hand to lay instead of buying, given the
    // pile the buy decision chose and its score (-1 none): the hand index, or -1.
    int LayIndex(int bestPile, int bestScore) const;
    // What the end of the main phase still does before the buy phase: coin
    // counters turned into coins and royal colonies used.
    struct MainEndPlan {
        int counters = 0;
        int colonies = 0;
    };
    MainEndPlan PlanMainEnd() const;

    // --- judgements (ai/AI_Judge.cpp) ---
    // What owning the card is worth to the CPU: its like, or for a card the
    // profile leaves at 0 a value on the same scale taken from the card's own
    // data (a curse -300, an apprentice maid -50, a territory 40 a coin, a
    // succession card 50 a point, an action card 10 + 20 a coin of cost).
    int Worth(const CCard& card) const;
    // What purging the card from the CPU's cards gains; 0: keep it.
    int PurgeValue(const CCard& card) const;
    // The buying floor: whether the CPU may purge or exile these of its cards.
    bool MayPurge(const std::vector<const CCard*>& cards) const;
    // The hand card the venturer purges: the trade that gains most, a supply
    // card worth more than the card given (at most 2 dearer), or a card the
    // deck is better without when nothing fits; never a curse, within the
    // floor; -1 when no trade gains anything.
    int VenturerPurge() const;
    // The supply pile (0..11) the venturer takes for the card given: the one
    // worth most among those within its cost + 2; a territory of a deck that
    // is not rich goes only for another territory, so the coins stay. -1 when
    // none is worth anything.
    int VenturerGain(const CCard& given) const;
    // The princess pile (13..19) the CPU backs: the best score for the supply
    // and its cards, ties drawn by its own generator; -1 when none is left.
    int ChoosePrincessPile();
    // The value of backing a princess now, in tenths of a succession point.
    int PrincessScore(int princessId) const;
    // The two supply slots P05_ODESTINE's backing gains (-1 none): the cards
    // of cost 5 or less worth most, the later slot on ties.
    void OdestinePicks(int picks[2]) const;
    // The once-per-turn ability of the backed princess, used in the main
    // phase when it helps; true when its records were raised.
    bool UsePrincessAbility();
    // P04_YARROWEN: the hand card to discard and the Discard action card to
    // take (indices), or -1 when the ability would not help.
    struct YarrowenChoice {
        int hand = -1;
        int discard = -1;
    };
    YarrowenChoice ChooseYarrowen() const;
    // P07_SORREL: the two hand cards to purge and the supply slot to take, or -1.
    struct SorrelChoice {
        int first = -1;
        int second = -1;
        int slot = -1;
    };
    SorrelChoice ChooseSorrel() const;

    // --- the choices of a used card (ai/AI_EffectCard.cpp) ---
    int EffectCard(const CardPtr& card);

    // Its answer to one choice of a card's effect, as EffectCard makes it in
    // the middle of the card: EffectCard raises what these decide, and a
    // person whose choice ran past the host's time limit gets the same answer
    // (rules/CardEf_Util.h TimeoutAnswerer). Hand and Discard choices answer
    // positions in that pile, lists of cards serials, market choices supply
    // slots; -1 (or nothing) is "none". Only the trader's fallback and the
    // ram's pick draw, from the computer's own generator.
    int DonationPurge();                          // the hand card given away
    std::vector<int> FountainDiscards();          // the hand cards discarded
    std::vector<int> DraftCardPicks();            // Discard cards onto the Deck, the first on top
    int TradingShipPick() const;                  // 0 two coins, 1 two cards
    static int RamTarget(int keeping);            // which of the `keeping` kept cards goes
    bool TreasureGains(const CCard& top) const;   // true: gain it, false: exile it
    int ShinobiCopy();                            // the Discard action copied
    int LibraryPick();                            // the Discard card under the Deck
    std::vector<int> AstroreaderKeeps(int n);     // of the Deck's top n, those put back, the first on top
    int CityDevelopPick() const;                  // 0 the village, 1 the city
    int PigeonPick();                             // the Discard card taken (none: draw)
    int TaxSlot();                                // the supply pile taxed
    int TraderPick();                             // the Discard card put onto the Deck
    int MiningTownGain();                         // the supply pile gained (none: the counter stays)
    int LeagueKind() const;                       // 0..4: maid, military, merchant, magic, scheme
    struct TallyPurge {
        int first = -1;
        int second = -1;
    };
    TallyPurge TallyPurges();                     // the two hand cards purged (none: draw two)
    std::vector<int> TalismanDiscards();          // the hand cards discarded
    // The fairies: a coin counter, or `convert` the two counters `removed`
    // into one of `add` (kinds of TOKEN; nothing when neither gains).
    struct FairyPlan {
        bool coin = false;
        bool convert = false;
        int removed[2] = {-1, -1};
        int add = -1;
        const CCard* colony = nullptr;            // the royal colony a royal counter goes onto
    };
    FairyPlan FairiesPlan();
    // The duchess: the Domain card of `victim` sent away (not one of `taken`).
    static const CCard* DuchessTarget(const CGamePlayer& victim, const std::vector<int>& taken);
    bool ScoutDiscards(const CGamePlayer& owner, const CCard& top);   // the revealed top card goes
    int CharmerGain(const int charmed[CARDID::MAX]);   // the supply pile gained
    int GuardsmanKeep(const std::vector<const CCard*>& cards);   // the revealed card left on top (index)
    int CurserPurge();                            // the hand card purged
    bool MagikaDrawsTop(const CCard& top, const CCard& second);   // true: draw the top, discard the second
    int TamsielMaids() const;                     // royal maids gained on backing
    int YarrowenTake() const;                     // the Discard action card taken back (index)
    int SorrelSlot(int cost) const;               // the supply pile of that cost taken
    // Choices among the candidates the person is offered, answered by serial
    // (-1, or nothing: none).
    // The supply's return at the end of the buy phase: at most `most` of the
    // Used action cards onto the Deck, those it wants to draw again, the best first.
    std::vector<int> SupplyReturns(const std::vector<const CCard*>& cards, int most) const;
    // The buyout: the opponent's card worth most that the coins pay for.
    int BuyoutPick(const std::vector<const CCard*>& cards) const;
    // The qunoichi used: the kept action card worth most, copied.
    int QunoichiCopy(const std::vector<const CCard*>& cards) const;
    // The hideout in a defence against `attackCardId`: the hand cards hidden
    // onto the Deck (of the action and succession cards offered).
    std::vector<int> HideoutHides(int attackCardId) const;

    // The index of the largest score among scores >= 0, the later index on
    // equal scores; -1 when every score is negative. *best (when given) is
    // the winning score, 0 when there is none.
    static int PickBest(const int* scores, int count, int* best = nullptr);

    // The resolved keys of a profile table (shared with the table in the
    // profile cache, so that a battle's set-up neither copies nor looks up).
    struct ResolvedKeys {
        int weights[AIKEY::COUNT] = {};
        int limits[AIKEY::COUNT] = {};
        int likes[61] = {};
        int buyWeights[61] = {};
        int buyLimits[61] = {};
    };

private:
    void ResolveKeys();
    void UseResolved(const ResolvedKeys& keys);
    void MainStep();
    void BuyStep();
    void Phase2Step();
    void Phase3Step();
    void EndTurnStep();
    void EndMainPhase();
    void EndBuyPhase();
    // Chooses and makes the purchase by looking ahead; false when there is
    // nothing to compare or the game cannot be copied now.
    bool LookaheadBuy();
    bool EventsPending() const;
    // The main phase's last steps (the plan above); true when something was raised.
    bool MainEndStep();
    // The buy decision's view of `coins`: the best deterministic pile score
    // (0 when nothing is worth buying) and whether a succession card would be
    // laid instead.
    void Evaluate(int coins, int* value, bool* lay) const;

    ResolvedKeys keys_;
    int stalled_ = 0;              // frames spent waiting for the phase to move on
    int endSteps_ = 0;             // main-phase end steps taken this turn
    bool abilityRaised_ = false;   // the princess's ability was raised this turn
    int endTurnWait_ = 0;          // frames the declaration waited for the queue to drain
    std::vector<int> scratch_;     // scores of the main decision
};
