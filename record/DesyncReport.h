#pragma once
// The desync report: a plain text file written beside the battle logs when the
// world checksum another machine carried with its end of turn does not match
// ours. It names the part of the world that differs and lists our own world,
// so that the two machines' reports can be compared after the game.
//
// The text is written as given (ASCII from the rules engine), "\n" line ends.
#include <string>

#include "platform/Clock.h"

namespace desyncreport {
constexpr int kMaxSeries = 99;   // reports of one second: _01 .. _99
}  // namespace desyncreport

// "<dir>/Desync_YYYYMMDD_HHMMSS_NN.txt" for series number i ("%02d").
std::string DesyncReportFileName(const std::string& dir, const plat::DateData& when, int i);

// Writes `text` into the first of those names (i = 1 .. 99) that does not
// exist yet, in `dir` (created when missing); an existing file is never
// replaced. Returns 0 with *writtenPath set, or -1 when nothing could be
// written. Shows no box: the game goes on either way.
int WriteDesyncReportTo(const std::string& dir, const plat::DateData& when, const std::string& text,
                        std::string* writtenPath = nullptr);

// The same into the folder "Log", dated now.
int WriteDesyncReport(const std::string& text, std::string* writtenPath = nullptr);
