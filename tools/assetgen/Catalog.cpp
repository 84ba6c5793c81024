/*
 * Reads the picture catalog. Blank and '#' lines are skipped, the first other line is a header,
 * and every later row goes through ExpandRow. ExpandRow checks the row's fields and emits one
 * CatalogItem per file. LoadCatalog also rejects any path that appears twice anywhere in the file.
 * Both functions stop at the first bad row, put the reason in *error and return -1.
 */
#include "tools/assetgen/Catalog.h"

#include <cstdio>
#include <fstream>
#include <set>

#include "tools/assetgen/Kit.h"

namespace assetgen {

namespace {

// Takes an optional leading minus followed by digits only. "+5", "-" and "1 2" fail, as does any
// magnitude above 1000000.
bool ParseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '-') neg = true, i = 1;
    if (i >= s.size()) return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > 1000000) return false;
    }
    *out = int(neg ? -v : v);
    return true;
}

std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Turns backslash-n into a newline and every "{i}" into the number: "Card {i}" with 7 gives "Card
// 7".
std::string Unescape(const std::string& s, int number) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (s.compare(i, 3, "{i}") == 0) {
            out += std::to_string(number);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Formats a path holding one integer directive such as %02d or %03d.
bool FormatPath(const std::string& pattern, int number, std::string* out) {
    // Takes exactly one % directive: optional width digits, then d. "Book/ui/u%02d.png" with 7
    // gives "Book/ui/u07.png". A second %, or no d after the digits, gives false.
    std::size_t pos = pattern.find('%');
    if (pos == std::string::npos) return false;
    std::size_t end = pos + 1;
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') ++end;
    if (end >= pattern.size() || pattern[end] != 'd') return false;
    if (pattern.find('%', end) != std::string::npos) return false;
    int width = 0;
    if (end > pos + 1) width = std::stoi(pattern.substr(pos + 1, end - pos - 1));
    std::string digits = std::to_string(number);
    while (int(digits.size()) < width) digits = "0" + digits;
    *out = pattern.substr(0, pos) + digits + pattern.substr(end + 1);
    return true;
}

}  // namespace

// Field 0 is the path, 1 and 2 the first and last numbers, 3 and 4 the size, 5 the style with
// colon-separated arguments, and 6 the labels separated by '|'. Fields after the seventh are
// ignored. "Book/ui/u%02d.png,0,2,64,32,button:blue:n,A|B|C" gives u00, u01 and u02, labelled A, B
// and C, with style "button" and arguments "blue" and "n".
int ExpandRow(const std::string& rawRow, int line, std::vector<CatalogItem>* out, std::string* error) {
    std::string row = rawRow;
    if (!row.empty() && row.back() == '\r') row.pop_back();
    std::vector<std::string> f = SplitOn(row, ',');
    auto fail = [&](const std::string& why) {
        if (error) *error = "catalog line " + std::to_string(line) + ": " + why;
        return -1;
    };
    if (f.size() < 7) return fail("expected at least 7 fields");
    for (std::string& s : f) s = Trim(s);
    const std::string& pattern = f[0];
    int width = 0, height = 0;
    if (!ParseInt(f[3], &width) || !ParseInt(f[4], &height) || width <= 0 || height <= 0 || width > 4096 ||
        height > 4096)
        return fail("bad size");
    if (f[5].empty()) return fail("missing style");
    std::vector<std::string> styleParts = SplitOn(f[5], ':');
    int first = -1, last = -1;
    // Either range field being non-empty makes the row ranged, and then both must parse. A range
    // holds at most 1000 items.
    const bool ranged = !f[1].empty() || !f[2].empty();
    if (ranged) {
        if (!ParseInt(f[1], &first) || !ParseInt(f[2], &last) || first < 0 || last < first || last - first > 999)
            return fail("bad range");
    } else if (pattern.find('%') != std::string::npos) {
        return fail("a path with a number directive needs a range");
    }
    // The path must be relative, must name a folder, and must not contain "..".
    if (pattern.empty() || pattern.find('/') == std::string::npos || pattern[0] == '/' ||
        pattern.find("..") != std::string::npos)
        return fail("bad path");
    std::vector<std::string> labels = SplitOn(f[6], '|');
    const int count = ranged ? last - first + 1 : 1;
    // A single label is shared by every item; otherwise there must be exactly one label per item.
    if (labels.size() > 1 && int(labels.size()) != count) return fail("label count does not match the range");
    for (int k = 0; k < count; ++k) {
        CatalogItem it;
        it.number = ranged ? first + k : -1;
        if (ranged) {
            if (!FormatPath(pattern, it.number, &it.path)) return fail("bad number directive in path");
        } else {
            it.path = pattern;
        }
        it.width = width;
        it.height = height;
        it.style = styleParts[0];
        it.args.assign(styleParts.begin() + 1, styleParts.end());
        // Rows without a range expand "{i}" to 0.
        it.label = Unescape(labels.size() > 1 ? labels[std::size_t(k)] : labels[0], ranged ? it.number : 0);
        // This is the row after the carriage return is removed but before the fields are trimmed,
        // so any change to the row changes it.
        it.rowText = row;
        it.line = line;
        out->push_back(std::move(it));
    }
    return 0;
}

int LoadCatalog(const std::string& file, std::vector<CatalogItem>* out, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open catalog " + file;
        return -1;
    }
    std::string row;
    int line = 0;
    bool header = true;
    std::set<std::string> seen;
    while (std::getline(in, row)) {
        ++line;
        std::string t = Trim(row);
        // The '#' test runs on the trimmed text, so indented comment lines are skipped too.
        if (t.empty() || t[0] == '#') continue;
        if (header) {  // the first non-comment row names the columns
            header = false;
            continue;
        }
        std::size_t before = out->size();
        // When a row fails, the items from earlier rows stay in *out.
        if (ExpandRow(row, line, out, error) != 0) return -1;
        for (std::size_t i = before; i < out->size(); ++i) {
            if (!seen.insert((*out)[i].path).second) {
                if (error) *error = "catalog line " + std::to_string(line) + ": duplicate path " + (*out)[i].path;
                return -1;
            }
        }
    }
    return 0;
}

}  // namespace assetgen
