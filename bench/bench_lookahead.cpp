// The look-ahead of a computer player's buy, piece by piece: one copy of a
// running game, one rollout (copy, determinize, play on), one whole choice
// with the default budget (the position: a four-player game of computer
// players on supply set 1, at a computer player's buy step some rounds in);
// and what it is worth: whole games in which seat 1 chooses its purchases by
// looking ahead, against the same games played without.
// Run: build/bench/vm_bench --benchmark_filter=Lookahead
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>
#include <memory>
#include <string>

#include "ai/Intelligence.h"
#include "ai/Lookahead.h"
#include "app/MessageQueue.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/CardData.h"
#include "rules/EventKinds.h"
#include "rules/Game.h"
#include "rules/GameCopy.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

namespace {

std::string DataDir() { return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string(); }

struct DataTables {
    CardTable cards;
    SupplyTable sets;
};
const DataTables* Data() {
    static const std::unique_ptr<DataTables> tables = [] {
        auto t = std::make_unique<DataTables>();
        std::string error;
        const std::string data = DataDir();
        if (ReadCardMaster(data + "/CardDataMaster.csv", t->cards, &error) != 0 ||
            ReadSupplySets(data + "/SupplyDataBase.csv", t->sets, &error) != 0 || t->sets.size() < 3)
            t.reset();
        return t;
    }();
    return tables.get();
}

// The profiles of the seats: 0 both in turn (seat 1 "02_Royalmaid"), 1 all
// "01_Mopsy", 2 all "02_Royalmaid".
const char* ProfileOf(int profiles, int seat) {
    if (profiles == 1) return "01_Mopsy";
    if (profiles == 2) return "02_Royalmaid";
    return seat % 2 ? "02_Royalmaid" : "01_Mopsy";
}

// The settings of this thread while its games play: the data folder's
// profiles, no pacing, no game record.
class PlaySettings {
public:
    explicit PlaySettings(int profiles = 0) : recordWas_(RecordEnabled()) {
        CIntelligence::SetProfileFolder(DataDir() + "/AICharacters/");
        CIntelligence::SetPacingOverride(0, 0);
        for (int n = 1; n <= 4; ++n) CIntelligence::SetProfileOverride(n, ProfileOf(profiles, n));
        SetRecordEnabled(false);
    }
    ~PlaySettings() {
        SetRecordEnabled(recordWas_);
        CIntelligence::ClearOverrides();
    }

private:
    bool recordWas_;
};

// Starts a four-player game of computer players in `game` (bound to this thread).
bool StartGame(CGame& game, int seed, int set, int players = 4) {
    const DataTables* data = Data();
    if (!data) return false;
    game.actionLog.SetQuiet(true);
    CWorld& w = game.world;
    w.CardData = data->cards;
    StartRecord sr;
    sr.PlayerCount = players;
    sr.Seed = seed;
    sr.SupplySetNumber = set;
    for (int i = 0; i < 10; ++i) sr.Market[i] = data->sets[static_cast<std::size_t>(set - 1)].Card[i];
    EvPack start;
    start.Kind = EVKIND::GAME_START;
    sr.ToText(start.Text);
    w.State = 1;
    game.cpuRandom.Seed(static_cast<std::uint32_t>(seed) * 2654435761u + 1u);
    return w.StartGame(start) == 0;
}

// One frame of the bound game without a screen.
void Frame(CGame& game) {
    game.world.Update();
    game.queues.Clear(kViewQueue);
    game.queues.Clear(kViewDelayed);
    game.queues.Age(kMainPair);
}

// The game stands at a computer player's buy step, at a quiet point.
bool AtBuyStep(const CGame& game) {
    const CBattle& b = *game.world.Battle;
    const CGamePlayer* p = b.CurrentPlayer;
    return b.State == 1 && b.Phase == PHASE::BUY && p && p->Intelligence && p->Intelligence->State == 3 &&
           CopyRefusal(GameSource::Of(game)) == nullptr;
}

// A game played by its computer players up to their `buySteps`-th buy step
// with a real choice.
class Position {
public:
    explicit Position(int buySteps) {
        PlaySettings settings;
        GameBinding bind(game_);
        if (!StartGame(game_, 7001, 1)) return;
        for (int frame = 0; frame < 200000 && game_.world.Battle->State != 2 && !ready_; ++frame) {
            Frame(game_);
            // A buy step with a real choice: a few purchases besides nothing.
            ready_ = AtBuyStep(game_) &&
                     LookaheadBuyOptions(GameSource::Of(game_), game_.world.Battle->CurrentPlayerNumber).size() >= 4 &&
                     buySteps-- == 0;
        }
    }

    bool Ready() const { return ready_; }
    const CGame& Game() const { return game_; }
    int Seat() const { return game_.world.Battle->CurrentPlayerNumber; }

private:
    CGame game_;
    bool ready_ = false;
};

const Position& Midgame() {
    static const Position position(12);   // a few rounds in
    return position;
}

int CardsOf(const CGame& g) {
    std::size_t n = g.world.Battle->MarketDeck.size() + g.world.Battle->CursePile.Cards.size();
    for (const SupplyPile& s : g.world.Battle->Supply) n += s.Cards.size();
    for (const PlayerPtr& p : g.world.Players)
        n += p->Hand.size() + p->Used.size() + p->Deck.size() + p->Discard.size() + p->Exiled.size() +
             p->Dependency.size() + p->Domain.size();
    return static_cast<int>(n);
}

void BM_LookaheadClone(benchmark::State& state) {
    const Position& pos = Midgame();
    if (!pos.Ready()) {
        state.SkipWithError("no position");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<CGameCopy> copy = CloneGame(pos.Game());
        benchmark::DoNotOptimize(copy.get());
    }
    state.counters["cards"] = CardsOf(pos.Game());
}
BENCHMARK(BM_LookaheadClone)->Unit(benchmark::kMicrosecond);

// Arg: the player turns of the rollout.
void BM_LookaheadRollout(benchmark::State& state) {
    const Position& pos = Midgame();
    if (!pos.Ready()) {
        state.SkipWithError("no position");
        return;
    }
    const int turns = static_cast<int>(state.range(0));
    long long played = 0, frames = 0, rollouts = 0;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        std::unique_ptr<CGameCopy> copy = CloneGame(pos.Game());
        copy->Determinize(pos.Seat(), seed++);
        played += copy->PlayTurns(turns, 2000LL * turns);
        frames += copy->Frames();
        ++rollouts;
    }
    state.counters["turns"] = static_cast<double>(played) / static_cast<double>(rollouts);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(rollouts);
}
BENCHMARK(BM_LookaheadRollout)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_LookaheadChoose(benchmark::State& state) {
    const Position& pos = Midgame();
    if (!pos.Ready()) {
        state.SkipWithError("no position");
        return;
    }
    const std::vector<LookaheadOption> options = LookaheadBuyOptions(GameSource::Of(pos.Game()), pos.Seat());
    const LookaheadBudget budget;
    plat::Random cpu(1);
    LookaheadReport report;
    for (auto _ : state) benchmark::DoNotOptimize(LookaheadChoose(pos.Game(), pos.Seat(), options, budget, cpu, &report));
    state.counters["options"] = static_cast<double>(options.size());
    state.counters["rollouts"] = report.rollouts;
    state.counters["turns"] = static_cast<double>(report.turns);
    state.counters["stalled"] = report.stalled;
}
BENCHMARK(BM_LookaheadChoose)->Unit(benchmark::kMillisecond);

// One game to its end; with `look`, seat 1 chooses every purchase by looking
// ahead (the succession cards it lays instead of buying stay its own
// choice, as does everything outside its buy phase). The winner, or 0.
int PlaySeatGame(int seed, int set, bool look, long long* decisions, double* seconds) {
    CGame game;
    GameBinding bind(game);
    if (!StartGame(game, seed, set)) return 0;
    CBattle& b = *game.world.Battle;
    const LookaheadBudget budget;
    plat::Random lookRandom(static_cast<std::uint32_t>(seed));
    for (int frame = 0; frame < 400000 && b.State != 2; ++frame) {
        Frame(game);
        if (!look || !AtBuyStep(game) || b.CurrentPlayerNumber != 1) continue;
        CIntelligence& ai = *b.CurrentPlayer->Intelligence;
        if (ai.BuyFlag == 1) continue;
        if (b.CurrentPlayer->Princess && ai.BuyFlag != 2) {
            const plat::Random keep = game.cpuRandom;   // a look at its own choice draws nothing
            const AIBuyChoice own = ai.BuyDecision();
            game.cpuRandom = keep;
            if (own.kind == AIBuyChoice::UseSuccession) continue;
        }
        const std::vector<LookaheadOption> options = LookaheadBuyOptions(GameSource::Of(game), 1);
        const auto start = std::chrono::steady_clock::now();
        const int pick = LookaheadChoose(game, 1, options, budget, lookRandom);
        *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++*decisions;
        if (pick >= 0) LookaheadMakePurchase(b, options[static_cast<std::size_t>(pick)]);
    }
    return b.State == 2 ? b.FirstCrowned : 0;
}

// Args: games, each played both ways on supply sets 1..3 in turn; the
// profiles (as ProfileOf).
void BM_LookaheadSeat(benchmark::State& state) {
    if (!Data()) {
        state.SkipWithError("no data");
        return;
    }
    PlaySettings settings(static_cast<int>(state.range(1)));
    const int games = static_cast<int>(state.range(0));
    int plainWins = 0, lookWins = 0;
    long long decisions = 0;
    double seconds = 0;
    for (auto _ : state) {
        for (int g = 0; g < games; ++g) {
            plainWins += PlaySeatGame(5000 + g, 1 + g % 3, false, &decisions, &seconds) == 1 ? 1 : 0;
            lookWins += PlaySeatGame(5000 + g, 1 + g % 3, true, &decisions, &seconds) == 1 ? 1 : 0;
        }
    }
    const double played = static_cast<double>(games) * static_cast<double>(state.iterations());
    state.counters["seat1_wins_plain"] = plainWins / played;
    state.counters["seat1_wins_looking"] = lookWins / played;
    state.counters["decisions_per_game"] = static_cast<double>(decisions) / played;
    state.counters["ms_per_decision"] = decisions > 0 ? seconds * 1e3 / static_cast<double>(decisions) : 0;
}
BENCHMARK(BM_LookaheadSeat)->Args({40, 0})->Args({40, 1})->Args({40, 2})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two-player games of "02_Royalmaid" in which one seat looks ahead through
// its own buy step (as --lookahead 1,0 does) and the other does not; player 1
// moves first. Args: games (seeds 9001 on, supply sets 1..3 in turn),
// threads, the looking seat. ms_per_choice: the wall time of the games over
// the purchases chosen by looking ahead (an upper bound).
void BM_LookaheadDuel(benchmark::State& state) {
    if (!Data()) {
        state.SkipWithError("no data");
        return;
    }
    const int games = static_cast<int>(state.range(0));
    const int threads = std::max(1, static_cast<int>(state.range(1)));
    const int look = static_cast<int>(state.range(2)) == 2 ? 2 : 1;
    struct Result {
        int winner = 0;
        long long choices = 0;
    };
    std::vector<Result> results(static_cast<std::size_t>(games));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::atomic<int> next{0};
        auto work = [&] {
            PlaySettings settings(2);
            CIntelligence::SetLookaheadOverride(look, 1);
            CIntelligence::SetLookaheadOverride(3 - look, 0);
            for (int g = next++; g < games; g = next++) {
                CGame game;
                GameBinding bind(game);
                Result& r = results[static_cast<std::size_t>(g)];
                if (!StartGame(game, 9001 + g, 1 + g % 3, 2)) continue;
                CBattle& b = *game.world.Battle;
                for (int frame = 0; frame < 400000 && b.State != 2; ++frame) Frame(game);
                r.winner = b.State == 2 ? b.FirstCrowned : 0;
                for (const PlayerPtr& p : game.world.Players)
                    if (p && p->Intelligence) r.choices += p->Intelligence->LookaheadChoices;
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(work);
        for (std::thread& t : pool) t.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int wins = 0;
    long long choices = 0;
    for (const Result& r : results) {
        wins += r.winner == look ? 1 : 0;
        choices += r.choices;
    }
    state.counters["looking_wins"] = games ? static_cast<double>(wins) / games : 0;
    state.counters["choices_per_game"] = games ? static_cast<double>(choices) / games : 0;
    state.counters["ms_per_choice"] = choices ? seconds * 1e3 * threads / static_cast<double>(choices) : 0;
}
BENCHMARK(BM_LookaheadDuel)->Args({100, 2, 1})->Args({100, 2, 2})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
