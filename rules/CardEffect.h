#pragma once
// What a card does once it is used. The deciding half (Common, Attack,
// Defence, Succession, Others, Princess) runs only on the machine that
// controls the acting player and expresses every change as an effect event;
// the applying half (Update) takes effect events from the front of the main
// queue on every machine alike and moves the cards.
#include <functional>
#include <vector>

#include "app/EvPack.h"
#include "rules/Card.h"

class CGamePlayer;
class CBattle;
class CIntelligence;

// Bits of a defence value: the answer of one player to a defence query.
namespace DEFENCE {
enum : int {
    WALL1 = 0x1, WALL2 = 0x2, WALL3 = 0x4, WALL4 = 0x8, WALL5 = 0x10,   // exactly one: 1, 2, 3, 4, 5+ walls
    WALLS = 0x1F,
    HIDEOUT = 0x20,
    TALISMAN = 0x40,
    QUNOICHI = 0x80,
    LEFT = 0x100,       // the player has left the network game
};
}  // namespace DEFENCE

// The castle-wall bit of a defence value for a number of walls (0 for none).
int WallBits(int walls);

// Forced choices of a victim (request 68, event 57).
namespace FORCED {
enum : int { TERRITORY = 1, COST5 = 2, REMOVE45 = 3 };
}  // namespace FORCED

class CCardEffect {
public:
    explicit CCardEffect(CGamePlayer* player) : Player(player) {}
    CGamePlayer* Player;   // the acting player

    // Effect functions of the card families (rules/CardEf_Z.cpp, rules/CardEf_A.cpp).
    int Common(const CardPtr& card);
    int Attack(const CardPtr& card, bool fromEffect);
    int Defence(const CardPtr& card);
    // Succession cards: the duchess's step (rules/CardEffect.cpp).
    int Succession(const CardPtr& card);
    // Later or activated steps of a card: ids 27 (the lender's debt), 31 (the
    // supply's return), 37 (the buyout: `serial` is the owner's player number)
    // and 46 (the royal colony of that serial). -1 when the application has
    // left the game mode.
    int Others(int serial, int playerNumber, int cardId);
    // The purge alternative of a card with type bit 0x20000.
    int PurgeEffect(const CardPtr& card);
    // The broker's question when a market card is bought (ability flag 0x1):
    // true when the card goes under the Deck instead of into the Discard.
    bool AskBrokerDestination(int slot);

    // Princess requests 86..90, in a turn of the local human. -1 when the
    // application has left the game mode.
    static int Princess();
    // Victim and defender sides of attacks, once per Update. An answer at
    // the front that nobody here waits for (`awaited`: the kind a running
    // wait takes itself, 0 none) is dropped so that it never blocks the queue.
    static void sub_Impact(int awaited);
    static void sub_CheckVerifyDefence();

    // Applies the effect events at the queue's front in the fixed order.
    // Returns how many were applied.
    static int Update(int awaited = 0);
    // One step of a wait inside an effect: what stands before the awaited
    // answer is applied in order (the effect records, its gains, the local
    // victim's or defender's own choice). True when the answer is at the front.
    static bool WaitStep(int awaited);
    // Applies one effect record (kinds of EffectApplyOrder()). 0 applied, -1 dropped.
    static int Apply(int kind, const EvPack& ev);
    // The strip showing a player's whole hand as it is now (no change to the game).
    static void ShowOpenHand(const CGamePlayer& player);
    // Applies everything queued: one Update per waiting record.
    static void Flush();

    // Where a hand card would go if used now: 1 Used, 5 Dependency, 6 Domain, -1 not usable.
    static int Destination(const CCard& card, const CBattle& battle, const CGamePlayer& player);

    // One frame of a choice loop (nested frame with the per-frame service).
    // False when the loop must stop (abort event, window closing).
    static bool ChoiceLoopFrame();
    // A loop that waits for other machines: also keeps the turn clock still.
    static bool WaitLoopFrame();

    // Names of the counter kinds ("継承点", "鉱山", "コイン", "借金", "双子", "皇室領").
    static const char* CounterName(int kind);

    // ---- Picking (rules/CardEf_P.cpp) ----
    // Each pick may name the computer player's answer, taken when the host's
    // time limit ends the person's pick (rules/CardEf_Util.h TimeoutAnswerer):
    // a serial, serials or a supply slot. An answer that is not among the
    // candidates is none (a cancel); without one the pick ends as cancelled.
    using CpuPick = std::function<int(CIntelligence&)>;
    using CpuPicks = std::function<std::vector<int>(CIntelligence&)>;
    // Pile-pick modes beyond the pile codes: the kept cards of every player in
    // the game, and what the buyout may buy from one owner.
    static constexpr int kPickKept = 7;
    static constexpr int kPickBuyout = 10;
    // One card of a pile of `playerNumber`: the serial, -1 cancelled, -2 no
    // candidate (with `emptyFlag`, and always in modes 7 and 10).
    static int z_PickFromPile(int mode, int playerNumber, const char* prompt, int include, int emptyFlag, int exclude,
                              int ownView, const CpuPick& timeoutAnswer = nullptr);
    // Several cards from the top `count` cards of a pile (0 = all): serials in
    // the order picked. mostChoices < 0 means 255.
    static int z_PickMultiple(int count, int playerNumber, std::vector<int>& result, const char* prompt, int include,
                              int pileCode, int exclude, int mostChoices, const CpuPicks& timeoutAnswer = nullptr);
    // A supply slot whose top card matches: class `match` (0 = any), misses
    // class `miss` (0 = none), costs at most `highestCost` (0 = any); taxed
    // slots refused when asked. -1 cancelled (only with `cancel`).
    static int z_PickMarket(const char* prompt, int match, int miss, int highestCost, int cancel, int refuseTaxed,
                            const CpuPick& timeoutAnswer = nullptr);
    // The candidates of a pile pick / multiple pick, sorted by sort key.
    static std::vector<const CCard*> PickCandidates(int mode, int playerNumber, int include, int exclude, int count);

    // ---- Princesses (rules/CardEf_P.cpp) ----
    int PrincessTamsiel();
    int PrincessOdestine();
    int PrincessYarrowen();
    int PrincessSorrel();

    // ---- Attack protocol (rules/CardEf_A.cpp; the computer players use it too) ----
    // Whether a defence value blocks an attack that walls stop (0x100 or any wall).
    static bool BlockedByWall(int value) { return (value & (DEFENCE::LEFT | DEFENCE::WALLS)) != 0; }
    // A player who has left a network game (drop-out mode, in-game flag clear).
    static bool HasLeft(const CGamePlayer& p);
    // The defence query: request 66 {user, mode, card id}, then a wait for the
    // defence result (event 83) with "対戦相手が防衛カードを選んでいます..."
    // unless `silent`. answers[0] = 0, answers[1..4] = the values of players
    // 1..4. 0, or -1 when the wait ended early (every answer then 0).
    int DefenceQuery(int mode, int cardId, int answers[5], bool silent = false);
    // The forced choice of an attack card (FORCED: the beast, the soldier, the
    // samurai), 0 for an attack without one; whether a card fits that choice.
    static int ForcedModeOf(int attackCardId);
    // A forced choice reaches a hand of this many cards or more.
    static constexpr int kForcedHand = 5;
    static bool FitsForced(const CCard& card, int mode);
    // What the buyout costs `buyer` for `card`: its cost and one more.
    static int BuyoutPrice(const CGamePlayer& buyer, const CCard& card);
    // Request 68 {victim, mode, 0} and its waiting entry (2 for a CPU, 1 for a human).
    static void RequestForcedChoice(CGamePlayer& victim, int mode, int waiting[5]);
    // The attacker's wait for the victims' choice-done answers (event 58); the
    // waiting text is shown before and cleared after. 0, or -1 when stopped.
    static int sub_WaitOpponentsDiscard(int waiting[5], int mode, const char* text);
    // The charm step: reveals and discards the opponents' top cards and counts
    // the charmed ids. The answers are not consulted for a CPU attacker.
    static int e_RevealCharmed(CGamePlayer* attacker, const int answers[5], int charmed[CARDID::MAX]);
    // The curse reveal of the magika: requests 59, a wait for the answers
    // (event 78), then an ordinary curse for every opponent that did not reveal.
    static int e_EnforceRevealCurse(CGamePlayer* attacker, bool cpuText);
    // The archer's resolution after its defence query: reveal, discard or
    // hide, the reveal dialog (event 75), one coin more per later attack.
    static int ArcherStep(CGamePlayer* user, const int answers[5]);
    // The curser's curses under the Decks of the opponents not blocked (0x100, 0x40).
    static void CurseUnderDecks(CGamePlayer* user, const int answers[5]);
    // Positions 0..2: the player numbers after `playerNumber`, wrapping from 4 to 1.
    static void OpponentOrder(int playerNumber, int out[3]);

    // ---- Victim side (rules/CardEf_A.cpp) ----
    static int e_ForcedChoice(const EvPack& request);     // event 57
    static int e_CurseReveal(const EvPack& request);      // event 77
    static int e_DefenceChoice(const EvPack& request);    // event 85

private:
    // Card rules (rules/CardEf_Z.cpp, rules/CardEf_A.cpp).
    int Donation();
    int Fountain();
    int DraftCard();
    int TradingShip();
    int Ram();
    int Treasure();
    int Shinobi(const CardPtr& card);
    int Library();
    int Astroreader();
    int CityDevelop();
    int Venturer();
    int Fairies();
    int Pigeon();
    int Taxation();
    int Trader();
    int MiningTown();
    int League();
    int Tally();
    int Scout(const int answers[5]);
    int Guardsman(const int answers[5]);
    int Curser(const CardPtr& card, bool fromEffect);
    int Magika();
    int ForcedDiscardAttack(int mode, const int answers[5], bool wallsBlock, const char* waitText);
    int CharmGain(const int charmed[CARDID::MAX]);
    int SupplyReturn();
    int Buyout(int ownerNumber);
    int RoyalColony(int serial);
};
