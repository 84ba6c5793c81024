#pragma once
// Time.
namespace plat {

int GetNowCount();                 // milliseconds since the process's first use (Init), wraps like an int
long long GetNowMicro();           // microseconds, for measurements
void SleepMs(int ms);

struct DateData { int Year, Mon, Day, Hour, Min, Sec; };
int GetDateTime(DateData* out);    // local time

}  // namespace plat
