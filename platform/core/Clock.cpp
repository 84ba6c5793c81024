// Time. The millisecond counter counts from the first use in the process
// (the library's start touches it).
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace plat {

namespace {
using SteadyClock = std::chrono::steady_clock;
SteadyClock::time_point Origin() {
    static const SteadyClock::time_point origin = SteadyClock::now();
    return origin;
}
}  // namespace

int GetNowCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - Origin()).count();
    // Wraps like a 32-bit counter.
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(ms)));
}

long long GetNowMicro() {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - Origin()).count();
}

void SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int GetDateTime(DateData* out) {
    if (!out) return -1;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return -1;
    out->Year = tm.tm_year + 1900;
    out->Mon = tm.tm_mon + 1;
    out->Day = tm.tm_mday;
    out->Hour = tm.tm_hour;
    out->Min = tm.tm_min;
    out->Sec = tm.tm_sec;
    return 0;
}

}  // namespace plat
