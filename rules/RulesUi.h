#pragma once
// Everything the rules need from the screen goes through this interface:
// questions, blocking messages, timed notices, sounds, music, cut-ins, the
// turn banner, pictures, the dialogs the rules open, one frame of a choice
// loop and the few keys the results screen and the lobby wait for. The
// screen layer implements it; the headless implementation below is installed
// by default so that the rules run without a screen. View messages go to
// Queues() directly. The person's actions on the table come through the
// turn actions (rules/TurnActions.h), not through here.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/EvPack.h"
#include "rules/Card.h"

#include "app/SoundIds.h"

// Cut-in effects.
namespace CUTIN {
enum : int { BACKING = 0, CORONATION = 1, ACCESSION = 2, TWINS = 3, KIND4 = 4, KIND5 = 5, TURN_BANNER = 6 };
}  // namespace CUTIN

// Asks the screen for a cut-in: a view record that the screen plays after the
// game's records of the frame are applied, never inside one (a cut-in runs
// frames of its own). `value` is the princess number or the player.
void PostCutIn(int cutin, int value);
// The view kind of a cut-in (0 for none).
int CutInViewKind(int cutin);

// Virtual buttons of the input state.
namespace VBUTTON {
enum : int { DOWN = 0, LEFT = 1, RIGHT = 2, UP = 3, Z = 4, X = 5, C = 6, V = 7, S = 8, ENTER = 9 };
}  // namespace VBUTTON


// One player line of the result dialogs.
struct ResultLine {
    int PlayerNumber = 0;
    int Rank = 0;
    int Points = 0;
    int Princess = 0;
    std::string Name;
};

// ---------------------------------------------------------------------------
// The choices of card effects. Each runs its own choice loop on the screen
// (the game goes on moving and drawing under it) and only reports what the
// human chose: none of them changes the game, the effect code checks the
// answer and raises the events. A loop ended by the abort event or a closing
// window answers as a cancel (-1). Texts are UTF-8.

// Number of supply slots a market pick looks at (0..19).
constexpr int kPickSlots = 20;

// Hand selection: the hand view's selection mode, the prompt in the simple
// dialog.
struct HandSelectRequest {
    enum : int {
        ONE = 0,        // Z / click confirms the card under the cursor if eligible
        TOGGLE = 1,     // Z / click toggles an eligible card (drawn 15 px higher); X ends
        TWO_NAMES = 2,  // toggles up to two eligible cards of different names; X ends
    };
    int Mode = ONE;
    std::string Prompt;
    const Pile* Hand = nullptr;           // the Hand the view shows
    std::vector<std::uint8_t> Eligible;   // per Hand position: may be confirmed / selected
    // ONE: X / right click cancels (-1); without it there is no cancel.
    // TWO_NAMES: X ends with fewer than two cards; without it X ends only with two.
    bool Cancel = false;
    // The loop ends by itself when the battle's victim time falls to 1 (1800
    // frames are set by the caller); the result is then 1.
    bool VictimTime = false;
};

// Defence selection: the hand view's defence mode over the defence cards of
// the Hand and the defence cards kept by the Dependency cards.
struct DefenceSelectRequest {
    std::string Prompt;
    int AttackCardId = 0;                 // shown in the card-in-use slot
    const Pile* Hand = nullptr;
    std::vector<std::uint8_t> Eligible;   // per Hand position: a defence card
    std::vector<const CCard*> Kept;       // kept defence cards
};

// A pick of one card from a list (the pile dialog "カード選択", a carousel).
struct PilePickRequest {
    std::string Prompt;
    std::vector<const CCard*> Cards;      // candidates, already in sort-key order
    int ViewPlayer = 0;                   // the table's pile view to open: player,
    int ViewPile = -1;                    // pile code; -1 when the caller opened it
    bool VictimTime = false;              // as HandSelectRequest::VictimTime (then -1)
};

// The multiple pick (dialog "複数選択"): Z / click adds the highlighted card
// while fewer than Most are picked, X / right click clears, the end button
// ends.
struct MultiPickRequest {
    std::string Prompt;
    std::vector<const CCard*> Cards;      // candidates, already in sort-key order
    int Most = 255;
};

// A pick of a supply slot: the supply view's selection mode, the prompt in the
// simple dialog. A slot that is not eligible plays the refusal sound.
struct MarketPickRequest {
    std::string Prompt;
    std::uint8_t Eligible[kPickSlots] = {};
    bool Cancel = false;                  // CancelPressed returns -1
    std::vector<int> Pictures;            // card pictures shown with the prompt
};

// One column of the ram dialog: an opponent and its Dependency cards that keep a card.
struct RamColumn {
    int PlayerNumber = 0;                 // 0: "NO PLAYER"
    std::string Name;
    std::vector<int> Positions;           // Dependency positions
    std::vector<const CCard*> Kept;       // the card each of them keeps
};

class IRulesUi {
public:
    virtual ~IRulesUi() = default;

    // Questions and messages (texts UTF-8).
    virtual bool AskYesNo(const char* text) = 0;
    virtual void ShowMessage(const char* text, const char* title = nullptr) = 0;  // blocking
    virtual void ShowNotice(const char* text, int frames) = 0;                    // timed
    virtual void ShowWaitDialog(const char* text) = 0;
    virtual void CloseWaitDialog() = 0;

    // Sounds, music, effects.
    virtual void PlaySe(int index) = 0;
    virtual void PlayMusic(int track) = 0;
    virtual void StopMusic(int track) = 0;       // -1 all
    virtual void FadeOutMusic() = 0;

    // Pictures.
    virtual void LoadPrincessPicture(int princessNumber) = 0;
    virtual void LoadGameCardPictures() = 0;
    virtual void ShowCardInUse(int imageIndex) = 0;   // 0 clears the slot

    // Dialogs the rules open. Each runs its own choice loop.
    virtual int PrincessSelect() = 0;                 // chosen princess slot (13..19), -1 none
    virtual bool AskPurge(const CCard& card) = 0;     // true: use the purge effect
    // Duchess: counts of royal maids, councillors and dukes; returns 0..2 or -1 when the loop stopped.
    virtual int DuchessChoice(const char* playerName, const int counts[3]) = 0;
    virtual int VariantOrderChoice() = 0;             // 0..3, -1 none
    virtual void ShowResults(const std::vector<ResultLine>& lines, int oldExp, int newExp) = 0;
    virtual void ShowRankChange(int oldRank, int newRank, double oldRate, double newRate) = 0;
    virtual void RemoveWinnerDialog() = 0;
    virtual void ShowRefusal(const char* title, const char* text) = 0;
    // Effect events that only the screen shows: the archer's reveal dialog
    // (kind 75), a card-movement animation (kind 37), the end of the message
    // strip's current hold (kind 38).
    virtual void ShowArcherReveal(const EvPack& ev) = 0;
    virtual void CardMovement(const EvPack& ev) = 0;
    virtual void EndStripHold() = 0;

    // --- Choices of card effects (see the requests above) ---
    // Hand selection. `positions` receives the chosen Hand positions in the
    // order chosen. 0 ended (ONE: confirmed), -1 cancelled or stopped, 1 the
    // victim time ran out (positions: what was selected so far).
    virtual int SelectHand(const HandSelectRequest& req, std::vector<int>& positions) = 0;
    // Defence selection. `serials` receives the selected cards (Hand or kept).
    // 0 ended by X or the victim time, -1 stopped.
    virtual int SelectDefence(const DefenceSelectRequest& req, std::vector<int>& serials) = 0;
    // Index into req.Cards, or -1 (cancelled, stopped, time ran out).
    virtual int PickFromPile(const PilePickRequest& req) = 0;
    // `indices` receives indices into req.Cards in the order picked (at most
    // req.Most, each at most once). 0, or -1 when stopped.
    virtual int PickMultiple(const MultiPickRequest& req, std::vector<int>& indices) = 0;
    // An eligible slot, or -1 (cancelled, stopped).
    virtual int PickMarket(const MarketPickRequest& req) = 0;
    // Odestine's two marks: Z / click marks an eligible slot (a slot twice only
    // when twice[slot]), Escape clears, X / right click ends. Fills slots[0..n-1]
    // and returns n (0..2); -1 when stopped.
    virtual int PickMarketPair(const MarketPickRequest& req, const std::uint8_t twice[kPickSlots], int slots[2]) = 0;

    // The card-effect dialogs. Two-way ones return 0 (left) or 1 (right); -1
    // when stopped, or cancelled where a cancel exists.
    virtual int TradingShipChoice() = 0;                          // DTradingShip: 0 coins +2, 1 draw two
    virtual int TreasureChoice(const CCard& top) = 0;             // DTreasure: 0 gain, 1 purge
    virtual int CityDevelopChoice(bool villageOffered, bool cityOffered) = 0;  // DCityDevelop: an offered index; -1 X / right click
    // DRam: chosen[i] = index into cols[i].Positions (0 for an empty column). 0, or -1 when stopped.
    virtual int RamChoice(const RamColumn cols[3], int chosen[3]) = 0;
    virtual int FairyChoice(bool increaseOffered) = 0;            // DFairy: 0 coin counter, 1 increase (only when offered)
    // DFairy2: a counter kind 0..5 of which counts[kind] >= 1; -1 when stopped. No cancel.
    virtual int FairyCounterPick(const char* text, const int counts[6]) = 0;
    virtual int PigeonChoice(bool pickOffered) = 0;               // DPigeon: 0 draw, 1 pick up (only when offered)
    virtual int LeagueChoice() = 0;                               // DLeague: sub-type 0..4
    virtual int TallyChoice() = 0;                                // DTally: 0 draw two, 1 purge two
    virtual int ScoutChoice(const char* playerName, bool own, const CCard& card) = 0;  // DScout: 0 discard, 1 keep; no cancel
    // DGuardsman: the index of the card that stays, 0..cards.size()-1; no cancel.
    virtual int GuardsmanChoice(const char* playerName, const std::vector<const CCard*>& cards) = 0;
    virtual int MagikaChoice(const CCard& top, const CCard& second) = 0;  // DMagika: 0 top, 1 second; no cancel
    virtual int BrokerChoice() = 0;                               // DBroker: 0 under the Deck, 1 Discard
    virtual int LeadMaidChoice() = 0;                             // DLeadMaid: 1..5, a right click 0
    // The blocked notice: "カード公開", "%sは攻撃を防ぎました\n\n" with one picture per
    // defence kind of the value; until decide or 1200 frames.
    virtual void ShowBlockedNotice(const char* defenderName, int value) = 0;

    // One frame of a choice loop: window messages, the abort event (kind 7 with
    // a non-zero Value[0] is removed), the frame service, the input, update
    // and render. False when the loop must stop.
    virtual bool ChoiceFrame() = 0;
    // The next primary click is not taken as a command (a notice or the
    // banner of an extra turn has just appeared under the pointer).
    virtual void SuppressPrimaryInput() = 0;
    // The player asked to leave the results this frame (decide, not on one
    // of the results' own buttons).
    virtual bool ResultsLeaveAsked() = 0;

    // Application state the rules read.
    virtual bool InGameScene() = 0;        // the application is in the game mode (100)
    virtual bool InModalLoop() = 0;
    virtual void SetQuitLock(int frames) = 0;
    virtual void LeaveGame() = 0;          // leave the network game and go back to the title
    virtual void Shutdown() = 0;           // shut the application down
    virtual void LoadTutorial() = 0;
    // Step 4 of the battle frame: card views, screen animations.
    virtual void RefreshViews() = 0;
};

// The answers of a player who takes the first thing offered, used where no
// human answers (the headless implementation) and by the screen until its
// dialogs exist. ONE: the first eligible card; TOGGLE: nothing; TWO_NAMES:
// the first two eligible cards of different names; defence: nothing; pile
// pick: the first card; multiple pick: nothing; market pick: the first
// eligible slot; market pair: the first eligible slot once; dialogs: the
// first offered option (the broker: the Discard; the lead maid: one).
namespace firstchoice {
int SelectHand(const HandSelectRequest& req, std::vector<int>& positions);
int PickMarket(const MarketPickRequest& req);
int CityDevelop(bool villageOffered, bool cityOffered);
int FairyCounter(const int counts[6]);
}  // namespace firstchoice

// The headless implementation: questions answer yes, messages close at once,
// frames do nothing. Counts what was asked so tests can look.
//
// The choices of card effects take their answers from `Script`, front first,
// one entry per choice, and fall back on the first-choice rule above when it
// is empty. An entry holds: card serials for the hand, defence, pile and
// multiple picks ({-1}: cancel; {kTimeOut}: the victim time runs out with
// the serials after it selected); a slot (or -1) for a market pick, slots for
// the pair; the index for a dialog ({-1}: cancel); three indices for the ram;
// the counter kind for the fairy's counter pick. A scripted card or slot that
// is not eligible is refused, as the screen refuses it.
class CHeadlessRulesUi : public IRulesUi {
public:
    static constexpr int kTimeOut = -100;
    std::deque<std::vector<int>> Script;
    std::vector<std::string> Asked;   // "<choice>: <prompt or player>" per choice asked
    std::vector<std::string> Shown;   // every blocking message and blocked notice, in order
    // Called by each frame of a choice loop when set (a test or a headless run
    // that services the network); its result is the frame's. Unset: the frame
    // reports the loop stopped.
    std::function<bool()> OnFrame;

    bool AnswerYes = true;
    int Questions = 0, Messages = 0, Notices = 0, Sounds = 0, Effects = 0, Frames = 0;
    int LastSe = 0;
    std::string LastText;
    int PrincessChoice = -1;
    bool PurgeChoice = true;
    int DuchessPick = -1;          // -1: the first kind with cards, dukes first
    int VariantPick = 0;
    bool InGame = true;
    bool ModalLoop = false;
    int LeaveRequests = 0;
    int ShutdownRequests = 0;
    int Suppressed = 0;            // primary clicks suppressed
    int RankChanges = 0;           // rank changes shown (the service rated a game)
    bool LeaveResults = false;     // the results are left at once

    bool AskYesNo(const char* text) override;
    void ShowMessage(const char* text, const char* title) override;
    void ShowNotice(const char* text, int frames) override;
    void ShowWaitDialog(const char* text) override;
    void CloseWaitDialog() override {}
    void PlaySe(int index) override;
    void PlayMusic(int) override {}
    void StopMusic(int) override {}
    void FadeOutMusic() override {}
    void LoadPrincessPicture(int) override {}
    void LoadGameCardPictures() override {}
    void ShowCardInUse(int) override {}
    int PrincessSelect() override { return PrincessChoice; }
    bool AskPurge(const CCard&) override { return PurgeChoice; }
    int DuchessChoice(const char* playerName, const int counts[3]) override;
    int VariantOrderChoice() override { return VariantPick; }
    void ShowResults(const std::vector<ResultLine>&, int, int) override {}
    void ShowRankChange(int, int, double, double) override { ++RankChanges; }
    void RemoveWinnerDialog() override {}
    void ShowRefusal(const char* title, const char* text) override;
    void ShowArcherReveal(const EvPack&) override { ++Messages; }
    void CardMovement(const EvPack&) override {}
    void EndStripHold() override {}
    bool ChoiceFrame() override;
    void SuppressPrimaryInput() override { ++Suppressed; }
    bool ResultsLeaveAsked() override { return LeaveResults; }
    bool InGameScene() override { return InGame; }
    bool InModalLoop() override { return ModalLoop || frameDepth_ > 0; }
    void SetQuitLock(int) override {}
    void LeaveGame() override { ++LeaveRequests; }
    void Shutdown() override { ++ShutdownRequests; }
    void LoadTutorial() override {}
    void RefreshViews() override {}

    int SelectHand(const HandSelectRequest& req, std::vector<int>& positions) override;
    int SelectDefence(const DefenceSelectRequest& req, std::vector<int>& serials) override;
    int PickFromPile(const PilePickRequest& req) override;
    int PickMultiple(const MultiPickRequest& req, std::vector<int>& indices) override;
    int PickMarket(const MarketPickRequest& req) override;
    int PickMarketPair(const MarketPickRequest& req, const std::uint8_t twice[kPickSlots], int slots[2]) override;
    int TradingShipChoice() override { return Dialog("DTradingShip", 0, -1); }
    int TreasureChoice(const CCard&) override { return Dialog("DTreasure", 0, -1); }
    int CityDevelopChoice(bool villageOffered, bool cityOffered) override;
    int RamChoice(const RamColumn cols[3], int chosen[3]) override;
    int FairyChoice(bool increaseOffered) override { return Dialog("DFairy", 0, increaseOffered ? -1 : 1); }
    int FairyCounterPick(const char* text, const int counts[6]) override;
    int PigeonChoice(bool pickOffered) override { return Dialog("DPigeon", 0, pickOffered ? -1 : 1); }
    int LeagueChoice() override { return Dialog("DLeague", 0, -1); }
    int TallyChoice() override { return Dialog("DTally", 0, -1); }
    int ScoutChoice(const char* playerName, bool own, const CCard& card) override;
    int GuardsmanChoice(const char* playerName, const std::vector<const CCard*>& cards) override;
    int MagikaChoice(const CCard&, const CCard&) override { return Dialog("DMagika", 0, -1); }
    int BrokerChoice() override { return Dialog("DBroker", 1, -1); }
    int LeadMaidChoice() override { return Dialog("DLeadMaid", 1, -1); }
    void ShowBlockedNotice(const char* defenderName, int value) override;

private:
    // The screen's own main-queue commands (113, 114: open or close the battle
    // log view) that stand at the front are taken, as the game scene's frame
    // takes them while a choice runs.
    void TakeScreenCommands();
    // Asked + the scripted index (or `fallback`); a scripted `disabled` index is refused.
    int Dialog(const char* name, int fallback, int disabled);
    bool NextScript(std::vector<int>* entry);
    int frameDepth_ = 0;   // frames of a choice loop running (OnFrame)
};

// The host's per-decision limit on a choice this machine's person is asked
// (rules/World.h TurnLimit; none in matching rooms). Every loop that runs such
// a choice (the screen's choice dialogs, and any loop a test runs) keeps a
// ChoiceClock while it runs and asks TimeUp() once a frame: true ends the
// loop with no answer, as when it is stopped, and the asking code then takes
// the computer player's answer (TakeChoiceTimeout() tells it, once). Only the
// outermost loop counts; a loop inside it ends with it.
class ChoiceClock {
public:
    ChoiceClock();
    ~ChoiceClock();
    ChoiceClock(const ChoiceClock&) = delete;
    ChoiceClock& operator=(const ChoiceClock&) = delete;
    bool TimeUp();
};
// Frames a person's choice may take now (0: no limit).
int ChoiceLimitFrames();
// A choice loop was ended by the limit since the last call.
bool TakeChoiceTimeout();
// Shown when the computer player decided for the person.
inline constexpr const char* kTimeOutNotice = "時間切れのため、CPUが代わりに選びました。";

// The installed implementation (the headless one until the screen sets its own).
IRulesUi& RulesUi();
// Installs an implementation (nullptr: back to the headless one). Not owned.
void SetRulesUi(IRulesUi* ui);
// What SetRulesUi installed on this thread (nullptr: the headless one).
IRulesUi* BoundRulesUi();
// The built-in headless instance.
CHeadlessRulesUi& HeadlessRulesUi();

// The game screen's table step. The turn engine runs it in step 4 of its
// frame, before RefreshViews, so that the table views lay out and move the
// cards of the players' piles and take the view messages they animate in the
// frame those were posted. Unset (no game screen shown): nothing happens.
void SetTableStep(std::function<void()> step);
void RunTableStep();
