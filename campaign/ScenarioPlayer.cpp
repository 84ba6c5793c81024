/*
 * Runs a loaded scenario script against an IStoryStage, one row at a time. Start reads and checks
 * the file, sets LineIndex on the scenario's BEGIN row and calls Next. Next runs rows until one
 * waits, and Frame either counts WaitCounter down or, when it is zero, waits for an advance.
 * Execute turns each command into stage calls and sets the wait. Fail, Stop and FINISH clear
 * Commands and set LineIndex to -1, and Running() reads exactly that.
 */
#include "campaign/ScenarioPlayer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kSlots = 6;

}  // namespace

int CScenarioPlayer::Start(const ScenarioTable& master, int masterIndex, std::vector<int>* backgrounds,
                           std::string* error) {
    // Every failed Start leaves the player stopped, so Running() is false, and returns -1 with the
    // reason in *error.
    auto fail = [&](const std::string& message) {
        Commands.clear();
        LineIndex = -1;
        if (error) *error = message;
        return -1;
    };
    if (masterIndex < 0 || masterIndex >= static_cast<int>(master.size()))
        return fail("NewSID<(int)ScenarioMaster.size()");
    ScenarioId = master[static_cast<std::size_t>(masterIndex)].ScenarioId;
    LineIndex = -1;
    WaitCounter = 0;
    FramesSinceLine = 0;
    TalkText.clear();
    BoardOpen = false;
    speaker_ = 0;
    // The fields above are reset before this check, so a rejected id still clears the previous
    // scenario's talk and board state.
    if (ScenarioId < 100) return fail("NewSID>=100");
    std::string path = ScriptPath(ScenarioId);
    // The archive folder is swapped for ScriptFolder: "Zozerero/campaign02.csv" with folder
    // "tests/data" becomes "tests/data/campaign02.csv".
    if (!ScriptFolder.empty()) path = ScriptFolder + path.substr(path.find('/'));
    std::string why;
    std::vector<int> used;
    if (ReadScript(path, Commands, &used, &why) != 0) return fail(why);
    // Gap-free ids make id k sit at index k - 1, which the JUMP arithmetic in Execute relies on.
    if (const int missing = FirstMissingId(Commands); missing != 0) return fail(MissingIdMessage(missing));
    const int begin = FindBegin(Commands, ScenarioId);
    if (begin < 0) return fail(UnknownScenarioMessage(ScenarioId));
    stage_.PreloadBackgrounds(used);
    if (backgrounds) *backgrounds = std::move(used);
    // LineIndex points at the BEGIN row itself; Next increments first, so the first row run is the
    // one after BEGIN.
    LineIndex = begin;
    Next();
    return 0;
}

void CScenarioPlayer::Next() {
    if (LineIndex < 0) return;
    // Comments and jumps read on at once; a script that would read on for
    // ever (a jump to itself) is stopped instead of hanging the screen.
    const std::size_t limit = Commands.size() + 2;
    for (std::size_t steps = 0;; ++steps) {
        if (steps > limit) {
            Fail("モプシーが同じところを回っています(" + std::to_string(lastJump_) + ")");
            return;
        }
        FramesSinceLine = 0;
        ++LineIndex;
        // Running off the end stops the player without calling Finished or TalkChanged; only a
        // FINISH row ends a scenario properly.
        if (LineIndex >= static_cast<int>(Commands.size())) {
            LineIndex = -1;
            return;
        }
        // Only TALK sets these again, so any other waiting row sends empty text and speaker 0 to
        // TalkChanged.
        TalkText.clear();
        speaker_ = 0;
        const Step step = Execute(Commands[static_cast<std::size_t>(LineIndex)]);
        // Fail and FINISH have already told the stage, so TalkChanged is skipped.
        if (step == Step::Stopped) return;
        if (step == Step::Wait) break;
    }
    stage_.TalkChanged(TalkText, speaker_);
}

CScenarioPlayer::Step CScenarioPlayer::Execute(const ScriptLine& l) {
    const bool slotOk = l.X >= 1 && l.X <= kSlots;
    switch (l.Code) {
    case SCRIPT::SET_CHARACTER:
        // 20 frames when the stage reports a change, otherwise 1; a slot outside 1..6 also waits 1
        // frame.
        WaitCounter = slotOk && stage_.SetCharacter(l.X, l.Y, l.Z) ? 20 : 1;
        return Step::Wait;
    case SCRIPT::DEL_CHARACTER:
        if (slotOk) stage_.RemoveCharacter(l.X, l.Y != 0);
        WaitCounter = l.Y != 0 ? 1 : 20;
        return Step::Wait;
    case SCRIPT::OPEN:
        stage_.ShowBoard(true);
        BoardOpen = true;
        WaitCounter = 30;
        return Step::Wait;
    // TALK leaves WaitCounter at 0, so the line waits for a click. Only slot X is highlighted;
    // with narration (X out of 1..6) every slot is unhighlighted.
    case SCRIPT::TALK:
        TalkText = l.Text;
        speaker_ = slotOk ? l.X : 0;
        for (int s = 1; s <= kSlots; ++s) stage_.Highlight(s, s == l.X);
        return Step::Wait;
    case SCRIPT::BEGIN:
        Fail(RepeatedBeginMessage());
        return Step::Stopped;
    case SCRIPT::FINISH:
        for (int s = 1; s <= kSlots; ++s) stage_.RemoveCharacter(s, false);
        stage_.ShowBoard(false);
        BoardOpen = false;
        stage_.TalkChanged("", 0);
        // Cleared before Finished, so the player is already stopped when the stage's callback
        // runs.
        Commands.clear();
        LineIndex = -1;
        stage_.Finished();
        return Step::Stopped;
    case SCRIPT::FLASH:
        stage_.Flash();
        WaitCounter = 20;
        return Step::Wait;
    case SCRIPT::JUMP:
        if (l.X < 1 || l.X > static_cast<int>(Commands.size())) {
            Fail("モプシーが知らない行に飛ぼうとしました(" + std::to_string(l.X) + ")");
            return Step::Stopped;
        }
        lastJump_ = l.Id;
        // Next adds 1 before running, so X - 2 lands on id X: X = 5 gives 3, then index 4, which
        // is id 5.
        LineIndex = l.X - 2;
        return Step::ReadOn;
    case SCRIPT::CHANGE_BG:
        stage_.ChangeBackground(l.X, l.Y, l.Z);
        WaitCounter = 1;
        return Step::Wait;
    case SCRIPT::CHANGE_LOC:
        stage_.ChangeLocation(l.X);
        WaitCounter = 30;
        return Step::Wait;
    case SCRIPT::CHANGE_CARD:
        stage_.ChangeCaption(l.Text);
        WaitCounter = 1;
        return Step::Wait;
    case SCRIPT::INIT_CHARACTER:
        if (slotOk) {
            stage_.SetCharacter(l.X, l.Y, l.Z);
            stage_.Highlight(l.X, true);
        }
        WaitCounter = 1;
        return Step::Wait;
    case SCRIPT::BLACKOUT:
        stage_.Blackout(l.X);
        WaitCounter = 1;
        return Step::Wait;
    // X of 0 or less waits for a click, as TALK does.
    case SCRIPT::WAIT:
        WaitCounter = l.X;
        return Step::Wait;
    case SCRIPT::SHAKE:
        stage_.Shake();
        WaitCounter = 1;
        return Step::Wait;
    default:
        // COMMENT and any code not listed above.
        return Step::ReadOn;                  // a comment row
    }
}

void CScenarioPlayer::Fail(const std::string& message) {
    Commands.clear();
    LineIndex = -1;
    BoardOpen = false;
    // The stage is called last, after the player's state is already cleared.
    stage_.ScriptError(message);
}

// Unlike Fail and FINISH, no stage callback is made.
void CScenarioPlayer::Stop() {
    Commands.clear();
    LineIndex = -1;
    WaitCounter = 0;
    TalkText.clear();
    BoardOpen = false;
}

void CScenarioPlayer::Frame(bool advance) {
    if (!Running()) return;
    ++FramesSinceLine;
    // With WaitCounter at 20, Next runs on the 20th call. Advances made during a countdown are
    // ignored.
    if (WaitCounter <= 0) {
        if (advance) {
            stage_.ClickSound();
            Next();
        }
        return;
    }
    if (--WaitCounter == 0) Next();
}

std::vector<int> RevealedWidths(const std::vector<std::pair<int, int>>& lines, int frames) {
    std::vector<int> shown;
    int a = frames;
    int y = TALKTEXT::kTop;
    for (const auto& [bytes, width] : lines) {
        if (a <= 0 || y > TALKTEXT::kBottom) break;
        // Two CP932 bytes per full-width character; width / n is the whole-pixel width of one
        // character.
        const int n = bytes / 2;
        if (n > 0) shown.push_back(width / n * std::min(2 * a, n + 2));
        else shown.push_back(0);
        a -= n + 2;
        y += TALKTEXT::kLinePitch;
    }
    return shown;
}
