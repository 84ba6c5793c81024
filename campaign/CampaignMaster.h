#pragma once
// The campaign master (one story scenario per row), the scenario offered on
// a day, what finishing one records, and the figures of the campaign's top
// screen. Nothing here draws; the campaign scene shows what these compute.
#include <bitset>
#include <ctime>
#include <string>
#include <vector>

struct ProgressValues;

struct ScenarioRecord {
    int Number = 0;        // running number
    int ScenarioId = 0;    // selects the script file and its BEGIN row (100 and up)
    int CardId = 0;        // card shown when the scenario opens
    std::string Text3;     // carried, not used (UTF-8)
    int Value4 = 0;        // carried, not used
    std::string TitleFirst, TitleSecond;  // the title earned by finishing it (UTF-8)
};
using ScenarioTable = std::vector<ScenarioRecord>;

extern const char* const kCampaignMasterPath;  // "Zozerero/campaign_master.csv"

// Reads the master: the first line is skipped; a line of at least 7 fields
// with fields 0 and 1 filled is a scenario, one with either empty is skipped;
// a blank line or the end of the file ends the table. 0, or -1 with *error
// naming the file, line and column ("bad cast: …") or the missing file.
int ReadScenarioMaster(const std::string& path, ScenarioTable& out, std::string* error);

// The seed of the day's offer: (user × 26861 mod 4211) + (day × 740923 mod
// 8053), products wrapping in 32 bits, remainders taking the dividend's sign.
int ScenarioSeed(int userId, int day);
// The scenario of the day: a master index, or -1 when every scenario is
// finished and `any` is not set (the scene then asks again with it).
int ChooseScenario(const ScenarioTable& master, const std::bitset<256>& finished, int userId, int day, bool any);
// The local calendar's day number: whole days since 2000-01-01 (used as the
// service's "today" when nobody is logged in).
int LocalDayNumber(std::time_t now);

// Records a finished scenario: its bit and the day of the last finish. An
// index outside the master changes nothing and returns -1.
int FinishScenario(ProgressValues& progress, const ScenarioTable& master, int index, int day);
// "[first][second]の称号を手に入れました。"
std::string AwardText(const ScenarioRecord& s);

// Top screen: the text of princess n (1..7) with her support points and her
// share of the seven in percent.
std::string PrincessFigureText(const ProgressValues& progress, int n);
// One frame of the campaign total's counter: it runs down towards the saved
// value when it shows more (by 1 below a difference of 11, 5 below 101, 20
// below 501, else 200); otherwise it shows the saved value.
int RunDownCounter(int shown, int saved);
