/*
 * Plays recorded games headless one after another: RunReplays loads the game data once, turns
 * recording off, quiets the action log and installs a headless rules UI, then PlayOne starts each
 * game from its file and steps frames until it ends, stalls or reaches the frame cap, printing one
 * result line. The world and queues are cleaned after each file and the saved settings are
 * restored at the end.
 */
#include "app/Replay.h"

#include "app/GameApp.h"
#include "app/MessageQueue.h"
#include "app/Simulate.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "record/Replay.h"
#include "rules/Battle.h"
#include "rules/Network.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

namespace {

// Frames without a record applied after the last one before a replay counts as stalled.
constexpr int kIdleFrames = 600;
// Upper bound on frames per file, so a game that never ends still stops.
constexpr long long kFrameCap = 4000000;

// The network is detached before the reset, and the queues are emptied so no record leaks into the
// next game.
void Clean() {
    CWorld& w = World();
    w.SetNetwork(nullptr);
    w.Reset();
    for (int q = 0; q < 4; ++q) Queues().Clear(q);
}

// Plays one file; 0 when it reached the end of its game.
int PlayOne(const std::string& file, std::FILE* out, std::FILE* err) {
    GameReplay replay;
    std::string error;
    if (ReadReplayFile(file, &replay, &error) != 0) {
        std::fprintf(err, "replay: %s\n", error.c_str());
        return -1;
    }
    CWorld& w = World();
    // Leftover records would otherwise be applied to the replayed game.
    for (int q = 0; q < 4; ++q) Queues().Clear(q);
    if (w.ReplayGame(replay) != 0 || !w.Battle) {
        std::fprintf(err, "replay: %s: the game could not start (seats or start record)\n", file.c_str());
        Clean();
        return -1;
    }
    int idle = 0;
    for (long long frame = 0; frame < kFrameCap; ++frame) {
        HeadlessGameFrame();
        if (!w.Battle || w.Battle->State == 2) break;
        // idle is never reset: it counts frames once ReplayFed is true, so the 601st such frame
        // ends the loop.
        if (w.ReplayFed() && ++idle > kIdleFrames) break;
    }
    const CBattle* b = w.Battle.get();
    const bool ended = b && b->State == 2;
    if (ended) {
        std::fprintf(out, "game_end checksum=%08x rounds=%d winner=%d desyncs=%d\n", w.Checksum(), b->RoundCounter,
                     b->FirstCrowned, b->DesyncCount);
    } else {
        std::fprintf(err, "replay: %s: the records ran out before the game ended (round %d)\n", file.c_str(),
                     b ? b->RoundCounter : 0);
        std::fprintf(out, "replay_stalled checksum=%08x rounds=%d\n", w.Checksum(), b ? b->RoundCounter : 0);
    }
    std::fflush(out);
    Clean();
    return ended ? 0 : -1;
}

}  // namespace

int RunReplays(const std::vector<std::string>& files, const std::string& dataDir, std::FILE* out, std::FILE* err) {
    SimulationOptions data;
    data.dataDir = dataDir;
    // The world starts clean before the data is loaded; a load failure returns before any setting
    // is changed.
    Clean();
    if (LoadSimulationData(data, err) != 0) return -1;
    const bool recordWas = RecordEnabled();
    const bool quietWas = ActionLog().Quiet();
    // Recording and the action log's output stay off for the replays; both are restored after the
    // last file.
    SetRecordEnabled(false);
    ActionLog().SetQuiet(true);
    CHeadlessRulesUi ui;
    SetRulesUi(&ui);
    int result = 0;
    for (const std::string& file : files)
        if (PlayOne(file, out, err) != 0) result = -1;
    SetRulesUi(nullptr);
    SetRecordEnabled(recordWas);
    ActionLog().SetQuiet(quietWas);
    return result;
}

int RunReplaysFromOptions(const AppOptions& options) {
    return RunReplays(options.replays, options.simulateData, stdout, stderr);
}
