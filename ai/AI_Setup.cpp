// The computer player's set-up: creation and pacing, the profile file and
// its key vocabulary, the profile chosen by the configuration, PickBest.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "ai/Intelligence.h"
#include "app/Config.h"
#include "app/ErrorReport.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "rules/Battle.h"
#include "rules/CardData.h"
#include "rules/GamePlayer.h"
#include "util/Csv.h"
#include "util/Sjis.h"

namespace {

// Indexed by the configured think speed 0 to 2; ThinkDelayOf uses index 1 for any other speed.
constexpr int kThinkDelays[3] = {40, 20, 10};
constexpr int kEndWait = 70;
// The first two lines of a profile file are headers and are never parsed as rows; the first of
// them also decides the encoding.
constexpr int kHeaderLines = 2;
constexpr const char* kProfileFolder = "Zozerero/Note/AICharacters/";

// The names of the named keys, in AIKEY order.
constexpr const char* kKeyNames[AIKEY::COUNT] = {
    "Main_Link_PR",
    "Main_NoLink_PR",
    "Main_DisableCard",
    "Main_ActionCard_PR",
    "Use_DropVillageToFountain",
    "Use_CityDevelop_City",
    "Use_CityDevelop_Metro",
    "Use_CrownCard",
    "Sec_Duke_PR",
    "Sec_Royalmaid_PR",
    "Sec_Counciler_PR",
    "Sec_Princess_PR",
    "Sec_AllowNonVillage01",
    "Sec_AllowNonVillage02",
    "Sec_AllowNonVillage03",
    "Sec_Metropolis_PR",
    "Sec_City_PR",
    "Sec_CityAfterPrincess_PR",
    "Sec_StartBuyingMaid",
    "Sec_Patient_NoLink",
    "Sec_ActionAfterPrincess_PR",
    "Sec_Randamizer_Range",
    "Sec_Confuse",
    "Like_Counter_Score",
    "Like_Counter_Mine",
    "Like_Counter_Coin",
    "Like_Counter_Debt",
    "Like_Counter_Nellvane",
    "Like_Counter_Royal",
};

// Process-wide settings of headless simulations.
struct Overrides {
    // -1 means no override: the constructor and SetupForBattle then take the configuration or
    // kEndWait.
    int thinkDelay = -1;
    int endWait = -1;
    // Indexed by player number 1 to 4, so index 0 is never set; an empty name leaves the name
    // passed to LoadProfile in force.
    std::string profile[5];
    // Per seat: -1 leaves the configuration in force, 0 forces lookahead off, 1 forces it on.
    int lookahead[5] = {-1, -1, -1, -1, -1};
    std::string folder = kProfileFolder;
};
// Per thread: the simulation threads set their own.
Overrides& Over() {
    // thread_local, so each thread holds its own overrides and ClearOverrides resets only those of
    // the calling thread.
    thread_local Overrides o;
    return o;
}

// A profile as read once: its table, never changed again, and its keys resolved.
struct CachedProfile {
    // Held by shared_ptr so that LoadProfile can hand the one cached table to every player using
    // the same path without copying it.
    std::shared_ptr<const CIntelligence::Table> table;
    CIntelligence::ResolvedKeys keys;
};

// Profiles read so far, by path: every battle set-up reads the same few
// files. Shared by the games of every thread; the lock also keeps the
// archive reads of two threads apart.
std::unordered_map<std::string, std::shared_ptr<const CachedProfile>>& Cache() {
    // Keyed by the full path, folder included. Entries stay until ClearProfileCache, and every
    // access is under CacheLock.
    static std::unordered_map<std::string, std::shared_ptr<const CachedProfile>> cache;
    return cache;
}

// The like key and the buy key of every card id, built once.
struct KeyNames {
    std::string like[CARDID::MAX];
    std::string buy[CARDID::MAX];
};
const KeyNames& CardKeys() {
    // Built on the first call only; the static local's initialisation runs once even when several
    // threads call at the same time.
    static const KeyNames names = [] {
        KeyNames n;
        for (int id = 0; id < CARDID::MAX; ++id) {
            n.like[id] = CIntelligence::LikeKey(id);
            n.buy[id] = CIntelligence::BuyKey(id);
        }
        return n;
    }();
    return names;
}

// The keys of a table; a key the table lacks reads 0.
CIntelligence::ResolvedKeys Resolve(const CIntelligence::Table& t) {
    CIntelligence::ResolvedKeys r;
    // A key absent from the table reads as the pair (0, 0).
    auto at = [&t](const std::string& key) {
        auto it = t.find(key);
        return it == t.end() ? std::pair<int, int>{0, 0} : it->second;
    };
    for (int k = 0; k < AIKEY::COUNT; ++k) {
        const auto v = at(kKeyNames[k]);
        r.weights[k] = v.first;
        r.limits[k] = v.second;
    }
    const KeyNames& names = CardKeys();
    for (int id = 0; id < CARDID::MAX; ++id) {
        // Ids whose key name is empty are skipped, so their slots keep whatever ResolvedKeys holds
        // by default.
        if (!names.like[id].empty()) r.likes[id] = at(names.like[id]).first;
        if (!names.buy[id].empty()) {
            const auto v = at(names.buy[id]);
            r.buyWeights[id] = v.first;
            r.buyLimits[id] = v.second;
        }
    }
    return r;
}
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

// For example, speed 2 gives 10 frames, while speed 5 or -1 gives 20.
int ThinkDelayOf(int speed) { return (speed >= 0 && speed < 3) ? kThinkDelays[speed] : kThinkDelays[1]; }

}  // namespace

CIntelligence::CIntelligence(CGamePlayer* owner) : Owner(owner) {
    ThinkDelay = Over().thinkDelay >= 0 ? Over().thinkDelay : ThinkDelayOf(Cfg().CPU_THINKSPEED);
    EndWait = Over().endWait >= 0 ? Over().endWait : kEndWait;
    // The first countdown takes the pacing override when one is set, otherwise 20 frames whatever
    // the think speed.
    Countdown = Over().thinkDelay >= 0 ? Over().thinkDelay : 20;
    State = 1;
}

CIntelligence::~CIntelligence() = default;

// Maps a battle phase to the State value at which the turn step acts in that phase; any other
// phase, including 0, restarts at step 1.
int CIntelligence::StartingStep(int phase) {
    switch (phase) {
        case 1: return 3;
        case 2: return 4;
        case 3: return 5;
        case 4: return 6;
        default: return 1;
    }
}

// Any nonzero level selects the second profile.
const char* CIntelligence::ProfileForLevel(int comLevel) { return comLevel != 0 ? "02_Royalmaid" : "01_Mopsy"; }

// For example, "01_Mopsy" with the default folder gives kProfileFolder followed by "01_Mopsy.csv".
std::string CIntelligence::ProfilePath(const std::string& name) { return Over().folder + name + ".csv"; }

std::string CIntelligence::ProfileFolder() { return Over().folder; }

void CIntelligence::SetProfileFolder(const std::string& folder) { Over().folder = folder.empty() ? kProfileFolder : folder; }

void CIntelligence::SetPacingOverride(int thinkDelay, int endWait) {
    Over().thinkDelay = thinkDelay;
    Over().endWait = endWait;
}

void CIntelligence::SetProfileOverride(int playerNumber, const std::string& name) {
    // Seat numbers outside 1 to 4 are ignored.
    if (playerNumber >= 1 && playerNumber <= 4) Over().profile[playerNumber] = name;
}

void CIntelligence::SetLookaheadOverride(int playerNumber, int on) {
    // Any positive value stores 1 and any negative value stores -1.
    if (playerNumber >= 1 && playerNumber <= 4) Over().lookahead[playerNumber] = on < 0 ? -1 : (on ? 1 : 0);
}

void CIntelligence::ClearOverrides() { Over() = Overrides{}; }

void CIntelligence::ClearProfileCache() {
    // Players already holding a cached table keep it through their shared_ptr; only later loads
    // read the files again.
    std::lock_guard<std::mutex> hold(CacheLock());
    Cache().clear();
}

int CIntelligence::SetupForBattle(CBattle* battle, const char* profileName) {
    Battle = battle;
    ThinkDelay = Over().thinkDelay >= 0 ? Over().thinkDelay : ThinkDelayOf(Cfg().CPU_THINKSPEED);
    EndWait = Over().endWait >= 0 ? Over().endWait : kEndWait;
    BuyFlag = 0;
    Waiting = 0;
    CardInFlight = 0;
    stalled_ = 0;
    endTurnWait_ = 0;
    // Without a battle the phase is taken as 0, so State becomes 1.
    State = StartingStep(battle ? battle->Phase : 0);
    const int seat = Owner ? Owner->PlayerNumber : 0;
    const int over = seat >= 1 && seat <= 4 ? Over().lookahead[seat] : -1;
    // An override of 1 turns lookahead on and 0 turns it off; -1 leaves it to the configuration
    // value, which must equal 1 to turn it on.
    Lookahead = over >= 0 ? over == 1 : Cfg().CPU_LOOKAHEAD == 1;
    LookaheadChoices = 0;
    return LoadProfile(profileName);
}

// Returns -1 when the file cannot be opened, when the encoding check fails, or at the first cell
// that is not an integer; rows read before that cell stay in out.
int CIntelligence::ReadProfileFile(const std::string& path, Table* out, std::string* error) {
    out->clear();
    const int handle = plat::FileRead_open(path);
    if (handle == 0) {
        if (error) *error = "File Open ERROR:\n" + path;
        return -1;
    }
    std::string line;
    std::vector<std::string> f;
    int lineNo = 0;
    int rc = 0;
    int utf8 = 0;
    // A file shorter than the header simply ends the loop early.
    for (int k = 0; k < kHeaderLines && plat::FileRead_gets(&line, handle) >= 0; ++k) {
        ++lineNo;
        // A negative result aborts the read; 1 means UTF-8, and then each row is converted with
        // FromUtf8 before it is split.
        if (k == 0 && (utf8 = sjis::DataFileEncoding(path, line, error)) < 0) {
            plat::FileRead_close(handle);
            return -1;
        }
    }
    while (plat::FileRead_gets(&line, handle) >= 0) {
        ++lineNo;
        if (utf8 == 1) line = sjis::FromUtf8(line);
        csv::SplitFields(line, &f);
        // A row with fewer than three fields ends the table, so any rows after it are never read;
        // a row with an empty key is skipped.
        if (f.size() < 3) break;   // the table ends here
        if (f[0].empty()) continue;
        int v[2] = {};
        bool ok = true;
        for (int c = 0; c < 2 && ok; ++c) {
            // Fields 1 and 2 hold the weight and the limit; the error message numbers them as
            // columns 2 and 3.
            if (csv::StrictInt(f[1 + c], &v[c])) continue;
            ok = false;
            if (error)
                *error = "bad cast: " + path + " line " + std::to_string(lineNo) + " column " + std::to_string(c + 2) +
                         ": \"" + f[1 + c].substr(0, 24) + "\" is not an integer (key " + f[0].substr(0, 40) + ")";
        }
        if (!ok) {
            rc = -1;
            break;
        }
        // Weights and limits beyond these would overflow the sums they go into.
        constexpr int kLimit = 1000000;
        for (int& x : v)
            if (x < -kLimit || x > kLimit) {
                plat::LogPrintf("ai: %s line %d: %d is outside -%d..%d; using the nearer end\n", path.c_str(), lineNo,
                                x, kLimit, kLimit);
                // For example, 2500000 is logged and stored as 1000000.
                x = std::clamp(x, -kLimit, kLimit);
            }
        // emplace never overwrites an existing key, so a later duplicate row is ignored.
        out->emplace(f[0], std::make_pair(v[0], v[1]));   // the first row of a key wins
    }
    plat::FileRead_close(handle);
    return rc;
}

int CIntelligence::LoadProfile(const char* name) {
    std::string chosen = name ? name : "";
    // A seat's profile override replaces the name passed in.
    if (Owner && Owner->PlayerNumber >= 1 && Owner->PlayerNumber <= 4 && !Over().profile[Owner->PlayerNumber].empty())
        chosen = Over().profile[Owner->PlayerNumber];
    // Returns early without consulting the cache when this name is already loaded and its table is
    // not empty.
    if (chosen == ProfileName && !AI_Character_Data.empty()) return 0;   // already read for this battle
    const std::string path = ProfilePath(chosen);
    ProfileName = chosen;
    AI_Character_Data.clear();
    std::shared_ptr<const CachedProfile> profile;
    // The lock is held through the file read, so two threads never read the same or different
    // profiles at once.
    std::unique_lock<std::mutex> hold(CacheLock());
    auto it = Cache().find(path);
    if (it != Cache().end()) {
        profile = it->second;
    } else {
        std::string error;
        Table table;
        // Only a non-integer cell is fatal. An unopenable file leaves the table empty, and an
        // empty table is never cached, so a later call tries the file again.
        if (ReadProfileFile(path, &table, &error) != 0 && error.rfind("bad cast", 0) == 0) {
            // A data error of the installed files: nothing can play on.
            plat::LogPrintf("%s\n", error.c_str());
            FatalExit("%s", error.c_str());
        }
        if (!table.empty()) {
            auto read = std::make_shared<CachedProfile>();
            read->table = std::make_shared<const Table>(std::move(table));
            read->keys = Resolve(*read->table);
            profile = read;
            Cache().emplace(path, profile);
        }
    }
    hold.unlock();
    // Reports the failure, then resolves keys from the now empty table so that every weight and
    // limit reads 0, and returns -1.
    if (!profile) {
        ReportFatal("CIntelligence::LoadProfile", __LINE__,
                    "モプシーがキャラクターデータを読めませんでした。(!AI_Character_Data.empty())\n%s", path.c_str());
        ResolveKeys();
        return -1;
    }
    AI_Character_Data.Share(profile->table);   // the cached table itself: no copy
    UseResolved(profile->keys);
    return 0;
}

// Bypasses the file and the cache; an empty table still has its keys resolved and returns -1.
int CIntelligence::UseProfile(Table table) {
    AI_Character_Data = std::move(table);
    const bool empty = AI_Character_Data.empty();
    ResolveKeys();
    return empty ? -1 : 0;
}

void CIntelligence::ResolveKeys() { UseResolved(Resolve(AI_Character_Data)); }

void CIntelligence::UseResolved(const ResolvedKeys& keys) { keys_ = keys; }

// Looks the key up by name in the current table each time, unlike the getters below, which read
// the resolved arrays.
int CIntelligence::Weight(const std::string& key) { return AI_Character_Data[key].first; }

int CIntelligence::Limit(const std::string& key) { return AI_Character_Data[key].second; }

std::string CIntelligence::LikeKey(int cardId) {
    // Ids below 2 have no like key, matching the range that Like accepts.
    if (cardId < 2 || cardId >= CARDID::MAX) return std::string();
    // The twins' key has no prefix.
    if (cardId == CARDID::P06_NELLANDVANE) return "P06_NELLANDVANE";
    return std::string("Like_") + CardIdentifier(cardId);
}

std::string CIntelligence::BuyKey(int cardId) {
    // Ids below R01_TOBBELIN, and P07_SORREL, have no buy key, so BuyWeight and BuyLimit read the
    // resolved default for them.
    if (cardId < CARDID::R01_TOBBELIN || cardId >= CARDID::MAX || cardId == CARDID::P07_SORREL) return std::string();
    return std::string("Buy_") + CardIdentifier(cardId);
}

int CIntelligence::Like(int cardId) const { return (cardId >= 2 && cardId < CARDID::MAX) ? keys_.likes[cardId] : 0; }

int CIntelligence::CounterLike(int kind) const {
    // Token kind k reads the named weight at LIKE_COUNTER_FIRST + k; kinds outside 0 to TOKEN::MAX
    // - 1 read 0.
    return (kind >= 0 && kind < TOKEN::MAX) ? keys_.weights[AIKEY::LIKE_COUNTER_FIRST + kind] : 0;
}

int CIntelligence::BuyWeight(int cardId) const { return (cardId >= 0 && cardId < CARDID::MAX) ? keys_.buyWeights[cardId] : 0; }

int CIntelligence::BuyLimit(int cardId) const { return (cardId >= 0 && cardId < CARDID::MAX) ? keys_.buyLimits[cardId] : 0; }

// Negative scores are never picked, and the >= gives ties to the later index. For example, {3, -1,
// 5, 5} returns 3 with best 5; if every score is negative it returns -1 with best 0.
int CIntelligence::PickBest(const int* scores, int count, int* best) {
    int index = -1;
    int top = 0;
    for (int i = 0; i < count; ++i) {
        if (scores[i] < 0) continue;
        if (index < 0 || scores[i] >= top) {
            index = i;
            top = scores[i];
        }
    }
    if (best) *best = index < 0 ? 0 : top;
    return index;
}
