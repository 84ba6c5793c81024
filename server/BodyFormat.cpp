/*
 * Encodes and decodes the reply body described in BodyFormat.h. FormatRecords joins records, each
 * made by FormatRecord from PercentEncode'd values; ParseRecords splits a body on line breaks and
 * undoes this with PercentDecode. Lookup reads a single key from one parsed record.
 */
#include "server/BodyFormat.h"

namespace matchd {

namespace {

// The characters written unescaped; every other byte, including = % and line breaks, becomes %XX.
bool Plain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == ',' || c == ':';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PercentEncode(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (Plain(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble, then the low nibble: a space (0x20) becomes %20.
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// Both upper- and lower-case hex are accepted; bytes other than % are copied unchanged.
bool PercentDecode(const std::string& s, std::string& out) {
  out.clear();
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k] != '%') {
      out += s[k];
      continue;
    }
    // Needs two characters after the %, so a body ending in "%4" fails.
    if (k + 2 >= s.size()) return false;
    int hi = HexValue(s[k + 1]), lo = HexValue(s[k + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    k += 2;
  }
  return true;
}

std::string FormatRecord(const Record& record) {
  std::string out;
  for (const auto& [key, value] : record) {
    out += key;
    out += '=';
    out += PercentEncode(value);
    out += '\n';
  }
  return out;
}

std::string FormatRecords(const std::vector<Record>& records) {
  std::string out;
  for (size_t k = 0; k < records.size(); ++k) {
    // FormatRecord ends every pair with a line break, so this extra break leaves the blank line
    // that separates records. A record with no pairs produces no text and is lost when the body is
    // parsed back.
    if (k > 0) out += '\n';
    out += FormatRecord(records[k]);
  }
  return out;
}

// On false, records may already hold the records parsed before the bad line.
bool ParseRecords(const std::string& body, std::vector<Record>& records) {
  records.clear();
  Record current;
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find('\n', pos);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(pos, end - pos);
    pos = end + 1;
    // Runs of blank lines close at most one record, so no empty records are produced.
    if (line.empty()) {
      if (!current.empty()) records.push_back(std::move(current));
      current.clear();
      continue;
    }
    size_t eq = line.find('=');
    // The key ends at the first =, so a key can never contain one; an empty key is rejected.
    if (eq == std::string::npos || eq == 0) return false;
    std::string value;
    if (!PercentDecode(line.substr(eq + 1), value)) return false;
    current.emplace_back(line.substr(0, eq), std::move(value));
  }
  if (!current.empty()) records.push_back(std::move(current));
  return true;
}

// The first matching pair wins when a key repeats.
std::string Lookup(const Record& record, const std::string& key) {
  for (const auto& [k, v] : record) {
    if (k == key) return v;
  }
  return {};
}

}  // namespace matchd
