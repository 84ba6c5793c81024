#pragma once
// The campaign scene: the top screen with the player's campaign figures, the
// opening of the scenario of the day, and the story itself, played by the
// scenario player on the scene's display objects.
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "campaign/CampaignMaster.h"
#include "campaign/ScenarioPlayer.h"

class OCampaignTop;
class OCampaignDrawCard;
class OBackGraph;
class OLocation;
class OMessageBoard;
class OCCharacter;
class OCurtain;

class scCampaign : public IView, private IStoryStage {
public:
    scCampaign();
    ~scCampaign() override;
    int Initialize() override;
    int KeyInput() override;
    int Move() override;

    enum : int { STATE_TOP = 0, STATE_PLAYING = 1 };
    int State = STATE_TOP;
    int StartCountdown = 0;
    ScenarioTable ScenarioMaster;
    int ChosenIndex = -1;         // master index of the scenario being played

    // The day and the player the scenario of the day is chosen for: the
    // local calendar's day and user 0 without a login.
    static int Today();

private:
    void TopInput();
    void StoryInput();
    void StartScenario();
    // Back to the top screen: the story's objects cleared, the top group shown.
    void ReturnToTop();
    void LeaveToTitle();
    // Every frame of the scene: the queue's leave request and the caption.
    void PumpMessages();

    // IStoryStage
    bool SetCharacter(int slot, int character, int expression) override;
    void RemoveCharacter(int slot, bool immediate) override;
    void Highlight(int slot, bool on) override;
    void ShowBoard(bool shown) override;
    void Flash() override;
    void ChangeBackground(int number, int colour, int opacity) override;
    void ChangeLocation(int number) override;
    void ChangeCaption(const std::string& text) override;
    void Blackout(int mode) override;
    void Shake() override;
    void TalkChanged(const std::string& text, int speaker) override;
    void ClickSound() override;
    void PreloadBackgrounds(const std::vector<int>& numbers) override;
    void Finished() override;
    void ScriptError(const std::string& message) override;

    OCCharacter* Slot(int slot);

    CScenarioPlayer player_{*this};
    OCampaignTop* top_ = nullptr;
    OCampaignDrawCard* drawCard_ = nullptr;
    OBackGraph* back_ = nullptr;
    OLocation* location_ = nullptr;
    OMessageBoard* board_ = nullptr;
    OCurtain* curtain_ = nullptr;
    int busy_ = 0;                // a modal loop of this scene runs (messages, questions, fades)
    bool leaving_ = false;        // the way back to the title is posted
    std::string loadError_;       // the campaign master could not be read
};
