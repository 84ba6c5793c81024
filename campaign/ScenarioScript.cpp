/*
 * Turns the rows of a scenario CSV into ScriptLine records through ReadDataRows, converting their
 * text to UTF-8 and collecting the CHANGE_BG numbers. It also holds the checks and messages that
 * CScenarioPlayer::Start uses before playing: gap-free ids and the scenario's BEGIN row.
 */
#include "campaign/ScenarioScript.h"

#include <algorithm>
#include <cstdio>

#include "campaign/DataRows.h"
#include "util/Csv.h"
#include "util/Sjis.h"

namespace {

constexpr int kFields = 6;
// Indexed by SCRIPT code, so the names must stay in enum order; index 0 is never compared.
const char* const kNames[] = {"",           "SET_CHARACTER", "DEL_CHARACTER", "OPEN",        "TALK",
                              "BEGIN",      "FINISH",        "FLASH",         "JUMP",        "CHANGE_BG",
                              "CHANGE_LOC", "CHANGE_CARD",   "INIT_CHARACTER", "BLACKOUT",   "WAIT",
                              "SHAKE"};

}  // namespace

std::string ScriptPath(int scenarioId) {
    char path[64];
    // Scenario 205 reads "Zozerero/campaign02.csv".
    std::snprintf(path, sizeof path, "Zozerero/campaign%02d.csv", scenarioId / 100);
    return path;
}

int CommandCode(const std::string& name) {
    for (int code = 1; code <= SCRIPT::SHAKE; ++code)
        if (name == kNames[code]) return code;
    return SCRIPT::COMMENT;
}

int ReadScript(const std::string& path, ScriptList& out, std::vector<int>* backgrounds, std::string* error) {
    out.clear();
    std::vector<std::string> f;
    return ReadDataRows(
        path,
        [&](const std::string& line, int lineNo) {
            csv::SplitFields(line, &f);
            // A short row ends the table without an error, keeping the rows read so far.
            if (f.size() < static_cast<std::size_t>(kFields)) return 1;  // the script ends here
            ScriptLine s;
            // Columns 0 and 2..4 are parsed; column 1, the command name, is skipped through
            // nullptr.
            int* const numbers[] = {&s.Id, nullptr, &s.X, &s.Y, &s.Z};
            for (int c = 0; c < 5; ++c) {
                const std::string& field = f[static_cast<std::size_t>(c)];
                // An empty column 0 fails StrictInt and is an error; an empty column 2..4 keeps
                // its 0.
                if (!numbers[c] || (c >= 2 && field.empty()) || csv::StrictInt(field, numbers[c])) continue;
                if (error)
                    *error = "bad cast: " + path + " line " + std::to_string(lineNo) + " column " +
                             std::to_string(c + 1) + ": \"" + csv::Shown(field) + "\" is not an integer";
                return -1;
            }
            s.Code = CommandCode(f[1]);
            // Texts may hold commas: everything from field 5 on is the text.
            std::string text = f[5];
            // Fields "Hello" and " world" become "Hello, world".
            for (std::size_t k = 6; k < f.size(); ++k) text += "," + f[k];
            s.Text = sjis::ToUtf8(text);
            // Each background number is kept once, in order of first use, and only when it is
            // within 0..19.
            if (s.Code == SCRIPT::CHANGE_BG && backgrounds && s.X >= 0 && s.X < SCRIPT::kBackgrounds &&
                std::find(backgrounds->begin(), backgrounds->end(), s.X) == backgrounds->end())
                backgrounds->push_back(s.X);
            out.push_back(std::move(s));
            return 0;
        },
        error);
}

int FirstMissingId(const ScriptList& script) {
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i].Id != static_cast<int>(i) + 1) return static_cast<int>(i) + 1;
    return 0;
}

int FindBegin(const ScriptList& script, int scenarioId) {
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i].Code == SCRIPT::BEGIN && script[i].X == scenarioId) return static_cast<int>(i);
    return -1;
}

std::string MissingIdMessage(int id) { return "IDに抜けがあります\n" + std::to_string(id) + "がありません"; }

std::string UnknownScenarioMessage(int id) {
    return "モプシーが知らないシナリオをでっちあげました(" + std::to_string(id) + ")";
}

std::string RepeatedBeginMessage() { return "モプシーが同じ話をしようとしました"; }
