#pragma once
// Scenario scripts: the rows of "Zozerero/campaignNN.csv" as commands, and
// the checks a file must pass before a scenario of it is played (ids without
// gaps, the scenario's BEGIN row).
#include <string>
#include <vector>

namespace SCRIPT {
enum : int {
    COMMENT = 0,
    SET_CHARACTER = 1,
    DEL_CHARACTER = 2,
    OPEN = 3,
    TALK = 4,
    BEGIN = 5,
    FINISH = 6,
    FLASH = 7,
    JUMP = 8,
    CHANGE_BG = 9,
    CHANGE_LOC = 10,
    CHANGE_CARD = 11,
    INIT_CHARACTER = 12,
    BLACKOUT = 13,
    WAIT = 14,
    SHAKE = 15,
};
constexpr int kBackgrounds = 20;  // CHANGE_BG numbers 0..19
}  // namespace SCRIPT

struct ScriptLine {
    int Id = 0;
    int Code = SCRIPT::COMMENT;
    int X = 0, Y = 0, Z = 0;
    std::string Text;  // UTF-8
};
using ScriptList = std::vector<ScriptLine>;

// "Zozerero/campaign%02d.csv" of the scenario id divided by 100.
std::string ScriptPath(int scenarioId);
// The code of a command name (exact case); anything else is a comment row.
int CommandCode(const std::string& name);

// Reads a script file: line 1 is a header; a row of fewer than 6 fields ends
// the script. Field 0 and fields 2..4 are integers (an empty field 2..4 is
// 0); a non-integer is "bad cast: <file> line N column C …" in *error and -1.
// The background numbers the CHANGE_BG rows name (0..19) are added once each
// to *backgrounds when given, in order of first use.
int ReadScript(const std::string& path, ScriptList& out, std::vector<int>* backgrounds, std::string* error);

// The first id missing from 1, 2, 3, … in file order (the id record i should
// carry, i + 1), or 0 when none is.
int FirstMissingId(const ScriptList& script);
// The index of the BEGIN row of a scenario id, or -1.
int FindBegin(const ScriptList& script, int scenarioId);

// The messages of a script that cannot be played.
std::string MissingIdMessage(int id);        // "IDに抜けがあります\n%dがありません"
std::string UnknownScenarioMessage(int id);  // "モプシーが知らないシナリオをでっちあげました(%d)"
std::string RepeatedBeginMessage();          // "モプシーが同じ話をしようとしました"
