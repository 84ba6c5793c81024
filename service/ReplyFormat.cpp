/*
 * Converts between the service's request and reply texts and C++ values. Requests are built by
 * CParams, which runs every key and value through PercentEncode. Replies go through ParseReply,
 * which splits the body into lines, checks each key with GoodKey and decodes each value with
 * PercentDecode. Numeric values are read afterwards with ToInt or IntOf. No state is shared: every
 * function works only on its arguments.
 */
#include "service/ReplyFormat.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace svc {

namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A key must be 1 to 64 bytes of printable ASCII. Space, control bytes and every byte from 0x7F
// up, including UTF-8 bytes, are refused.
bool GoodKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (unsigned char c : key)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Each byte outside the unreserved set becomes three characters. A space (0x20) gives '%',
    // kHex[2] and kHex[0], that is "%20".
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool PercentDecode(std::string_view text, std::string* out) {
    out->clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '%') {
            *out += text[k];
            continue;
        }
        // Both hex digits must be present. "%4" at the end has k + 2 equal to the size and fails,
        // while "%41" of three bytes at k 0 passes.
        if (k + 2 >= text.size()) return false;
        const int hi = HexDigit(text[k + 1]), lo = HexDigit(text[k + 2]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        k += 2;
    }
    return true;
}

bool ParseReply(std::string_view body, std::vector<ReplyMap>* records, std::string* error) {
    records->clear();
    auto fail = [&](const std::string& why) {
        records->clear();
        if (error) *error = why;
        return false;
    };
    if (body.size() > kMaxReplyBytes) return fail("the reply is too long");
    ReplyMap current;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(pos, end - pos);
        pos = end + 1;
        // A CRLF line ending is accepted by dropping the trailing carriage return.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A blank line closes the current record, and consecutive blank lines add no empty
        // records.
        if (line.empty()) {
            if (!current.empty()) records->push_back(std::move(current));
            current.clear();
            if (records->size() > kMaxReplyRecords) return fail("the reply holds too many records");
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("a reply line without \"=\"");
        const std::string_view key = line.substr(0, eq);
        if (!GoodKey(key)) return fail("a reply line with a bad key");
        std::string value;
        if (!PercentDecode(line.substr(eq + 1), &value)) return fail("a malformed escape in the reply");
        // A key repeated within one record keeps its last value.
        current[std::string(key)] = std::move(value);
    }
    // The last record needs no trailing blank line to be kept.
    if (!current.empty()) records->push_back(std::move(current));
    if (records->size() > kMaxReplyRecords) return fail("the reply holds too many records");
    return true;
}

bool ToInt(const std::string& text, int* out) {
    // The minus sign is skipped for the digit check. A lone "-" or eleven digits fail before any
    // conversion, so strtoll sees at most ten digits and cannot overflow long long.
    std::size_t k = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const std::size_t digits = text.size() - k;
    if (digits == 0 || digits > 10) return false;
    for (std::size_t i = k; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Ten digits can still exceed int: "4294967295" is refused here.
    if (v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool IntOf(const ReplyMap& reply, const char* key, int* out) {
    const auto it = reply.find(key);
    return it != reply.end() && ToInt(it->second, out);
}

CParams& CParams::Add(std::string_view key, std::string_view value) {
    // The separator goes only between pairs, so the text never starts with "&".
    if (!text_.empty()) text_ += '&';
    text_ += PercentEncode(key);
    text_ += '=';
    text_ += PercentEncode(value);
    return *this;
}

CParams& CParams::Add(std::string_view key, long long value) { return Add(key, std::to_string(value)); }

}  // namespace svc
