// UTF-8 <-> CP932 conversion on glibc iconv. Every conversion walks its input
// itself around the places iconv refuses, so bad bytes and characters that
// CP932 cannot hold become one replacement each and never stop the text.
#include "util/Sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace sjis {
namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    // If iconv_open fails, the descriptor is (iconv_t)-1, which ok() detects; callers then fall
    // back to ASCII-only conversion.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }
    // Calling iconv with null input returns the descriptor to its initial state. This is done
    // before each conversion and after each refused character.
    void reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

// thread_local gives each thread its own descriptor, because an iconv descriptor carries
// conversion state between calls.
const Converter& ToCp932() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

const Converter& ToUtf8Conv() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// Length of the well-formed UTF-8 sequence at s[0..n), or 0 when the bytes
// there are not one (overlong forms, surrogates and values above U+10FFFF are
// refused as iconv refuses them).
std::size_t Utf8SeqLength(const unsigned char* s, std::size_t n) {
    // A second byte of at least A0 after E0, or 90 after F0, rules out overlong forms. ED caps it
    // at 9F to exclude surrogates, and F4 caps it at 8F. C0, C1 and F5 up are never leads. For
    // example, E2 82 AC gives 3, while E0 80 80 gives 0.
    if (n == 0) return 0;
    unsigned char b = s[0];
    if (b < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of input is not well-formed.
    if (n < len) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    return len;
}

// Converts a run of well-formed UTF-8 to CP932, appending to out. A character
// that CP932 cannot hold becomes "?".
void ConvertValidRun(const char* p, std::size_t n, std::string* out) {
    const Converter& conv = ToCp932();
    if (!conv.ok()) {
        // No converter: keep ASCII, mark everything else.
        for (std::size_t i = 0; i < n;) {
            std::size_t len = Utf8SeqLength(reinterpret_cast<const unsigned char*>(p + i), n - i);
            // Advancing by at least one byte keeps the loop moving on any input.
            if (len == 0) len = 1;
            out->push_back(len == 1 ? p[i] : '?');
            i += len;
        }
        return;
    }
    conv.reset();
    char buf[1024];
    char* in = const_cast<char*>(p);
    std::size_t inLeft = n;
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof(buf);
        // iconv advances in, inLeft, o and oLeft past what it converted, so the partial output is
        // appended before the result is checked.
        std::size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
        out->append(buf, static_cast<std::size_t>(o - buf));
        if (r != static_cast<std::size_t>(-1)) continue;
        // E2BIG only means buf is full; the next pass empties it and continues.
        if (errno == E2BIG) continue;
        // EILSEQ (no CP932 form) or EINVAL: skip one whole character.
        std::size_t len = Utf8SeqLength(reinterpret_cast<unsigned char*>(in), inLeft);
        if (len == 0) len = 1;
        out->push_back('?');
        in += len;
        inLeft -= len;
        conv.reset();
    }
}

// A lead byte in the last position counts as one byte.
std::size_t Cp932CharLength(const std::string& s, std::size_t i) {
    if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) return 2;
    return 1;
}

}  // namespace

std::string FromUtf8(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t runStart = 0, i = 0;
    // Collects runs of well-formed UTF-8 and hands each run to iconv in one go, while each
    // ill-formed byte becomes its own '?'. For example, 'ab', a stray continuation byte, then 'c'
    // converts 'ab', appends '?', then converts 'c'.
    while (i < n) {
        std::size_t len = Utf8SeqLength(s + i, n - i);
        if (len > 0) {
            i += len;
            continue;
        }
        // A byte that is not UTF-8: flush the good run, then one "?".
        if (i > runStart) ConvertValidRun(utf8.data() + runStart, i - runStart, &out);
        out.push_back('?');
        ++i;
        runStart = i;
    }
    if (n > runStart) ConvertValidRun(utf8.data() + runStart, n - runStart, &out);
    return out;
}

std::string ToUtf8(const std::string& cp932) {
    static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(cp932.size() * 3 / 2 + 4);
    const Converter& conv = ToUtf8Conv();
    if (!conv.ok()) {
        // Without a converter, ASCII passes and every other byte becomes U+FFFD, so one two-byte
        // character gives two replacements.
        for (unsigned char c : cp932) {
            if (c < 0x80) out.push_back(static_cast<char>(c));
            else out.append(kReplacement);
        }
        return out;
    }
    conv.reset();
    char buf[2048];
    char* in = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof(buf);
        std::size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // A byte pair without a character (lead and trail byte are skipped
        // together) or a stray byte: one replacement character.
        auto b0 = static_cast<unsigned char>(in[0]);
        std::size_t skip = 1;
        // The pair is skipped together only when the second byte is in the trail range 40-7E or
        // 80-FC. Otherwise only the lead byte is replaced and the next byte is tried again.
        if (IsLeadByte(b0) && inLeft >= 2) {
            auto b1 = static_cast<unsigned char>(in[1]);
            if ((b1 >= 0x40 && b1 <= 0x7E) || (b1 >= 0x80 && b1 <= 0xFC)) skip = 2;
        }
        out.append(kReplacement);
        in += skip;
        inLeft -= skip;
        conv.reset();
    }
    return out;
}

// Measures CP932 length by converting, so each unmappable character counts as one byte.
std::size_t ByteLength(const std::string& utf8) { return FromUtf8(utf8).size(); }

// Keeps whole UTF-8 characters while their CP932 size still fits maxBytes, converting each
// multi-byte character alone to learn its size. For example, with maxBytes 3, 'aあい' keeps 'aあ'
// (1+2 bytes), since adding 'い' would make 5.
std::string CutToBytes(const std::string& utf8, std::size_t maxBytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t used = 0, i = 0;
    while (i < n) {
        std::size_t len = Utf8SeqLength(s + i, n - i);
        std::size_t bytes;
        if (len == 0) {
            len = 1;
            bytes = 1;  // becomes "?"
        } else if (len == 1) {
            bytes = 1;
        } else {
            bytes = FromUtf8(utf8.substr(i, len)).size();
        }
        if (used + bytes > maxBytes) break;
        used += bytes;
        i += len;
    }
    return utf8.substr(0, i);
}

// Zeroes the whole field first, so the copied bytes are always followed by NUL. At most size-1
// bytes are copied, a two-byte character that does not fit is dropped whole, and an embedded NUL
// ends the copy. For example, size 4 with 'aあい' copies 'aあ'.
void ToField(const std::string& utf8, char* field, std::size_t size) {
    if (field == nullptr || size == 0) return;
    std::memset(field, 0, size);
    std::string cp = FromUtf8(utf8);
    std::size_t i = 0;
    while (i < cp.size()) {
        std::size_t len = Cp932CharLength(cp, i);
        if (cp[i] == '\0' || i + len > size - 1) break;
        i += len;
    }
    std::memcpy(field, cp.data(), i);
}

std::string FromField(const char* field, std::size_t size) {
    if (field == nullptr) return {};
    // Reads up to the first NUL or size bytes, whichever comes first, so a field filled without a
    // terminator still converts.
    return ToUtf8(std::string(field, strnlen(field, size)));
}

// Copies at most seven characters, each two-byte character counting as one, so up to 14 bytes. It
// returns the byte count and writes no terminator. A lead byte followed by NUL ends the copy.
std::size_t CopyName7(char* dst, const char* src) {
    if (dst == nullptr || src == nullptr) return 0;
    std::size_t i = 0;
    for (int chars = 0; chars < 7 && src[i] != '\0'; ++chars) {
        if (IsLeadByte(static_cast<unsigned char>(src[i]))) {
            if (src[i + 1] == '\0') break;  // a lead byte without its trail byte
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            i += 2;
        } else {
            dst[i] = src[i];
            ++i;
        }
    }
    return i;
}

std::string CutToChars(const std::string& utf8, std::size_t maxChars) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    // Counts characters, not bytes; a byte that is not well-formed UTF-8 counts as one character.
    for (std::size_t chars = 0; chars < maxChars && i < n; ++chars) {
        std::size_t len = Utf8SeqLength(s + i, n - i);
        i += len == 0 ? 1 : len;
    }
    return utf8.substr(0, i);
}

// True only if the text has at least one multi-byte sequence, every lead byte is in a lead range,
// and each lead has enough continuation bytes. Plain ASCII gives false.
bool LooksLikeUtf8(const std::string& text) {
    bool wide = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int more = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) more = 1;
        else if (b >= 0xE0 && b <= 0xEF) more = 2;
        else if (b >= 0xF0 && b <= 0xF4) more = 3;
        else return false;
        for (int k = 1; k <= more; ++k) {
            if (i + k >= text.size()) return false;
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
        }
        wide = true;
        i += static_cast<std::size_t>(more) + 1;
    }
    return wide;
}

// Returns 0 when the first line does not look like UTF-8 (plain ASCII included) and 1 when it does
// and the path starts with '/'. Otherwise it sets *error and returns -1.
int DataFileEncoding(const std::string& path, const std::string& firstLine, std::string* error) {
    if (!LooksLikeUtf8(firstLine)) return 0;
    if (!path.empty() && path[0] == '/') return 1;
    if (error) *error = "bad cast: " + path + " line 1: the file is UTF-8 text; data files are Shift-JIS (CP932)";
    return -1;
}

}  // namespace sjis
