/*
 * Runs complete headless games between computer players and reports them. RunSimulation reads and
 * checks the tables once through LoadSimulationTables, then gives each worker thread a CSimRunner
 * that owns a whole game (world, queues, lobby over a loopback transport) and binds it while it
 * runs. For each seed, a CSimGame posts the lobby records the menus would post and steps Advance
 * then one headless frame until the game ends, stalls or reaches the frame cap. The results are
 * read off the battle and the world, the world is reset for the next seed, and the games are
 * printed in index order and tallied.
 */
#include "app/Simulate.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ai/Intelligence.h"
#include "app/Config.h"
#include "app/GameApp.h"
#include "app/MessageQueue.h"
#include "net/Lobby.h"
#include "net/LoopbackTransport.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "record/Replay.h"
#include "rules/Battle.h"
#include "rules/CardData.h"
#include "rules/EventKinds.h"
#include "rules/Game.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

namespace {

// Lobby kinds of the main queue, as the title menu and the lobby screen post them.
enum : int {
    // These values are the event kinds the title menu and the lobby screen post, so Advance drives
    // the lobby through the same records a player's clicks produce.
    kCreateLobby = EVKIND::CREATE_LOBBY,
    kApplySupplySet = EVKIND::APPLY_SUPPLY_SET,
    kTakeSeat = EVKIND::LOBBY_TAKE_SEAT,
    kReady = EVKIND::LOBBY_READY,
    kStart = EVKIND::LOBBY_START
};

// Frames a game may take at most (a turn that never ends is stalled too).
constexpr long long kFrameCap = 2000000;

// The screen interface of a simulation: nobody answers, and every frame of
// a loop that waits for other players runs one frame of the game.
class CSimRulesUi : public CHeadlessRulesUi {
public:
    // CSimRunner sets this to GameFrame. Without it, ChoiceFrame reports false and a loop that is
    // waiting for other players cannot advance the game.
    std::function<void()> frame;
    int depth = 0;
    bool ChoiceFrame() override {
        ++Frames;
        if (!frame) return false;
        // ChoiceFrame can be re-entered when the frame it runs opens another choice loop. depth
        // counts the nesting, so InModalLoop stays true until the outermost frame returns.
        ++depth;
        frame();
        --depth;
        return true;
    }
    bool InModalLoop() override { return depth > 0; }
};

}  // namespace

// One frame of the game without rendering: the world's update (lobby,
// battle, computer players, network service) and the ageing of the queues.
void HeadlessGameFrame() {
    World().Update();
    CMessageQueues& q = Queues();
    // The view queues are emptied every frame because nothing renders them; only the main pair is
    // aged.
    q.Clear(kViewQueue);      // nobody draws the views
    q.Clear(kViewDelayed);
    q.Age(kMainPair);
}

namespace {

void GameFrame() { HeadlessGameFrame(); }

std::string Join(const char* dir, const char* name) { return std::string(dir) + "/" + name; }

}  // namespace

int LoadSimulationData(const SimulationOptions& o, std::FILE* err) {
    CWorld& w = World();
    std::string error;
    if (!o.dataDir.empty()) {
        // The card tables are emptied first so that the folder's master takes the place of the
        // tables loaded from the archives.
        w.CardData.clear();
        if (ReadCardMaster(Join(o.dataDir.c_str(), "CardDataMaster.csv"), w.CardData, &error) != 0 ||
            ReadSupplySets(Join(o.dataDir.c_str(), "SupplyDataBase.csv"), w.SupplyDataBase, &error) != 0) {
            std::fprintf(err, "simulate: %s\n", error.c_str());
            return -1;
        }
        // The profile folder follows dataDir, so the profile check below reads
        // dataDir/AICharacters/.
        CIntelligence::SetProfileFolder(o.dataDir + "/AICharacters/");
    }
    if (w.CardData.empty()) {
        std::fprintf(err, "simulate: no card master\n");
        return -1;
    }
    // Without dataDir and with no supply sets loaded yet, the sets are read from kSupplySetPath.
    if (w.SupplyDataBase.empty() && ReadSupplySets(kSupplySetPath, w.SupplyDataBase, &error) != 0) {
        std::fprintf(err, "simulate: %s\n", error.c_str());
        return -1;
    }
    // Set 0 means the lobby's default, so 0..size passes. With 5 sets, 0 through 5 are accepted
    // and 6 fails.
    if (o.supplySet < 0 || o.supplySet > static_cast<int>(w.SupplyDataBase.size())) {
        std::fprintf(err, "simulate: supply set %d does not exist (1..%d)\n", o.supplySet,
                     static_cast<int>(w.SupplyDataBase.size()));
        return -1;
    }
    // Every profile must read before any game starts.
    std::vector<std::string> names = o.profiles;
    // With no profiles given, only the profile for Cfg().COM_LEVEL is checked.
    if (names.empty()) names.push_back(CIntelligence::ProfileForLevel(Cfg().COM_LEVEL));
    for (const std::string& name : names) {
        CIntelligence::Table table;
        const std::string path = CIntelligence::ProfilePath(name);
        // The table is read only to validate it and is then dropped. A read error or an empty
        // table stops the run before any game starts.
        if (CIntelligence::ReadProfileFile(path, &table, &error) != 0) {
            std::fprintf(err, "simulate: profile %s: %s\n", name.c_str(), error.c_str());
            return -1;
        }
        if (table.empty()) {
            std::fprintf(err, "simulate: profile %s is empty (%s)\n", name.c_str(), path.c_str());
            return -1;
        }
    }
    return 0;
}

namespace {

// Drives one game from the lobby to the accession.
class CSimGame {
public:
    CSimGame(const SimulationOptions& o, net::CLobby& lobby, int seed) : o_(o), lobby_(lobby), seed_(seed) {}

    SimulatedGame Play() {
        SimulatedGame g;
        g.seed = seed_;
        CWorld& w = World();
        // Only the low 16 bits reach the lobby. For example, seed 70000 gives 70000 & 0xFFFF =
        // 4464.
        lobby_.SetSeedOverride(seed_ & 0xFFFF);
        plat::EffectRandom().Seed(static_cast<std::uint32_t>(seed_));   // the first player
        // The lobby outlives a single game inside a runner, so the events of this game are the
        // growth of its sent counter.
        const long long sentBefore = lobby_.Counters().sent;
        std::shared_ptr<SimulatedGameStats> stats;
        if (o_.collectStats) stats = std::make_shared<SimulatedGameStats>();
        // Advance waits for the world to reach state 1 before it takes a seat.
        Queues().Post(kCreateLobby, net::kLobbyLocalOnly, 0, 0);
        long long frames = 0;
        {
            // The appliers note what this game applies (nothing without a block).
            GameStatsScope noting(stats ? &stats->applied : nullptr);
            // Advance decides whether to continue before each frame. A game that runs to the cap
            // ends with frames equal to kFrameCap.
            for (; frames < kFrameCap; ++frames) {
                if (!Advance(w)) break;
                GameFrame();
            }
        }
        CBattle* b = w.Battle.get();
        g.frames = frames;
        g.events = lobby_.Counters().sent - sentBefore;
        if (b) {
            g.rounds = b->RoundCounter;
            g.turns = b->TurnCounter;
            g.desyncs = b->DesyncCount;
            g.dropped = b->DroppedEvents;
            // Only battle State 2 counts as finished. Any other state keeps winner 0 and marks the
            // game stalled.
            g.winner = b->State == 2 ? b->FirstCrowned : 0;
            g.stalled = b->State != 2;
            g.checksum = w.Checksum();
            // Seats without a player keep 0 points.
            for (int n = 1; n <= 4; ++n)
                if (const CGamePlayer* p = w.FindPlayerD("RunSimulation", __LINE__, n, true)) g.points[n - 1] = p->Points;
            if (stats) {
                NoteSeats(w, *b, stats.get());
                g.stats = std::move(stats);
            }
        } else {
            g.stalled = true;
        }
        // One replay is written per seed, named after that seed. A write failure is printed but
        // does not fail the game.
        if (!o_.replayDir.empty() && w.Recording()) {
            std::string error;
            const std::string path = o_.replayDir + "/game_" + std::to_string(seed_) + ".replay";
            if (WriteReplayFile(*w.Recording(), path, &error) != 0) std::fprintf(stderr, "simulate: %s\n", error.c_str());
        }
        // Back to the title: leave the session, forget the game.
        if (w.Network()) w.Network()->Close();
        // The world and all four queues are emptied so the next Play on this runner starts again
        // from the title.
        w.Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        return g;
    }

private:
    // Who sat where: each seat's place in the turn order (walking the ring
    // from the seat that took the first turn) and profile, and the market.
    static void NoteSeats(CWorld& w, const CBattle& b, SimulatedGameStats* s) {
        const GameReplay* recording = w.Recording();
        // The seat that took the first turn is found by turn order under VariantRule, and
        // otherwise from the FirstPlayer of the recording's start record.
        const CGamePlayer* first = w.VariantRule ? w.FindPlayerByOrder(1, true) : nullptr;
        if (!first && recording) {
            const int number = StartRecord::FromText(recording->Start.Text).FirstPlayer;
            first = w.FindPlayerD("RunSimulation", __LINE__, number, true);
        }
        int position = 1;
        // The walk follows Next around the ring and stops at a seat it has already numbered or one
        // out of range. With three players taking seats 2, 3, 1 in that order, positions become 1,
        // 2, 3 and the walk stops when it wraps back to seat 2.
        for (const CGamePlayer* p = first; p && position <= GameStats::SEATS; p = p->Next, ++position) {
            const int seat = p->PlayerNumber - 1;
            if (seat < 0 || seat >= GameStats::SEATS || s->position[seat] != 0) break;
            s->position[seat] = position;
        }
        for (const auto& p : w.Players)
            if (p && p->PlayerNumber >= 1 && p->PlayerNumber <= GameStats::SEATS && p->Intelligence)
                s->profile[p->PlayerNumber - 1] = p->Intelligence->ProfileName;
        std::copy(std::begin(b.MarketIds), std::end(b.MarketIds), s->market);
    }

    // One step of the lobby and the game; false when the game is over.
    bool Advance(CWorld& w) {
        switch (stage_) {
            case Stage::Open:
                // This waits until the lobby is open (world state 1). It then applies the chosen
                // supply set (0 keeps the default) and takes seat 1.
                if (w.State != 1) return true;
                if (o_.supplySet > 0) Queues().Post(kApplySupplySet, o_.supplySet, 0, 0);
                Queues().Post(kTakeSeat, 1, 0, 0);
                stage_ = Stage::Seat;
                return true;
            case Stage::Seat: {
                const CGamePlayer* own = Own(w);
                // If our player does not appear within 600 steps, Advance returns false; with no
                // battle, the game is then reported as stalled.
                if (!own) return ++wait_ < 600;
                if (!own->Ready) {
                    // Ready is re-posted every 30 steps, and only while none is already queued.
                    // wait_ continues from the count used while waiting for the seat, so both
                    // waits share the same 600-step limit.
                    if (!Queues().Contains(kReady) && (wait_++ % 30) == 0) Queues().Post(kReady, 1, 0, 0);
                    return wait_ < 600;
                }
                // The player count is fixed only after our seat is ready, just before the start is
                // requested.
                w.PlayerCount = std::clamp(o_.players, 1, 4);
                stage_ = Stage::Start;
                wait_ = 0;
                return true;
            }
            case Stage::Start:
                if (w.State == 2 && w.Battle) {
                    // The host's own seat is a computer player too.
                    if (CGamePlayer* own = Own(w); own && !own->IsCPU) w.MakeCpu(own);
                    stage_ = Stage::Play;
                    return true;
                }
                // Start is posted at steps 0, 30, 60 and so on. After 1200 steps without a battle,
                // the game gives up.
                if ((wait_++ % 30) == 0 && !Queues().Contains(kStart)) Queues().Post(kStart, 1, 0, 0);
                return wait_ < 1200;
            case Stage::Play: {
                CBattle* b = w.Battle.get();
                if (!b) return false;
                if (b->State == 2) return false;
                // With a roundCap of 150, the game still runs in round 150. Reaching round 151
                // ends the loop, and because State is not 2 the game is marked stalled.
                return b->RoundCounter <= o_.roundCap;
            }
        }
        return false;
    }

    CGamePlayer* Own(CWorld& w) const {
        const int own = lobby_.OwnPlayerNumber();
        // Player numbers outside 1..4 are treated as having no seat.
        return (own >= 1 && own <= 4) ? w.FindPlayerD("RunSimulation", __LINE__, own, true) : nullptr;
    }

    enum class Stage { Open, Seat, Start, Play };
    const SimulationOptions& o_;
    net::CLobby& lobby_;
    int seed_;
    Stage stage_ = Stage::Open;
    int wait_ = 0;
};

}  // namespace

double SimulationReport::RoundsAverage() const {
    // With no games the average is 0, which avoids a division by zero.
    if (games.empty()) return 0;
    double sum = 0;
    for (const SimulatedGame& g : games) sum += g.rounds;
    return sum / static_cast<double>(games.size());
}

double SimulationReport::GamesPerSecond() const {
    return seconds > 0 ? static_cast<double>(games.size()) / seconds : 0;
}

double SimulationReport::MicrosPerPlayerTurn() const {
    // For example, 2 seconds over 4000 player turns gives 500 microseconds per turn.
    return turns > 0 ? seconds * 1e6 / static_cast<double>(turns) : 0;
}

std::vector<std::string> SplitProfileList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test uses <= so that the last segment after the final comma is read. "A,,B," yields A
    // and B, and an empty text yields nothing.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

namespace {

// The per-thread settings of a simulation: every seat a computer player
// without pacing, no records, the profiles of the options. Put back at the end.
class SimThreadSettings {
public:
    // The record flag is captured before the constructor turns it off, so the destructor can
    // restore it.
    SimThreadSettings(const SimulationOptions& o, const std::string& profileFolder) : recordWas_(RecordEnabled()) {
        CIntelligence::SetProfileFolder(profileFolder);
        CIntelligence::SetPacingOverride(0, 0);
        for (int n = 1; n <= 4; ++n)
            CIntelligence::SetProfileOverride(
                n, o.profiles.empty() ? std::string() : o.profiles[static_cast<std::size_t>(n - 1) % o.profiles.size()]);
        for (int n = 1; n <= 4; ++n)
            CIntelligence::SetLookaheadOverride(
                n, o.lookahead.empty() ? -1 : o.lookahead[static_cast<std::size_t>(n - 1) % o.lookahead.size()]);
        SetRecordEnabled(false);
    }
    ~SimThreadSettings() {
        SetRecordEnabled(recordWas_);
        CIntelligence::ClearOverrides();
    }
    SimThreadSettings(const SimThreadSettings&) = delete;
    SimThreadSettings& operator=(const SimThreadSettings&) = delete;

private:
    bool recordWas_;
};

// Plays games on the calling thread, in a game object of its own: its world
// (with copies of the card tables), queues, log, save data and generators,
// and its local-only lobby over the in-process carrier.
class CSimRunner {
public:
    CSimRunner(const SimulationOptions& o, const CardTable& cards, const SupplyTable& sets, const std::string& folder)
        : o_(o), settings_(o, folder) {
        game_.ui = &ui_;
        // The binding is created in the constructor body, after game_ exists. From here on,
        // World() and Queues() on this thread reach game_.
        bind_.emplace(game_);
        CWorld& w = game_.world;
        w.CardData = cards;
        w.SupplyDataBase = sets;
        game_.actionLog.SetQuiet(true);
        ui_.frame = [] { GameFrame(); };
        // The world owns the lobby after SetNetwork. lobby_ only borrows it for each CSimGame.
        auto owned = std::make_unique<net::CLobby>(w, game_.queues, std::make_unique<net::LoopbackTransport>());
        lobby_ = owned.get();
        w.SetNetwork(std::move(owned));
    }
    // The binding goes first (declared last), then the game resets itself.
    ~CSimRunner() = default;
    CSimRunner(const CSimRunner&) = delete;
    CSimRunner& operator=(const CSimRunner&) = delete;

    SimulatedGame Play(int seed) {
        // The computer players' choices depend on the game's seed only.
        game_.cpuRandom.Seed(static_cast<std::uint32_t>(seed) * 2654435761u + 1u);
        CSimGame g(o_, *lobby_, seed);
        return g.Play();
    }

private:
    const SimulationOptions& o_;
    SimThreadSettings settings_;
    CSimRulesUi ui_;
    CGame game_;
    std::optional<GameBinding> bind_;
    net::CLobby* lobby_ = nullptr;
};

void Tally(SimulationReport& r, const SimulatedGame& g) {
    r.turns += g.turns;
    r.frames += g.frames;
    r.desyncs += g.desyncs;
    r.dropped += g.dropped;
    if (g.stalled) ++r.stalled;
    // A winner of 0 (no winner) is not counted in the wins.
    if (g.winner >= 1 && g.winner <= 4) ++r.wins[g.winner - 1];
}

void PrintGame(std::FILE* out, const SimulationOptions& o, int index, const SimulatedGame& g) {
    std::fprintf(out, "game=%d seed=%d rounds=%d winner=%d points=", index + 1, g.seed, g.rounds, g.winner);
    // The points of the first o.players seats are joined with '/', for example 3/7/2/5.
    for (int n = 0; n < o.players; ++n) std::fprintf(out, n ? "/%d" : "%d", g.points[n]);
    std::fprintf(out, " checksum=%08x%s\n", g.checksum, g.stalled ? " stalled" : "");
}

}  // namespace

int LoadSimulationTables(const SimulationOptions& o, SimulationData* data, std::FILE* err) {
    const CWorld& app = World();
    CGame setup;
    setup.world.CardData = app.CardData;
    setup.world.SupplyDataBase = app.SupplyDataBase;
    // While setup is bound, LoadSimulationData reads into setup's copies of the tables and leaves
    // the application's world as it is.
    GameBinding bind(setup);
    const int rc = LoadSimulationData(o, err);
    // The folder is read before the overrides are cleared, and it is taken even when the load
    // failed.
    data->profileFolder = CIntelligence::ProfileFolder();
    CIntelligence::ClearOverrides();
    if (rc != 0) return -1;
    data->cards = setup.world.CardData;
    data->sets = setup.world.SupplyDataBase;
    return 0;
}

int RunSimulation(const SimulationOptions& options, SimulationReport* report, std::FILE* out, std::FILE* err) {
    SimulationReport local;
    SimulationReport& r = report ? *report : local;
    r = SimulationReport{};
    SimulationOptions o = options;
    o.players = std::clamp(o.players, 1, 4);
    // hardware_concurrency may report 0, so there is always at least one core.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The thread count never exceeds the number of games. With 8 cores and 3 games it is 3; with 0
    // games it is still 1.
    const int jobs = std::clamp(o.jobs > 0 ? o.jobs : cores, 1, std::max(1, o.games));

    // The data are read and checked once; every runner copies them.
    SimulationData data;
    if (LoadSimulationTables(o, &data, err) != 0) return -1;
    const CardTable& cards = data.cards;
    const SupplyTable& sets = data.sets;
    const std::string& folder = data.profileFolder;

    r.games.resize(static_cast<std::size_t>(o.games));
    const long long start = plat::GetNowMicro();
    if (jobs == 1) {
        CSimRunner runner(o, cards, sets, folder);
        for (int i = 0; i < o.games; ++i) {
            // Game i is played with seed (seed + i) & 0xFFFF, the same as on the threaded path, so
            // the results do not depend on jobs.
            r.games[static_cast<std::size_t>(i)] = runner.Play((o.seed + i) & 0xFFFF);
            if (out && o.printGames) PrintGame(out, o, i, r.games[static_cast<std::size_t>(i)]);
        }
    } else {
        // Each thread takes the next game; the lines come out in the games'
        // order as soon as every earlier game is done.
        std::atomic<int> next{0};
        std::mutex lock;
        std::condition_variable doneOne;
        std::vector<char> done(static_cast<std::size_t>(o.games), 0);
        auto work = [&] {
            CSimRunner runner(o, cards, sets, folder);
            // Each game index is taken from the atomic counter exactly once. A thread stops after
            // it draws an index past the last game.
            for (int i = next++; i < o.games; i = next++) {
                SimulatedGame g = runner.Play((o.seed + i) & 0xFFFF);
                // The lock protects both r.games and done. The waiting loop below reads them under
                // the same lock.
                std::lock_guard<std::mutex> hold(lock);
                r.games[static_cast<std::size_t>(i)] = g;
                done[static_cast<std::size_t>(i)] = 1;
                doneOne.notify_one();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(jobs));
        for (int t = 0; t < jobs; ++t) threads.emplace_back(work);
        for (int i = 0; i < o.games; ++i) {
            std::unique_lock<std::mutex> hold(lock);
            // Games are printed in index order. The loop waits for game i even if later games have
            // finished, and prints outside the lock.
            doneOne.wait(hold, [&] { return done[static_cast<std::size_t>(i)] != 0; });
            const SimulatedGame g = r.games[static_cast<std::size_t>(i)];
            hold.unlock();
            if (out && o.printGames) PrintGame(out, o, i, g);
        }
        for (std::thread& t : threads) t.join();
    }
    r.seconds = static_cast<double>(plat::GetNowMicro() - start) / 1e6;
    // Totals are tallied only after every game is done, so they do not depend on the order in
    // which the games finished.
    for (const SimulatedGame& g : r.games) Tally(r, g);

    if (out) {
        std::fprintf(out, "stalls=%d\n", r.stalled);
        std::fprintf(out, "games=%d players=%d rounds_avg=%.1f wins=", o.games, o.players, r.RoundsAverage());
        for (int n = 0; n < o.players; ++n) std::fprintf(out, n ? "/%d" : "%d", r.wins[n]);
        std::fprintf(out, " desyncs=%d dropped=%d games_per_sec=%.1f us_per_player_turn=%.2f jobs=%d\n", r.desyncs, r.dropped,
                     r.GamesPerSecond(), r.MicrosPerPlayerTurn(), jobs);
        std::fflush(out);
    }
    return 0;
}

SimulationOptions SimulationOptionsFrom(const AppOptions& options) {
    SimulationOptions o;
    o.games = options.simulate;
    // A players value of 0 or less means four players.
    o.players = options.players > 0 ? options.players : 4;
    o.seed = options.seed;
    o.supplySet = options.supplySet;
    o.profiles = SplitProfileList(options.profiles);
    // Only "1" turns lookahead on. Any other entry turns it off for its seat.
    for (const std::string& v : SplitProfileList(options.lookahead)) o.lookahead.push_back(v == "1" ? 1 : 0);
    o.dataDir = options.simulateData;
    o.replayDir = options.replayDir;
    o.jobs = options.jobs;
    return o;
}

int RunSimulationFromOptions(const AppOptions& options) {
    const SimulationOptions o = SimulationOptionsFrom(options);
    SimulationReport report;
    if (RunSimulation(o, &report, stdout, stderr) != 0) return -1;
    // A single stalled game makes the command fail even though every game ran.
    return report.stalled == 0 ? 0 : -1;
}
