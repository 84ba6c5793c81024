// The library log: printf-style lines to standard error or to a file.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/System.h"

namespace plat {

namespace {
std::mutex g_logMutex;
std::FILE* g_logFile = nullptr;
bool g_logEnabled = true;
}  // namespace

// Closes any previous file first; if the new one cannot be opened, logging falls back to standard
// error and the failure is noted there.
void SetLogFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile) {
        std::fclose(g_logFile);
        g_logFile = nullptr;
    }
    if (!path.empty()) {
        g_logFile = std::fopen(path.c_str(), "a");
        if (!g_logFile) std::fprintf(stderr, "log: cannot open %s\n", path.c_str());
    }
}

void SetLogEnabled(bool on) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logEnabled = on;
}

void LogPrintf(const char* fmt, ...) {
    if (!fmt) return;
    // Formatting happens before the lock is taken, so the lock covers only the write; lines of up
    // to 1023 characters fit in the stack buffer.
    char stackBuf[1024];
    std::va_list ap;
    va_start(ap, fmt);
    std::va_list ap2;
    // vsnprintf consumes ap, so a copy is kept for a second, longer pass.
    va_copy(ap2, ap);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, ap);
    va_end(ap);
    std::string big;
    const char* text = stackBuf;
    if (n < 0) {
        va_end(ap2);
        return;
    }
    if (static_cast<std::size_t>(n) >= sizeof stackBuf) {
        // Room for the terminator: a 1500-character line gets 1501 bytes, then is trimmed back to
        // 1500.
        big.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, ap2);
        big.resize(static_cast<std::size_t>(n));
        text = big.c_str();
    }
    va_end(ap2);

    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_logEnabled) return;
    std::FILE* out = g_logFile ? g_logFile : stderr;
    std::fputs(text, out);
    // Flushed after every line so the text reaches the file or terminal at once.
    std::fflush(out);
}

}  // namespace plat
