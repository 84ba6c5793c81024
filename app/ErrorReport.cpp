/*
 * Turns printf-style messages into the program's error reports: a fatal report shows a box, copies
 * the report text to the clipboard and writes the battle log; a warning shows a box; FatalExit
 * shows a box and leaves the process. Every message is formatted by Format, which caps it at a
 * fixed size. A per-thread depth set by PeerInputScope turns fatal reports and warnings raised
 * while another machine's record is applied into counted log lines.
 */
#include "app/ErrorReport.h"

#include <atomic>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/FileReader.h"
#include "platform/System.h"
#include "util/Sjis.h"

namespace {

BattleLogWriter g_battleLogWriter = nullptr;
LibraryEnd g_libraryEnd = nullptr;

// vsnprintf into a buffer of `limit` bytes, never cutting a UTF-8 character.
// false when formatting itself failed.
bool Format(std::string* out, std::size_t limit, const char* fmt, va_list ap) {
    // vsnprintf writes at most limit-1 bytes plus the terminator and returns the full length the
    // text would have had, so n can exceed what was kept.
    std::string buf(limit, '\0');
    int n = std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    if (n < 0) {
        out->clear();
        return false;
    }
    std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), limit - 1);
    // Back off over a partial UTF-8 sequence left by the cut.
    if (static_cast<std::size_t>(n) >= limit) {
        std::size_t i = len;
        while (i > 0 && (static_cast<unsigned char>(buf[i - 1]) & 0xC0) == 0x80) --i;
        if (i > 0 && (static_cast<unsigned char>(buf[i - 1]) & 0x80)) {
            unsigned char lead = static_cast<unsigned char>(buf[i - 1]);
            std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (len - (i - 1) < need) len = i - 1;
        }
    }
    buf.resize(len);
    *out = std::move(buf);
    return true;
}

}  // namespace

void SetBattleLogWriter(BattleLogWriter writer) { g_battleLogWriter = writer; }
void SetLibraryEnd(LibraryEnd end) { g_libraryEnd = end; }

namespace {
// The depth is per thread, so a scope opened on one thread does not quiet reports on another,
// while the report count is shared by all threads.
thread_local int g_peerInput = 0;
std::atomic<long long> g_peerReports{0};
}  // namespace

PeerInputScope::PeerInputScope(bool active) : active_(active) {
    if (active_) ++g_peerInput;
}
PeerInputScope::~PeerInputScope() {
    if (active_) --g_peerInput;
}
bool InPeerInput() { return g_peerInput > 0; }
long long PeerInputReports() { return g_peerReports.load(); }

int ReportFatal(const char* function, int line, const char* fmt, ...) {
    std::string message;
    va_list ap;
    va_start(ap, fmt);
    bool ok = Format(&message, 1024, fmt, ap);
    va_end(ap);
    // Only the first 64 peer reports are logged; later ones only raise the count that
    // PeerInputReports returns.
    if (g_peerInput > 0) {
        if (++g_peerReports <= 64)
            plat::LogPrintf("another machine's record failed at %s: %d: %s\n", function ? function : "", line,
                            message.c_str());
        return -1;
    }

    char tail[2048];
    std::snprintf(tail, sizeof tail,
                  "%s\n致命的なエラー at %s: %d\n\nエラーメッセージと状況を控えて製作者にお伝え下さい\n"
                  "（エラーメッセージはクリップボードにコピーされます）\nまた、棋譜を添付して下さい。",
                  message.c_str(), function ? function : "", line);
    // The clipboard gets the text even when formatting failed and the message is empty; the box is
    // shown only when formatting succeeded.
    plat::SetClipboardText(tail);
    if (ok) plat::MessageBox("ERROR", tail, plat::kIconWarning);
    if (g_battleLogWriter) g_battleLogWriter();
    return -1;
}

void FatalExit(const char* fmt, ...) {
    std::string message;
    va_list ap;
    va_start(ap, fmt);
    Format(&message, 256, fmt, ap);
    va_end(ap);
    plat::MessageBox("ERROR", message, plat::kIconError);
    if (g_libraryEnd) g_libraryEnd();
    // Ends here, from wherever the error was found: the scenes and games that
    // are half made at this point are not torn down (their destructors would
    // run over what the error left behind).
    std::fflush(nullptr);
    // _Exit runs no atexit handlers or static destructors, which is why every open stream is
    // flushed just before it.
    std::_Exit(255);
}

int WarnBox(const char* fmt, ...) {
    std::string message;
    va_list ap;
    va_start(ap, fmt);
    Format(&message, 256, fmt, ap);
    va_end(ap);
    if (g_peerInput > 0) {
        if (++g_peerReports <= 64) plat::LogPrintf("another machine's record: %s\n", message.c_str());
        return -1;
    }
    plat::MessageBox("ERROR", message, plat::kIconWarning);
    return -1;
}

int OpenOrDie(const char* fmt, ...) {
    std::string path;
    va_list ap;
    va_start(ap, fmt);
    Format(&path, 260, fmt, ap);
    va_end(ap);
    int handle = plat::FileRead_open(path);
    // A handle of 0 counts as failure; FatalExit never returns, so a caller only ever receives a
    // nonzero handle.
    if (handle == 0) FatalExit("File Open ERROR:\n%s", path.c_str());
    return handle;
}

void AssertFailed(const char* cond, const char* file, int line) {
    std::string base = file ? file : "";
    // Only the base name without its extension is printed: a file "src/app/Game.cpp" shows as
    // "Game".
    auto slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    auto dot = base.rfind('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", cond, base.c_str(), line);
    std::fflush(stderr);
    std::abort();
}
