/*
 * Runs the campaign scene. Initialize builds the display objects and reads the scenario master.
 * KeyInput routes to TopInput or StoryInput by State. Choosing a scenario arms StartCountdown, and
 * Move starts the scenario through player_ when the countdown ends. The player calls back through
 * the IStoryStage overrides; FINISH leads to the award and ReturnToTop, and a script error leads
 * to LeaveToTitle. busy_ blocks input while a modal call runs, and leaving_ makes the way to the
 * title happen once.
 */
#include "campaign/scCampaign.h"

#include <ctime>

#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/ProgressRecorder.h"
#include "app/SaveData.h"
#include "app/Sound2.h"
#include "app/SoundIds.h"
#include "campaign/CampaignObjects.h"
#include "campaign/Cast.h"
#include "display/DisplayObject.h"
#include "display/Fade.h"
#include "display/StdBox.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "rules/EventKinds.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace {

constexpr int kStartFrames = 120;
// The x of slots 1..6 in order. Slot() finds a slot by its kSlotDepth entry, so those depths must
// differ.
constexpr int kSlotX[6] = {221, 821, 361, 86, 686, 961};

}  // namespace

// Image set 4 is loaded here and released in the destructor, together with the backgrounds loaded
// into it.
scCampaign::scCampaign() { Images().LoadImageSet(4); }

scCampaign::~scCampaign() {
    // the scenario's backgrounds go with the campaign set
    Images().ReleaseImageSet(4);
}

int scCampaign::Today() { return LocalDayNumber(std::time(nullptr)); }

int scCampaign::Initialize() {
    Root->AddChild(std::make_shared<ODummy>(), CAMPAIGN::DEPTH_DUMMY);
    top_ = Root->Add<OCampaignTop>(CAMPAIGN::DEPTH_TOP);
    drawCard_ = Root->Add<OCampaignDrawCard>(CAMPAIGN::DEPTH_DRAWCARD);
    back_ = Root->Add<OBackGraph>(CAMPAIGN::DEPTH_BACK);
    location_ = Root->Add<OLocation>(CAMPAIGN::DEPTH_LOCATION);
    for (int s = 0; s < 6; ++s)
        Root->AddChild(std::make_shared<OCCharacter>(kSlotX[s], CAMPAIGN::kSlotDepth[s] >= 200),
                       CAMPAIGN::kSlotDepth[s]);
    board_ = Root->Add<OMessageBoard>(CAMPAIGN::DEPTH_BOARD, &player_);
    curtain_ = Root->Add<OCurtain>(CAMPAIGN::DEPTH_CURTAIN);
    Root->ShowTag(CAMPAIGN::TAG_TOP);

    // A damaged install keeps the scene from starting a story; the player
    // is told once and goes back to the title.
    if (ReadScenarioMaster(kCampaignMasterPath, ScenarioMaster, &loadError_) != 0 || ScenarioMaster.empty()) {
        if (loadError_.empty()) loadError_ = std::string("シナリオがありません:\n") + kCampaignMasterPath;
        plat::LogPrintf("campaign: %s\n", loadError_.c_str());
    }
    std::vector<std::string> titles;
    // The titles keep master order, so the top screen's list lines up with master indices.
    for (const ScenarioRecord& r : ScenarioMaster) titles.push_back(r.TitleFirst + r.TitleSecond);
    top_->SetScenarios(std::move(titles));

    Sounds().StopBGM(-1);
    Sounds().PlayBGM(BGM::TOWNSFLOWER);
    return 0;
}

OCCharacter* scCampaign::Slot(int slot) {
    if (slot < 1 || slot > 6) return nullptr;
    // Slots are 1-based. Speaker 0, or a child that is not an OCCharacter, gives nullptr.
    return dynamic_cast<OCCharacter*>(Root->FindChild(CAMPAIGN::kSlotDepth[slot - 1]));
}

int scCampaign::KeyInput() {
    // busy_ is raised around every modal call in this scene; no input is read while it is set or
    // once leaving has started.
    if (busy_ || leaving_) return 0;
    if (!loadError_.empty()) {
        ++busy_;
        US::ShowMessage("キャンペーン", loadError_);
        --busy_;
        loadError_.clear();
        LeaveToTitle();
        return 0;
    }
    if (State == STATE_TOP) TopInput();
    else StoryInput();
    return 0;
}

int scCampaign::Move() {
    PumpMessages();
    // Armed at 120, the scenario starts on the Move call that brings the count to 1, which is the
    // 119th call. It is then reset to 0 so TopInput no longer sees it as pending.
    if (StartCountdown > 0 && --StartCountdown == 1) {
        StartCountdown = 0;
        StartScenario();
    }
    return 0;
}

void scCampaign::PumpMessages() {
    EvPack ev;
    // ChangeCaption posts this event, so a caption reaches the plate on a later Move, not at once.
    if (Queues().Take(kMainQueue, EVKIND::CAMPAIGN, &ev)) location_->SetCaption(sjis::FromField(ev.Text, sizeof ev.Text));
    if (Queues().Take(kMainQueue, EVKIND::LOBBY_LEAVE, &ev)) LeaveToTitle();
}

void scCampaign::LeaveToTitle() {
    if (leaving_) return;
    leaving_ = true;
    player_.Stop();
    // The Contains check keeps a second request from being queued.
    if (!Queues().Contains(EVKIND::CAMPAIGN_TO_TITLE)) Queues().Post(EVKIND::CAMPAIGN_TO_TITLE);
}

void scCampaign::TopInput() {
    CInputState& in = Input();
    if (in.Consumed) return;
    const bool pending = StartCountdown > 0;
    const bool clickStart =
        in.PrimaryClick && MouseInside(CAMPAIGN::kStartLeft, CAMPAIGN::kStartTop, CAMPAIGN::kStartRight, CAMPAIGN::kStartBottom);
    const bool clickBack =
        in.PrimaryClick && MouseInside(CAMPAIGN::kBackLeft, CAMPAIGN::kBackTop, CAMPAIGN::kBackRight, CAMPAIGN::kBackBottom);
    // The decide input counts only when it is not a primary click; a click must land on the start
    // button. A pending start blocks a second one.
    if (!pending && (clickStart || (in.DecidePressed() && !in.PrimaryClick))) {
        in.Consumed = true;
        int chosen = ChooseScenario(ScenarioMaster, Save().Progress.FinishedScenarios, 0, Today(), false);
        // When the first call finds nothing, the same call with the last argument true is tried;
        // if that too finds nothing, the input is consumed and nothing starts.
        if (chosen < 0) chosen = ChooseScenario(ScenarioMaster, Save().Progress.FinishedScenarios, 0, Today(), true);
        if (chosen < 0) return;
        ChosenIndex = chosen;
        StartCountdown = kStartFrames;
        top_->StartArmed = false;
        const CCardData* card = World().CardDataOf(ScenarioMaster[static_cast<std::size_t>(chosen)].CardId);
        // An unknown card id draws image 0.
        drawCard_->Set(card ? card->Image : 0);
        Sounds().Play(SE::DECIDE);
        return;
    }
    // While the countdown runs, back and cancel are ignored.
    if (pending) return;
    if (clickBack || in.CancelPressed()) {
        in.Consumed = true;
        Sounds().Play(SE::CANCEL);
        LeaveToTitle();
    }
}

void scCampaign::StartScenario() {
    ::Flash();
    Root->HideTag(CAMPAIGN::TAG_TOP);
    Root->ShowTag(CAMPAIGN::TAG_STORY);
    State = STATE_PLAYING;
    std::string error;
    // On failure State stays PLAYING with the story shown; ScriptError then leads to the title.
    if (player_.Start(ScenarioMaster, ChosenIndex, nullptr, &error) != 0) {
        ScriptError(error);
        return;
    }
    plat::LogPrintf("campaign: scenario %d started\n", player_.ScenarioId);
}

void scCampaign::StoryInput() {
    CInputState& in = Input();
    if (in.Consumed) {
        // Input already taken elsewhere still ticks the player without advancing, so timed waits
        // keep counting.
        player_.Frame(false);
        return;
    }
    if (in.CancelPressed()) {
        // Escape, the pad's cancel or the right button: leave the story for the top screen
        in.Consumed = true;
        ++busy_;
        const int yes = US::AskYesNo("ストーリーを中断して\nトップ画面に戻りますか？", 1.0, false);
        --busy_;
        // Only an answer of 1 leaves; any other answer keeps the story running.
        if (yes == 1) {
            plat::LogPrintf("campaign: scenario %d left for the top screen\n", player_.ScenarioId);
            player_.Stop();
            ReturnToTop();
        }
        return;
    }
    const bool advance = in.PrimaryClick || in.DecidePressed();
    if (advance) in.Consumed = true;
    player_.Frame(advance);
}

void scCampaign::ReturnToTop() {
    // Slots are reset directly, with no fade-out.
    for (int s = 1; s <= 6; ++s)
        if (OCCharacter* c = Slot(s)) {
            c->Picture = -1;
            c->FadeCounter = 0;
            c->FadingOut = false;
            c->Highlighted = false;
        }
    back_->Message(3, 0, 0);
    // Code 2 is the one ChangeBackground uses for colour and opacity; here both are 0.
    back_->Message(2, 0, 0);
    location_->Set(-1);
    location_->SetCaption("「」");
    board_->SetShown(false);
    board_->SetTalk("", "");
    curtain_->Opacity = 0;
    // Mode 3 comes back from black, starting from opacity 0.
    curtain_->Start(3);
    Root->HideTag(CAMPAIGN::TAG_STORY);
    Root->ShowTag(CAMPAIGN::TAG_TOP);
    top_->StartArmed = true;
    drawCard_->Stop();
    State = STATE_TOP;
    ChosenIndex = -1;
}

// ---- what the script asks of the screen ----

bool scCampaign::SetCharacter(int slot, int character, int expression) {
    OCCharacter* c = Slot(slot);
    // A non-zero reply means the slot changed, which makes the player wait 20 frames instead of 1.
    return c && c->Message(0, character, expression) != 0;
}

void scCampaign::RemoveCharacter(int slot, bool immediate) {
    if (OCCharacter* c = Slot(slot)) c->Message(1, immediate ? 1 : 0, 0);
}

void scCampaign::Highlight(int slot, bool on) {
    if (OCCharacter* c = Slot(slot)) c->Message(2, on ? 1 : 0, 0);
}

void scCampaign::ShowBoard(bool shown) { board_->SetShown(shown); }

void scCampaign::Flash() { ::Flash(); }

void scCampaign::ChangeBackground(int number, int colour, int opacity) {
    // a number the script did not announce is loaded now rather than missed
    if (number >= 0 && number < IMGMAX::BACKGROUND && Images().Background[number] == 0)
        Images().LoadBackground(number, 4);
    back_->Message(1, number, 0);
    back_->Message(2, colour, opacity);
}

void scCampaign::ChangeLocation(int number) { location_->Set(number); }

void scCampaign::ChangeCaption(const std::string& text) {
    EvPack ev;
    ev.Kind = EVKIND::CAMPAIGN;
    sjis::ToField(text, ev.Text, sizeof ev.Text);
    // The caption goes out as a CAMPAIGN event and reaches the plate through PumpMessages.
    Queues().PostRecord(kMainQueue, ev);
}

void scCampaign::Blackout(int mode) { curtain_->Start(mode); }

void scCampaign::Shake() {
    // Both shake offsets are set to 5.
    App().ShakeOffsetX = 5.0;
    App().ShakeOffsetY = 5.0;
}

void scCampaign::TalkChanged(const std::string& text, int speaker) {
    std::string name;
    // The name comes from the picture the slot shows; narration or a picture of -1 gives "".
    if (OCCharacter* c = Slot(speaker)) name = CastName(c->Picture);
    board_->SetTalk(text, name);
}

void scCampaign::PreloadBackgrounds(const std::vector<int>& numbers) {
    // loaded with the campaign set, so that changing the background loads nothing
    for (int n : numbers) Images().LoadBackground(n, 4);
}

void scCampaign::ClickSound() { Sounds().Play(SE::SELECTA); }

void scCampaign::Finished() {
    // A master index out of range returns to the top without an award.
    if (ChosenIndex < 0 || ChosenIndex >= static_cast<int>(ScenarioMaster.size())) {
        ReturnToTop();
        return;
    }
    const ScenarioRecord& r = ScenarioMaster[static_cast<std::size_t>(ChosenIndex)];
    plat::LogPrintf("campaign: award %s (frame %d)\n", AwardText(r).c_str(), g_FrameCounter);
    ++busy_;
    Sounds().Play(SE::CORONATION);
    US::ShowMessage("称号獲得", AwardText(r));
    FadeOut(plat::GetColor(0, 0, 0), 0);
    --busy_;
    // Progress is recorded only after the message and fade. A failed save is only logged, and the
    // scene still returns to the top.
    FinishScenario(Save().Progress, ScenarioMaster, ChosenIndex, Today());
    if (ProgressRecorder().SaveProgress() != 0) plat::LogPrintf("campaign: the progress could not be saved\n");
    plat::LogPrintf("campaign: scenario %d finished\n", r.ScenarioId);
    ReturnToTop();
    // The fade-in follows ReturnToTop, so the top screen appears as the screen brightens.
    FadeIn();
}

void scCampaign::ScriptError(const std::string& message) {
    plat::LogPrintf("campaign: script error: %s\n", message.c_str());
    ++busy_;
    US::ShowMessage("シナリオを読めません", message);
    --busy_;
    // A script error leads to the title, not to the top screen.
    LeaveToTitle();
}
