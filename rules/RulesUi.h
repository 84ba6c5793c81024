#pragma once
// Everything the rules need from the screen goes through this interface:
// questions, blocking messages, timed notices, sounds, music, cut-ins, the
// turn banner, pictures, the dialogs the rules open, one frame of a choice
// loop and the input state the handlers read. The screen layer implements it;
// the headless implementation below is installed by default so that the rules
// run without a screen. View messages go to Queues() directly.
#include <cstdint>
#include <string>
#include <vector>

#include "app/EvPack.h"

class CCard;

#include "app/SoundIds.h"

// Cut-in effects (PlayEffect kinds).
namespace CUTIN {
enum : int { BACKING = 0, CORONATION = 1, ACCESSION = 2, TWINS = 3, KIND4 = 4, KIND5 = 5 };
}  // namespace CUTIN

// Virtual buttons of the input state.
namespace VBUTTON {
enum : int { DOWN = 0, LEFT = 1, RIGHT = 2, UP = 3, Z = 4, X = 5, C = 6, V = 7, S = 8, ENTER = 9 };
}  // namespace VBUTTON

// The input the rules read, filled by the screen once per frame (and by each
// frame of a choice loop). Hold counts are frames (1 = went down this frame).
struct RulesInput {
    int VButtonHold[10] = {};
    int MouseX = 0, MouseY = 0;        // 1024 x 600 coordinates
    int PrimaryHold = 0, SecondaryHold = 0;
    bool PrimaryClick = false;          // released this frame
    bool SecondaryClick = false;
    bool DoubleClick = false;
    int Wheel = 0;
    bool Decide = false;                // DecidePressed() of the frame
    bool Cancel = false;                // CancelPressed() of the frame
    bool Consumed = false;              // input-consumed flag
    bool Activity = false;              // any input changed this frame
    bool MouseUsedLast = false;         // the mouse was the device used last
    bool SuppressPrimary = false;       // written back by the rules (extra turn)

    bool Pressed(int vbutton) const { return !Consumed && vbutton >= 0 && vbutton < 10 && VButtonHold[vbutton] == 1; }
    bool PrimaryPressed() const { return !Consumed && PrimaryHold == 1; }
};

// One player line of the result dialogs.
struct ResultLine {
    int PlayerNumber = 0;
    int Rank = 0;
    int Points = 0;
    int Princess = 0;
    std::string Name;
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
    virtual void PlayEffect(int cutin, int value) = 0;
    virtual void ShowTurnBanner(int playerNumber) = 0;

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

    // One frame of a choice loop: window messages, the abort event (kind 7 with
    // a non-zero Value[0] is removed), the frame service, the input, update
    // and render. False when the loop must stop.
    virtual bool ChoiceFrame() = 0;
    // The input of the current frame.
    virtual RulesInput& Input() = 0;

    // Application state the rules read.
    virtual bool InGameScene() = 0;        // the application is in the game mode (100)
    virtual bool InModalLoop() = 0;
    virtual void SetQuitLock(int frames) = 0;
    virtual void LeaveGame() = 0;          // leave the network game and go back to the title
    virtual void Shutdown() = 0;           // shut the application down
    virtual void LoadTutorial() = 0;
    // The engine's own input step: fills World().DetailCard with the hand card
    // (kind DETAIL::HAND), Dependency card, supply pile or princess under the
    // mouse, by the table geometry, skipping the areas whose bit is set in the
    // battle's DetailMask (bit 0 the hand, bit 1 the supply, ...).
    virtual void FillDetailCard() = 0;
    // Step 4 of the battle frame: card views, screen animations.
    virtual void RefreshViews() = 0;
};

// The headless implementation: questions answer yes, messages close at once,
// frames do nothing. Counts what was asked so tests can look.
class CHeadlessRulesUi : public IRulesUi {
public:
    bool AnswerYes = true;
    int Questions = 0, Messages = 0, Notices = 0, Sounds = 0, Effects = 0, Frames = 0;
    int LastSe = 0;
    int LastEffect = -1;
    std::string LastText;
    int PrincessChoice = -1;
    bool PurgeChoice = true;
    int DuchessPick = -1;          // -1: the first kind with cards, dukes first
    int VariantPick = 0;
    bool InGame = true;
    bool ModalLoop = false;
    int LeaveRequests = 0;
    int ShutdownRequests = 0;
    RulesInput In;

    bool AskYesNo(const char* text) override;
    void ShowMessage(const char* text, const char* title) override;
    void ShowNotice(const char* text, int frames) override;
    void ShowWaitDialog(const char* text) override;
    void CloseWaitDialog() override {}
    void PlaySe(int index) override;
    void PlayMusic(int) override {}
    void StopMusic(int) override {}
    void FadeOutMusic() override {}
    void PlayEffect(int cutin, int) override;
    void ShowTurnBanner(int) override {}
    void LoadPrincessPicture(int) override {}
    void LoadGameCardPictures() override {}
    void ShowCardInUse(int) override {}
    int PrincessSelect() override { return PrincessChoice; }
    bool AskPurge(const CCard&) override { return PurgeChoice; }
    int DuchessChoice(const char* playerName, const int counts[3]) override;
    int VariantOrderChoice() override { return VariantPick; }
    void ShowResults(const std::vector<ResultLine>&, int, int) override {}
    void ShowRankChange(int, int, double, double) override {}
    void RemoveWinnerDialog() override {}
    void ShowRefusal(const char* title, const char* text) override;
    void ShowArcherReveal(const EvPack&) override { ++Messages; }
    void CardMovement(const EvPack&) override {}
    void EndStripHold() override {}
    bool ChoiceFrame() override;
    RulesInput& Input() override { return In; }
    bool InGameScene() override { return InGame; }
    bool InModalLoop() override { return ModalLoop; }
    void SetQuitLock(int) override {}
    void LeaveGame() override { ++LeaveRequests; }
    void Shutdown() override { ++ShutdownRequests; }
    void LoadTutorial() override {}
    void FillDetailCard() override {}
    void RefreshViews() override {}
};

// The installed implementation (the headless one until the screen sets its own).
IRulesUi& RulesUi();
// Installs an implementation (nullptr: back to the headless one). Not owned.
void SetRulesUi(IRulesUi* ui);
// The built-in headless instance.
CHeadlessRulesUi& HeadlessRulesUi();
