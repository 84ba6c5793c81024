/*
 * Splits raw CSV lines at commas, parses whole fields as bounded decimal integers, and turns
 * Shift-JIS fields into short UTF-8 text for reports through the sjis helpers.
 */
#include "util/Csv.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "util/Sjis.h"

namespace csv {

// An empty line yields one empty field, and 'a,,b,' yields 'a', '', 'b', ''.
void SplitFields(const std::string& line, std::vector<std::string>* out) {
    out->clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            out->push_back(line.substr(start));
            return;
        }
        out->push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

bool StrictInt(const std::string& s, long long lo, long long hi, int* out) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // An empty string or a lone sign fails, while leading zeros and '+7' pass. ERANGE rejects
    // values beyond long long before the range check.
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

bool StrictInt(const std::string& s, int* out) { return StrictInt(s, INT_MIN, INT_MAX, out); }

std::string Shown(const std::string& field) {
    const std::string all = sjis::ToUtf8(field);
    const std::string head = sjis::CutToChars(all, 24);
    // '...' is appended only when text was actually cut off.
    return head.size() < all.size() ? head + "..." : head;
}

}  // namespace csv
