/*
 * Records the local player's progress: Start opens the progress store and loads the save data's
 * values from it, and the world-update hook calls Observe each frame. Observe follows one battle
 * at a time, adds the player's point gains to the phase of the round they came in and, when the
 * battle reaches state 2, writes one game row and refreshes the statistics. Nothing is watched
 * unless the store is open.
 */
#include "app/ProgressRecorder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/AppHooks.h"
#include "app/SaveData.h"
#include "platform/System.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

CProgressRecorder& ProgressRecorder() {
    static CProgressRecorder recorder;
    return recorder;
}

void CProgressRecorder::Start(const std::string& dir) {
    if (!Enabled) return;
    const std::string path = dir.empty() ? std::string(CProgressStore::kFileName) : dir + "/" + CProgressStore::kFileName;
    std::string notice;
    const int rc = store_.Open(path, &notice);
    if (!notice.empty()) {
        plat::LogPrintf("progress: %s\n", notice.c_str());
        std::fprintf(stderr, "vellmora: %s\n", notice.c_str());
        notice_ = notice;
    }
    // A store that did not open is neither loaded nor given the stats, and Observe then does
    // nothing.
    if (rc != 0) return;
    // A failed load is only logged; the card uses are still hooked below.
    if (store_.Load(&Save().Progress) != 0)
        plat::LogPrintf("progress: could not read %s: %s\n", path.c_str(), store_.LastError().c_str());
    // The card uses of the games played on this thread are noted here.
    gamestats::tActive = &stats_;
}

std::string CProgressRecorder::TakeNotice() {
    std::string n;
    // Swapping leaves notice_ empty, so each notice is handed out once.
    n.swap(notice_);
    return n;
}

int CProgressRecorder::SaveProgress() {
    if (!store_.IsOpen()) return -1;
    if (store_.SaveProgress(Save().Progress) == 0) return 0;
    plat::LogPrintf("progress: could not save: %s\n", store_.LastError().c_str());
    return -1;
}

void CProgressRecorder::BeginGame(const CBattle* battle) {
    battle_ = battle;
    recorded_ = false;
    baseline_ = false;
    lastPoints_ = 0;
    std::fill(std::begin(phasePoints_), std::end(phasePoints_), 0);
    // Remembered so that Record names a battle log only when this game wrote a new one.
    logBefore_ = LastBattleLogPath();
    stats_ = GameStats{};
}

void CProgressRecorder::Observe() {
    if (!store_.IsOpen()) return;
    const CWorld& w = World();
    const CBattle* b = w.Battle.get();
    if (!b) {
        battle_ = nullptr;
        return;
    }
    // A new battle object, or the recorded one leaving state 2 (the same object reused for another
    // game), starts a fresh game.
    if (b != battle_ || (recorded_ && b->State != 2)) BeginGame(b);
    if (const CGamePlayer* own = b->LocalPlayer; own && b->State >= 1 && !recorded_) {
        // Points held when watching begins are the baseline, not a gain: 12 points at the first
        // look add nothing, and a rise to 15 during round 2 adds 3 to
        // phasePoints_[PLAYPHASE::Of(2)].
        if (!baseline_) {
            baseline_ = true;
            lastPoints_ = own->Points;
        }
        phasePoints_[PLAYPHASE::Of(b->RoundCounter)] += own->Points - lastPoints_;
        lastPoints_ = own->Points;
    }
    // recorded_ makes this happen once per game although state 2 lasts many frames.
    if (b->State == 2 && !recorded_) {
        recorded_ = true;
        Record(*b);
    }
}

namespace {

int ModeOf(const CWorld& w) {
    // Checked in this order, so a local-only world counts as offline whatever the other flags say.
    if (w.LocalOnly) return GAMEMODE::OFFLINE;
    if (w.MatchingRoom) return GAMEMODE::INTERNET_RANKED;
    if (w.Registered) return GAMEMODE::INTERNET_FREE;
    return GAMEMODE::LAN;
}

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r is the POSIX reentrant form; the formatted text is 16 characters, well inside
    // the 32-byte buffer.
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

}  // namespace

void CProgressRecorder::Record(const CBattle& b) {
    const CWorld& w = World();
    CGamePlayer* own = b.LocalPlayer;
    const int n = b.LocalPlayerNumber;
    // n is the 1-based seat, used as index n - 1 into Results and the card uses.
    if (!own || n < 1 || n > 4) {
        // A spectator gains experience only.
        SaveProgress();
        return;
    }
    GameRow g;
    g.PlayedAt = Now();
    g.Mode = ModeOf(w);
    g.Seats = static_cast<int>(w.Players.size());
    g.Humans = static_cast<int>(std::count_if(w.Players.begin(), w.Players.end(), [](const PlayerPtr& p) { return p && !p->IsCPU; }));
    g.SupplySet = w.SupplySetNumber;
    g.SupplyName = w.SupplySetName;
    g.Place = b.Results[n - 1].Rank;
    g.Points = own->Points;
    g.Princess = own->PrincessId();
    g.Rounds = b.RoundCounter;
    int coins = 0;
    // Deck counts and coin averages are summed over the five piles; CoinAverage is coins * 100 per
    // card, so 30 over 20 cards gives 150.
    for (int code : {PILE::HAND, PILE::USED, PILE::DECK, PILE::DISCARD, PILE::KEPT}) {
        PileStatistics s{};
        own->Statistics(code, &s);
        g.DeckCount += s.deck_count;
        coins += s.coin_average;
    }
    g.CoinAverage = g.DeckCount > 0 ? coins * 100 / g.DeckCount : 0;
    std::copy(std::begin(phasePoints_), std::end(phasePoints_), g.PhasePoints);
    if (LastBattleLogPath() != logBefore_) g.BattleLog = LastBattleLogPath();
    // Id 0 is skipped and only cards used at least once are listed.
    for (int id = 1; id < CARDID::MAX; ++id)
        if (const int uses = stats_.Used[n - 1][id]) g.CardUses.emplace_back(id, uses);
    // On failure the game is not logged and the statistics keep their old values.
    if (store_.AddGame(&g, Save().Progress) != 0) {
        plat::LogPrintf("progress: could not record the game: %s\n", store_.LastError().c_str());
        return;
    }
    plat::LogPrintf("progress: game %lld mode=%d place=%d points=%d rounds=%d log=%s\n", g.Id, g.Mode, g.Place,
                    g.Points, g.Rounds, g.BattleLog.c_str());
    // The statistics the records screen reads follow the new game.
    store_.Statistics(&Save().Progress.Stats);
}

void InstallProgressRecorder(AppHooks& hooks) {
    auto inner = hooks.worldUpdate;
    // Observe runs after the previous hook, so it sees the world as this frame's update left it.
    hooks.worldUpdate = [inner] {
        if (inner) inner();
        ProgressRecorder().Observe();
    };
}
