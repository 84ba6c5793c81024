#pragma once
// Plays a scenario script one command at a time. The player owns the
// command list and the reading position; what the commands show (characters,
// background, board, effects) is the stage's business, so that the same
// player runs the campaign scene on screen and the scripts in tests.
#include <string>
#include <vector>

#include "campaign/CampaignMaster.h"
#include "campaign/ScenarioScript.h"

// What a running scenario asks of the screen. Slots are the script's
// character slots 1..6.
class IStoryStage {
public:
    virtual ~IStoryStage() = default;
    // Sets a slot's character and expression; true when anything changed.
    virtual bool SetCharacter(int slot, int character, int expression) = 0;
    virtual void RemoveCharacter(int slot, bool immediate) = 0;
    virtual void Highlight(int slot, bool on) = 0;
    virtual void ShowBoard(bool shown) = 0;
    virtual void Flash() = 0;
    // Cross-fades to background `number` and puts an overlay of colour
    // 0xRRGGBB at opacity 0..255 over it.
    virtual void ChangeBackground(int number, int colour, int opacity) = 0;
    virtual void ChangeLocation(int number) = 0;
    // The location plate's caption (at most 127 CP932 bytes).
    virtual void ChangeCaption(const std::string& text) = 0;
    // 1 fade to black and back, 2 fade to black and stay, 3 back from black.
    virtual void Blackout(int mode) = 0;
    virtual void Shake() = 0;
    // The talk text changed (empty between TALK lines); speaker: the slot
    // that speaks, 0 for narration.
    virtual void TalkChanged(const std::string& text, int speaker) = 0;
    virtual void ClickSound() = 0;
    // The backgrounds a script uses, before its first line runs.
    virtual void PreloadBackgrounds(const std::vector<int>& numbers) { (void)numbers; }
    // The scenario reached its FINISH row; the player has stopped.
    virtual void Finished() = 0;
    // The script cannot go on (a damaged file); the player has stopped and
    // the message says why.
    virtual void ScriptError(const std::string& message) = 0;
};

class CScenarioPlayer {
public:
    explicit CScenarioPlayer(IStoryStage& stage) : stage_(stage) {}

    // Loads the script of the master record's scenario, checks it and runs
    // its BEGIN row's successor. 0, or -1 with the player stopped and *error
    // saying why (a missing file, a bad number, a gap in the ids, no BEGIN
    // row). The background numbers the script uses go to the stage's
    // PreloadBackgrounds (and to *backgrounds when given) before it plays.
    int Start(const ScenarioTable& master, int masterIndex, std::vector<int>* backgrounds, std::string* error);
    // Runs the command after the current line.
    void Next();
    // One frame while the scenario runs: the wait counter, or on `advance`
    // (a click or the decide input) the next line when nothing is waited for.
    void Frame(bool advance);
    // Stops without finishing (the player left the story).
    void Stop();

    bool Running() const { return LineIndex >= 0; }
    // true when the current line waits for the player.
    bool WaitsForClick() const { return Running() && WaitCounter <= 0; }

    ScriptList Commands;
    int ScenarioId = 0;
    int LineIndex = -1;           // -1: not running
    int WaitCounter = 0;          // frames
    int FramesSinceLine = 0;
    std::string TalkText;         // UTF-8
    bool BoardOpen = false;
    // Where the script files are read from: "" the archives (Zozerero/…),
    // else a folder holding campaignNN.csv (plain data files, tests).
    std::string ScriptFolder;

private:
    // What a command leaves: a line to wait on, reading on at once (comments,
    // jumps), or the player stopped (the finish, a script error).
    enum class Step { Wait, ReadOn, Stopped };
    Step Execute(const ScriptLine& line);
    void Fail(const std::string& message);

    IStoryStage& stage_;
    int speaker_ = 0;
    int lastJump_ = 0;             // the id of the last JUMP row read
};

// Where the talk text stands on the message board: lines from (121, 385),
// 50 pixels apart; a line starting below y 534 is not drawn.
namespace TALKTEXT {
constexpr int kX = 121;
constexpr int kTop = 385;
constexpr int kLinePitch = 50;
constexpr int kBottom = 534;
}  // namespace TALKTEXT

// How the player reads a line of the scenario's board as it reveals it:
// with `frames` since the line started, the pixels of each text line that
// show. `lines`: the CP932 byte length and pixel width of each line; the
// result has the shown width of each line that is drawn at all (lines below
// y 534 are not drawn). x starts at 121, lines 50 pixels apart from y 385.
std::vector<int> RevealedWidths(const std::vector<std::pair<int, int>>& lines, int frames);
