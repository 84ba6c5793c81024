// Structured log: one line per event on standard error, "key=value" fields
// (logfmt), values with spaces or quotes in double quotes. Passwords and
// tokens are never handed to it.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace matchd {

enum class LogLevel { Debug, Info, Warn, Error };

// Returns false for an unknown level name.
bool SetLogLevel(const std::string& name);
bool LogEnabled(LogLevel level);
void Log(LogLevel level, const std::string& event,
         std::initializer_list<std::pair<const char*, std::string>> fields = {});

}  // namespace matchd
