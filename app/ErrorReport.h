#pragma once
// The three error reports and the checked open that every subsystem uses.
// Texts are UTF-8 inside the program.
#include <cstdio>

// Formats the message, shows it in a box titled "ERROR" with the full report
// text, copies it to the clipboard and writes the battle log. Returns -1; the
// caller decides whether to go on.
int ReportFatal(const char* function, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// While a record that came from another machine is applied, a failed check in
// the applying code is that record's fault, not a fault of this machine: the
// report is only logged and counted (no box, no clipboard, no battle log), and
// nothing ends the program. Scopes nest; `active` false does nothing.
class PeerInputScope {
public:
    explicit PeerInputScope(bool active);
    ~PeerInputScope();
    PeerInputScope(const PeerInputScope&) = delete;
    PeerInputScope& operator=(const PeerInputScope&) = delete;

private:
    bool active_;
};
bool InPeerInput();
long long PeerInputReports();   // reports turned into log lines so far

// Shows the message in an error box, ends the library and exits with -1.
[[noreturn]] void FatalExit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Shows the message in a warning box. Returns -1.
int WarnBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Opens a path through the archive-aware reader; a failure ends in FatalExit.
int OpenOrDie(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Hook that writes the battle log of the current game (set by the game records).
using BattleLogWriter = void (*)();
void SetBattleLogWriter(BattleLogWriter writer);

// Hook that ends the game library before FatalExit leaves the process (set by
// the application at start-up).
using LibraryEnd = void (*)();
void SetLibraryEnd(LibraryEnd end);

// Assertion that stays in the shipped program: reports the condition text, the
// source name and the line, then ends the process.
[[noreturn]] void AssertFailed(const char* cond, const char* file, int line);
#define VM_ASSERT(cond) ((cond) ? (void)0 : AssertFailed(#cond, __FILE__, __LINE__))
