/*
 * Checks request parameters as they are read. The constructor copies a multimap of parameters into
 * a map and refuses repeated keys. Each accessor looks a key up and throws BadRequest when the
 * value is missing, malformed or out of range. ValidUtf8 and ParseInteger are the byte-level
 * checks the accessors share, and raw is the one accessor that never throws.
 */
#include "server/Input.h"

namespace matchd {

bool ValidUtf8(const std::string& s) {
  size_t k = 0;
  const size_t n = s.size();
  while (k < n) {
    unsigned char c = s[k];
    if (c < 0x80) {
      ++k;
      continue;
    }
    int len;
    uint32_t cp;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode code points below 0x80,
    // which would be overlong.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (k + len > n) return false;
    for (int j = 1; j < len; ++j) {
      unsigned char d = s[k + j];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Two-byte forms need no lower bound here, since their lead bytes start at 0xC2. For example,
    // E0 80 80 decodes to 0 and is refused as overlong.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    k += len;
  }
  return true;
}

bool ParseInteger(const std::string& s, int64_t& out) {
  size_t k = 0;
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    k = 1;
  }
  // At most 18 digits are taken, so v stays below 10^18 and cannot overflow int64. An empty string
  // or a lone '-' fails here, and a '+' or a space fails at the digit check.
  if (k == s.size() || s.size() - k > 18) return false;
  int64_t v = 0;
  for (; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
  }
  out = negative ? -v : v;
  return true;
}

Input::Input(const std::multimap<std::string, std::string>& params) {
  for (const auto& [key, value] : params) {
    // emplace keeps the first value and reports false on a repeated key.
    if (!values_.emplace(key, value).second) throw BadRequest("parameter given twice: " + key);
  }
}

std::string Input::raw(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

std::string Input::text(const std::string& key, size_t minBytes, size_t maxBytes) const {
  auto it = values_.find(key);
  if (it == values_.end()) throw BadRequest("missing " + key);
  const std::string& v = it->second;
  if (v.size() < minBytes || v.size() > maxBytes) throw BadRequest(key + " has a bad length");
  if (!ValidUtf8(v)) throw BadRequest(key + " is not UTF-8");
  for (unsigned char c : v) {
    if (c < 0x20 || c == 0x7F) throw BadRequest(key + " holds a control character");
  }
  return v;
}

int64_t Input::integer(const std::string& key, int64_t lo, int64_t hi) const {
  auto v = optionalInteger(key, lo, hi);
  if (!v) throw BadRequest("missing " + key);
  return *v;
}

std::optional<int64_t> Input::optionalInteger(const std::string& key, int64_t lo, int64_t hi) const {
  auto it = values_.find(key);
  // An absent key gives nullopt, but a present value that is not an integer or lies outside [lo,
  // hi] still throws.
  if (it == values_.end()) return std::nullopt;
  int64_t v;
  if (!ParseInteger(it->second, v)) throw BadRequest(key + " is not an integer");
  if (v < lo || v > hi) throw BadRequest(key + " is out of range");
  return v;
}

}  // namespace matchd
