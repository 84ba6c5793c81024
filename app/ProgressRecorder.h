#pragma once
// Keeps the player's progress between runs: opens the progress store in the
// game folder at start-up and fills the save data's progress values from it,
// watches the running game (the local player's points round by round and the
// cards the player used) and writes the game and the progress values once the
// game has ended. Title changes and campaign finishes write through
// SaveProgress.
#include <string>

#include "record/ProgressStore.h"
#include "rules/GameStats.h"

struct AppHooks;
class CBattle;

class CProgressRecorder {
public:
    // Opens `dir`/MopsyProgress.db (dir "" = the current folder) and loads the
    // progress values into the save data. A store that had to start afresh or
    // cannot be used leaves a notice for the title (and in the log).
    void Start(const std::string& dir);
    // Once per frame after the world's update.
    void Observe();
    // Writes the save data's progress values. 0 or -1 (no store, or the write failed).
    int SaveProgress();
    // The notice for the screen, emptied once taken.
    std::string TakeNotice();
    CProgressStore& Store() { return store_; }
    // Off for runs that play their own games (simulations, balance, replays).
    bool Enabled = true;

private:
    void BeginGame(const CBattle* battle);
    void Record(const CBattle& battle);

    CProgressStore store_;
    std::string notice_;
    const CBattle* battle_ = nullptr;   // the game being watched
    bool recorded_ = false;
    bool baseline_ = false;             // lastPoints_ holds the local player's points
    int lastPoints_ = 0;
    int phasePoints_[PLAYPHASE::COUNT] = {};
    std::string logBefore_;             // the last battle log written before this game
    GameStats stats_{};                 // what the games of the main thread applied
};

CProgressRecorder& ProgressRecorder();
// Wraps the world's update so that the recorder watches every frame.
void InstallProgressRecorder(AppHooks& hooks);
