/*
 * Loads the scenario master through ReadDataRows and turns each CSV row into a ScenarioRecord. A
 * row is rejected if it has too few columns, a non-integer number, an id below 100, or would be a
 * 257th scenario. ChooseScenario seeds plat::Random with ScenarioSeed(userId, day) and draws
 * master indices until it finds one whose finished bit is clear. FinishScenario sets that bit in
 * the save's progress. The remaining functions compute display values: the award text, a
 * princess's share of support, and the counter that steps down to the saved total.
 */
#include "campaign/CampaignMaster.h"

#include <cstdint>

#include "app/SaveData.h"
#include "campaign/DataRows.h"
#include "platform/Random.h"
#include "util/Csv.h"
#include "util/Sjis.h"

const char* const kCampaignMasterPath = "Zozerero/campaign_master.csv";

namespace {

constexpr int kFields = 7;
constexpr int kMaxScenarios = 256;  // the finished bits of the save data
const char* const kPrincessNames[7] = {"セルヴェッタ", "タムシエル", "ピポリン", "ヤロウェン",
                                       "オデスティン", "ネル＆ヴェイン", "ソレル"};

// A line made only of commas, spaces, tabs and carriage returns counts as blank, and the callback
// returns 1 for it.
bool Blank(const std::string& line) { return line.find_first_not_of(", \t\r") == std::string::npos; }

}  // namespace

int ReadScenarioMaster(const std::string& path, ScenarioTable& out, std::string* error) {
    // Cleared first so rows from an earlier call never mix in. After a -1 the table keeps the rows
    // accepted before the bad line.
    out.clear();
    std::vector<std::string> f;
    return ReadDataRows(
        path,
        [&](const std::string& line, int lineNo) {
            if (Blank(line)) return 1;
            csv::SplitFields(line, &f);
            const std::string where = "bad cast: " + path + " line " + std::to_string(lineNo);
            if (f.size() < static_cast<std::size_t>(kFields)) {
                if (error) *error = where + " has " + std::to_string(f.size()) + " columns, fewer than 7";
                return -1;
            }
            // An empty number or id skips the row without an error; returning 0 goes on to the
            // next line.
            if (f[0].empty() || f[1].empty()) return 0;
            ScenarioRecord s;
            // Columns 0, 1, 2 and 4 must parse strictly as integers. The nullptr at index 3 leaves
            // that text column to the Shift-JIS conversion below.
            int* const numbers[] = {&s.Number, &s.ScenarioId, &s.CardId, nullptr, &s.Value4};
            for (int c = 0; c < 5; ++c) {
                if (!numbers[c] || csv::StrictInt(f[static_cast<std::size_t>(c)], numbers[c])) continue;
                if (error)
                    *error = where + " column " + std::to_string(c + 1) + ": \"" + csv::Shown(f[static_cast<std::size_t>(c)]) +
                             "\" is not an integer";
                return -1;
            }
            // For example, id 99 fails with "column 2: scenario id 99 is below 100".
            if (s.ScenarioId < 100) {
                if (error) *error = where + " column 2: scenario id " + std::to_string(s.ScenarioId) + " is below 100";
                return -1;
            }
            // Checked before push_back, so the table holds at most 256 rows, one for each bit of
            // the finished bitset.
            if (static_cast<int>(out.size()) >= kMaxScenarios) {
                if (error) *error = where + ": more than 256 scenarios";
                return -1;
            }
            s.Text3 = sjis::ToUtf8(f[3]);
            s.TitleFirst = sjis::ToUtf8(f[5]);
            s.TitleSecond = sjis::ToUtf8(f[6]);
            out.push_back(std::move(s));
            return 0;
        },
        error);
}

int ScenarioSeed(int userId, int day) {
    // Signed 32-bit products that wrap, then C's truncating remainders.
    const auto wrap = [](std::int64_t a, std::int64_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a * b));
    };
    // For user 1 and day 1: 26861 % 4211 = 1595 and 740923 % 8053 = 47, so the seed is 1642.
    // Negative inputs give negative remainders, so the seed lies within -12262..12262.
    const std::int32_t u = wrap(userId, 26861) % 4211;
    const std::int32_t d = wrap(day, 740923) % 8053;
    return u + d;
}

int ChooseScenario(const ScenarioTable& master, const std::bitset<256>& finished, int userId, int day, bool any) {
    const int count = static_cast<int>(master.size());
    // An empty master returns -1 before any Random is built.
    if (count <= 0) return -1;
    plat::Random random(static_cast<std::uint32_t>(ScenarioSeed(userId, day)));
    for (int i = 0; i < 1000; ++i) {
        const int index = random.Uniform(count - 1);
        // With any set, the first draw is returned whatever its finished bit.
        if (any) return index;
        // Up to 1000 draws look for an unfinished index. An index of 256 or more is never accepted
        // here.
        if (index < 256 && !finished.test(static_cast<std::size_t>(index))) return index;
    }
    // If every draw hit a finished scenario, a scan returns the lowest unfinished index. -1 means
    // the first min(count, 256) are all finished.
    for (int i = 0; i < count && i < 256; ++i)
        if (!finished.test(static_cast<std::size_t>(i))) return i;
    return -1;
}

int LocalDayNumber(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    // Days from the civil date, counted the same way for every time zone.
    const int y = local.tm_year + 1900 - (local.tm_mon < 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int m = local.tm_mon + 1;
    // Traced for 2000-01-01: y=1999, era=4, yoe=399, doy=306, doe=146037, days1970=10957, so the
    // result is 0.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int days1970 = era * 146097 + doe - 719468;
    return days1970 - 10957;  // 2000-01-01 is day 10957 after 1970-01-01
}

int FinishScenario(ProgressValues& progress, const ScenarioTable& master, int index, int day) {
    // Any index past the master or past the 256 bits returns -1 and leaves progress untouched.
    if (index < 0 || index >= static_cast<int>(master.size()) || index >= 256) return -1;
    progress.FinishedScenarios.set(static_cast<std::size_t>(index));
    progress.LastFinishDay = day;
    return 0;
}

std::string AwardText(const ScenarioRecord& s) {
    return "[" + s.TitleFirst + "][" + s.TitleSecond + "]の称号を手に入れました。";
}

std::string PrincessFigureText(const ProgressValues& progress, int n) {
    if (n < 1 || n > 7) return "";
    // Summed in long long so seven large ints cannot overflow.
    long long sum = 0;
    for (int v : progress.Support) sum += v;
    const int points = progress.Support[n - 1];
    // A truncated integer percent: 30 points of a total of 90 gives 33. A zero total shows 0
    // instead of dividing.
    const long long share = sum > 0 ? static_cast<long long>(points) * 100 / sum : 0;
    return std::string(kPrincessNames[n - 1]) + "\n戦力ポイント: " + std::to_string(points) +
           "\n支持率: " + std::to_string(share) + "％";
}

int RunDownCounter(int shown, int saved) {
    // A shown value at or below the saved one snaps to it, so the counter only ever runs down.
    if (shown <= saved) return saved;
    const long long diff = static_cast<long long>(shown) - saved;
    // From 1000 down to a saved 400: the difference is 600, so the step is 200 and 800 shows. Then
    // the difference is 400, and the step is 20.
    const int step = diff < 11 ? 1 : diff < 101 ? 5 : diff < 501 ? 20 : 200;
    // Clamped so the counter never drops below saved.
    return shown - step < saved ? saved : shown - step;
}
