/*
 * Maps each UTF-8 data file under the data folder to its archive path through one ordered pattern
 * table, and converts its text to CP932 with CR LF line ends. ListDataFiles walks the folder,
 * keeps .csv and .ini files, and asks DataDestination for each one's place, reporting those
 * without a match. DataDestinationFolders derives the set of target folders from the same table.
 * ConvertText strips a byte-order mark, normalises line ends to LF and converts through
 * sjis::FromUtf8. It then counts the characters that became '?' and expands LF to CR LF without
 * splitting two-byte characters.
 */
#include "tools/assetpack/DataFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace assetpack {

namespace {

// One table for every data file: a source name pattern (relative to data/)
// and the archive path it is read from by the game. "*" matches a file name
// part without "/"; "%02d" matches two digits. A destination ending in "/"
// keeps the source's file name.
struct Rule {
    const char* source;
    const char* dest;
};
// Order matters: DataDestination takes the first rule that matches.
const Rule kRules[] = {
    {"CardDataMaster.csv", "Zozerero/Note/CardDataMaster.csv"},
    {"SupplyDataBase.csv", "Zozerero/Note/SupplyDataBase.csv"},
    {"Tutorial.csv", "Zozerero/Note/Tutorial.csv"},
    {"AICharacters/*.csv", "Zozerero/Note/AICharacters/"},
    {"campaign_master.csv", "Zozerero/campaign_master.csv"},
    {"campaign%02d.csv", "Zozerero/"},
    {"DefaultSetting.ini", "Baggage/Misc/DefaultSetting.ini"},
};

bool Match(const char* pat, const char* s) {
    for (; *pat; ++pat) {
        if (*pat == '*') {
            for (const char* t = s;; ++t) {
                if (Match(pat + 1, t)) return true;
                // Checked after the recursive attempt, so '*' can match nothing or stop right
                // before a '/'.
                if (!*t || *t == '/') return false;
            }
        }
        // Requires exactly two digits: 'campaign07.csv' matches, while 'campaign7.csv' and
        // 'campaign107.csv' do not. A string ending early fails on the first isdigit without
        // reading further.
        if (pat[0] == '%' && pat[1] == '0' && pat[2] == '2' && pat[3] == 'd') {
            if (!std::isdigit(static_cast<unsigned char>(s[0])) || !std::isdigit(static_cast<unsigned char>(s[1]))) return false;
            s += 2;
            // Advances three here; the loop's ++pat takes the fourth character of '%02d'.
            pat += 3;
            continue;
        }
        if (*pat != *s) return false;
        ++s;
    }
    return *s == 0;
}

}  // namespace

// For 'campaign03.csv' the rule's destination 'Zozerero/' ends in '/', so the result is
// 'Zozerero/campaign03.csv'. A name that matches no rule gives an empty string.
std::string DataDestination(const std::string& rel) {
    for (const Rule& r : kRules) {
        if (!Match(r.source, rel.c_str())) continue;
        std::string dest = r.dest;
        if (!dest.empty() && dest.back() == '/') dest += fs::path(rel).filename().string();
        return dest;
    }
    return std::string();
}

const std::vector<std::string>& DataDestinationFolders() {
    // Built once, on the first call. parent_path of 'Zozerero/' is 'Zozerero' and of
    // 'Zozerero/Note/Tutorial.csv' is 'Zozerero/Note'; duplicates are dropped and table order is
    // kept.
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> f;
        for (const Rule& r : kRules) {
            std::string d = fs::path(r.dest).parent_path().string();
            if (std::find(f.begin(), f.end(), d) == f.end()) f.push_back(d);
        }
        return f;
    }();
    return folders;
}

std::vector<DataFile> ListDataFiles(const std::string& dataDir, std::vector<std::string>* skipped) {
    std::vector<DataFile> out;
    std::error_code ec;
    // A missing data folder yields an empty list, not an error.
    if (!fs::is_directory(dataDir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dataDir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Any iteration error ends the walk, keeping what was found so far.
        if (ec) break;
        if (!it->is_regular_file()) continue;
        const std::string rel = fs::relative(it->path(), dataDir).generic_string();
        const std::string ext = it->path().extension().string();
        // The extension test is case-sensitive, so 'A.CSV' is ignored rather than reported as
        // skipped.
        if (ext != ".csv" && ext != ".ini") continue;
        std::string dest = DataDestination(rel);
        if (dest.empty()) {
            if (skipped) skipped->push_back(rel);
            continue;
        }
        out.push_back({rel, dest});
    }
    // Sorted by source path so the result does not depend on directory iteration order.
    std::sort(out.begin(), out.end(), [](const DataFile& a, const DataFile& b) { return a.source < b.source; });
    return out;
}

std::string ConvertText(const std::string& in, int* lost) {
    std::string utf8 = in;
    // Only a mark at the very start is dropped.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
    std::string lf;
    lf.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') {
            // A CR LF pair collapses to LF by skipping the CR; a lone CR becomes LF.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
            lf += '\n';
        } else {
            lf += utf8[i];
        }
    }
    std::string sj = sjis::FromUtf8(lf);
    if (lost) {
        // CP932 writes "?" for characters it cannot hold.
        long before = std::count(lf.begin(), lf.end(), '?');
        long after = 0;
        for (std::size_t i = 0; i < sj.size(); ++i) {
            if (sjis::IsLeadByte(static_cast<unsigned char>(sj[i])) && i + 1 < sj.size()) {
                ++i;
                continue;
            }
            if (sj[i] == '?') ++after;
        }
        *lost = int(after - before);
    }
    std::string out;
    out.reserve(sj.size() + sj.size() / 16);
    for (std::size_t i = 0; i < sj.size(); ++i) {
        // a newline byte is never the trail byte of a CP932 character
        if (sjis::IsLeadByte(static_cast<unsigned char>(sj[i])) && i + 1 < sj.size()) {
            out += sj[i];
            out += sj[++i];
            continue;
        }
        // Every LF becomes CR LF. All CRs were turned into LF above, so none get doubled.
        if (sj[i] == '\n') out += '\r';
        out += sj[i];
    }
    return out;
}

}  // namespace assetpack
