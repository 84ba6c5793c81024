/*
 * Builds dated, numbered desync report names and writes a report into the first free name. Reports
 * made within the same second therefore get _01, _02 and so on, up to desyncreport::kMaxSeries.
 * WriteDesyncReport supplies the folder and the current time to WriteDesyncReportTo.
 */
#include "record/DesyncReport.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
constexpr const char* kLogFolder = "Log";
}  // namespace

std::string DesyncReportFileName(const std::string& dir, const plat::DateData& when, int i) {
    char name[96];
    std::snprintf(name, sizeof name, "Desync_%04d%02d%02d_%02d%02d%02d_%02d.txt", when.Year, when.Mon, when.Day,
                  when.Hour, when.Min, when.Sec, i);
    return dir.empty() ? std::string(name) : dir + "/" + name;
}

int WriteDesyncReportTo(const std::string& dir, const plat::DateData& when, const std::string& text,
                        std::string* writtenPath) {
    if (!dir.empty()) {
        std::error_code ec;
        // Errors are dropped here. A folder that cannot be made shows up as the open failure
        // below.
        std::filesystem::create_directories(dir, ec);
    }
    for (int i = 1; i <= desyncreport::kMaxSeries; ++i) {
        const std::string path = DesyncReportFileName(dir, when, i);
        // "x": a name that exists (or appeared since) is skipped, never replaced.
        std::FILE* f = std::fopen(path.c_str(), "wxb");
        if (!f) {
            std::error_code ec;
            // A failed open on a name that already exists moves on to the next number. Any other
            // failure ends the search at once.
            if (std::filesystem::exists(path, ec)) continue;
            return -1;   // the folder cannot take files
        }
        bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        ok = (std::fclose(f) == 0) && ok;
        if (!ok) return -1;
        if (writtenPath) *writtenPath = path;
        return 0;
    }
    // All names of this second are taken.
    return -1;
}

int WriteDesyncReport(const std::string& text, std::string* writtenPath) {
    plat::DateData d{};
    plat::GetDateTime(&d);
    return WriteDesyncReportTo(kLogFolder, d, text, writtenPath);
}
