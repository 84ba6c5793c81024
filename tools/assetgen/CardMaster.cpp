/*
 * Reads the card master table into a map from picture index to card. ForImage answers from that
 * map, or, for a picture with no row, from the card id the index implies. Rows are only used after
 * Load has run; without it, ForImage always falls back.
 */
#include "tools/assetgen/CardMaster.h"

#include <fstream>

#include "rules/CardData.h"
#include "tools/assetgen/Kit.h"

namespace assetgen {

namespace {

// Accepts only a string that parses completely in base 10: "12" gives 12, while "12a", "" or a
// value stol cannot hold give false and leave *out untouched.
bool ToInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    try {
        std::size_t used = 0;
        long v = std::stol(s, &used, 10);
        if (used != s.size()) return false;
        *out = int(v);
        return true;
    } catch (...) {
        return false;
    }
}

// Strips trailing carriage returns and spaces, and leading spaces; tabs are kept.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    std::size_t a = 0;
    while (a < s.size() && s[a] == ' ') ++a;
    return s.substr(a);
}

}  // namespace


// Picks the bits from the first letter and the two characters after it: "B07_X" gives 0x4, an
// unlisted B number gives 0x10010, and an unknown letter or an empty identifier gives 0.
unsigned TypeFromIdentifier(const std::string& ident) {
    if (ident.empty()) return 0;
    const std::string num = ident.substr(1, 2);
    switch (ident[0]) {
    case 'P': return 0x1;
    case 'B':
        if (num == "01" || num == "02" || num == "03") return 0x2;
        if (num == "06" || num == "07") return 0x4;
        if (num == "08") return 0x8;
        return 0x10010;
    case 'R': return 0x10;
    case 'C': return 0x10;
    case 'A': return 0x30;
    case 'D': return 0x40;
    case 'S': return num == "01" ? 0x2 : 0x4;
    default: return 0;
    }
}

int CardSet::Load(const std::string& path, std::string* error) {
    byImage_.clear();
    hasMaster_ = false;
    // A missing file and a finished read both return 0; only HasMaster tells them apart.
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;  // no master yet: fallback pictures
    hasMaster_ = true;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (lineNo == 1 && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (lineNo <= 2) continue;  // two header lines
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f = SplitOn(line, ',');
        // A blank line splits into one field, so it also ends the table.
        if (f.size() < 15) break;  // the table ends at the first short line
        CardInfo c;
        int image = -1;
        // A bad row is skipped and reading goes on; *error keeps only the most recent message.
        if (!ToInt(Trim(f[0]), &c.id) || !ToInt(Trim(f[4]), &image) || image < 0 || image >= kCardPictures) {
            if (error) *error = path + ":" + std::to_string(lineNo) + ": bad id or image index (row skipped)";
            continue;
        }
        c.identifier = ::CardIdentifier(c.id);
        c.name = Trim(f[1]).empty() ? c.identifier : Trim(f[1]);
        c.rules = Trim(f[2]);
        // The type column is hex. When it holds no hex digits, stoul throws and the bits are
        // guessed from the identifier.
        try {
            c.type = unsigned(std::stoul(Trim(f[3]), nullptr, 16));
        } catch (...) {
            c.type = TypeFromIdentifier(c.identifier);
        }
        int v = 0;
        // A cost that does not parse becomes -1 (unknown); the other counts default to 0.
        c.cost = ToInt(Trim(f[5]), &v) ? v : -1;
        c.points = ToInt(Trim(f[6]), &v) ? v : 0;
        c.coins = ToInt(Trim(f[7]), &v) ? v : 0;
        c.draws = ToInt(Trim(f[8]), &v) ? v : 0;
        c.links = ToInt(Trim(f[9]), &v) ? v : 0;
        c.linkCost = ToInt(Trim(f[14]), &v) ? v : 0;
        c.fromMaster = true;
        c.row = line;
        if (!byImage_.count(image)) byImage_[image] = c;  // the first row that names a picture wins
    }
    return 0;
}

CardInfo CardSet::ForImage(int image) const {
    auto it = byImage_.find(image);
    if (it != byImage_.end()) return it->second;
    CardInfo c;
    // An index of 0 or below gives a default CardInfo: id 0, no identifier, cost -1.
    if (image <= 0) return c;  // the card back
    // Without a master row the picture shows the card whose id is image + 1,
    // the numbering of the shipped master (picture 1 = P01_SELVETTA, id 2).
    c.id = image + 1;
    c.identifier = ::CardIdentifier(c.id);
    c.name = c.identifier.empty() ? "No." + std::to_string(c.id) : c.identifier;
    c.type = TypeFromIdentifier(c.identifier);
    return c;
}

}  // namespace assetgen
