/*
 * Keeps an INI profile as a vector of raw CP932 lines and edits it in place. Load or Parse splits
 * the file bytes into lines, and FindKey walks them, tracking which section header was seen last.
 * The getters and setters convert UTF-8 names to CP932 before every search. A setter rewrites or
 * inserts a single line, so untouched lines, comments and blank lines go back out through
 * Serialize and Save byte for byte, except that every line end becomes CR LF. The ini functions
 * wrap one call each in a fresh object that loads the file first.
 */
#include "app/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "util/Sjis.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Folds only ASCII letters, so every other byte must match exactly; strings of different lengths
// never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// "[name]" → name (trimmed); false when the line is no section header.
bool SectionName(const std::string& line, std::string* name) {
    // Only the first ']' ends the name and anything after it is ignored, so "  [ Main ] ; x" gives
    // "Main". "[]" still counts as a header with an empty name.
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value" → key, value (both trimmed); false for other lines.
bool KeyValue(const std::string& line, std::string* key, std::string* value) {
    // Comment lines and headers are rejected before the '=' search, so "[a=b]" never reads as a
    // key. Only the first '=' splits, so "url=a=b" gives key "url" and value "a=b"; "=x" has an
    // empty key and is not a key line.
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(t.substr(0, eq));
    if (value) *value = Trim(t.substr(eq + 1));
    return !key->empty();
}

// Cuts CP932 text to at most maxBytes without splitting a double-byte character.
std::string CutCp932(const std::string& s, std::size_t maxBytes) {
    // Walks whole characters from the start. With maxBytes 3 and two single-byte characters
    // followed by one double-byte character, i reaches 2, and the next character would end at 4,
    // so only the first two bytes are kept. A lead byte as the very last byte counts as one byte.
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = (sjis::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
    }
    return s.substr(0, i);
}

}  // namespace

int CIniFile::Load(const std::string& path) {
    // The profile is emptied first, so every failure below leaves an empty profile and later
    // getters return their defaults.
    lines_.clear();
    // Only a regular file is read: a folder or a device in its place reads as missing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    std::string text;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return -1;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return -1;
    } catch (const std::exception&) {
        return -1;
    }
    Parse(text);
    return 0;
}

void CIniFile::Parse(const std::string& cp932Text) {
    lines_.clear();
    std::size_t start = 0;
    // A UTF-8 byte-order mark left by an editor is not part of the first line.
    if (cp932Text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    std::string cur;
    // CR LF is one break, and a lone CR or LF is one break each, so "a\r\n\nb" gives "a", "" and
    // "b"; text after the last break becomes a line, and a final break adds no empty line.
    for (std::size_t i = start; i < cp932Text.size(); ++i) {
        char c = cp932Text[i];
        if (c == '\r' || c == '\n') {
            lines_.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < cp932Text.size() && cp932Text[i + 1] == '\n') ++i;
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) lines_.push_back(cur);
}

std::string CIniFile::Serialize() const {
    std::string out;
    for (const std::string& l : lines_) {
        // Every line, the last included, gets CR LF, so a file that ended without a line end gains
        // one. A byte-order mark dropped by Parse is not written back.
        out += l;
        out += "\r\n";
    }
    return out;
}

int CIniFile::Save(const std::string& path) const {
    // The target is only replaced after the full text was written and closed. On any failure the
    // temporary file is removed and the target is left as it was; fclose is checked because
    // buffered bytes are written at close.
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return -1;
    const std::string text = Serialize();
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return -1;
    }
    return 0;
}

// Headers switch inSection on and off, so every block headed by the section name is searched, not
// only the first. Lines before the first header belong to no section. The first matching key line
// wins.
int CIniFile::FindKey(const std::string& sectionCp, const std::string& keyCp) const {
    bool inSection = false;
    std::string name, key;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (SectionName(lines_[i], &name)) {
            inSection = EqualNoCase(name, sectionCp);
            continue;
        }
        if (inSection && KeyValue(lines_[i], &key, nullptr) && EqualNoCase(key, keyCp)) return static_cast<int>(i);
    }
    return -1;
}

bool CIniFile::Has(const std::string& section, const std::string& key) const {
    return FindKey(sjis::FromUtf8(section), sjis::FromUtf8(key)) >= 0;
}

std::string CIniFile::GetString(const std::string& section, const std::string& key, const std::string& def,
                                std::size_t maxBytes) const {
    // The default goes through the same conversion and cut as a found value, so maxBytes limits it
    // too; maxBytes 0 means no limit.
    int at = FindKey(sjis::FromUtf8(section), sjis::FromUtf8(key));
    std::string value;
    if (at < 0) {
        value = sjis::FromUtf8(def);
    } else {
        std::string k;
        KeyValue(lines_[static_cast<std::size_t>(at)], &k, &value);
        // A value in matching quotes loses them.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    if (maxBytes > 0) value = CutCp932(value, maxBytes);
    return sjis::ToUtf8(value);
}

int CIniFile::GetInt(const std::string& section, const std::string& key, int def) const {
    int at = FindKey(sjis::FromUtf8(section), sjis::FromUtf8(key));
    if (at < 0) return def;
    std::string k, value;
    KeyValue(lines_[static_cast<std::size_t>(at)], &k, &value);
    const char* p = value.c_str();
    char* end = nullptr;
    errno = 0;
    // strtoll skips leading blanks and stops at the first non-digit: "42px" gives 42, while "px"
    // or an empty value gives def. An overflowing number comes back as the long long limit, which
    // the checks below clamp, so "99999999999" gives INT_MAX.
    long long v = std::strtoll(p, &end, 10);
    if (end == p) return def;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

void CIniFile::SetString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string sec = sjis::FromUtf8(section), k = sjis::FromUtf8(key);
    std::string v = sjis::FromUtf8(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';  // a value stays on its own line
    // The key is written in the caller's case with no spaces, so replacing an existing line drops
    // its old spacing and quotes.
    const std::string line = k + "=" + v;
    int at = FindKey(sec, k);
    if (at >= 0) {
        lines_[static_cast<std::size_t>(at)] = line;
        return;
    }
    // Find the section; the key goes after its last non-blank line.
    std::string name;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (!SectionName(lines_[i], &name) || !EqualNoCase(name, sec)) continue;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < lines_.size(); ++j) {
            std::string other;
            if (SectionName(lines_[j], &other)) break;
            // Comment lines count as non-blank, and trailing blank lines stay before the next
            // header. For "[A]", "x=1", "", "[B]" the new key goes in at index 2, before the blank
            // line. Only the first block of the section receives it.
            if (!Trim(lines_[j]).empty()) last = j;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), line);
        return;
    }
    lines_.push_back("[" + sec + "]");
    lines_.push_back(line);
}

void CIniFile::SetInt(const std::string& section, const std::string& key, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    SetString(section, key, buf);
}

namespace ini {

int ReadInt(const std::string& path, const std::string& section, const std::string& key, int def) {
    CIniFile f;
    // The load result is ignored: a missing file gives an empty profile and so def.
    f.Load(path);
    return f.GetInt(section, key, def);
}

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def, std::size_t maxBytes) {
    CIniFile f;
    f.Load(path);
    return f.GetString(section, key, def, maxBytes);
}

int WriteString(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value) {
    CIniFile f;
    // A missing file starts as an empty profile, so Save creates a file that holds only the new
    // section and key.
    f.Load(path);
    f.SetString(section, key, value);
    return f.Save(path);
}

}  // namespace ini
