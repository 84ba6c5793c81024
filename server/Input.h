// The parameters of one request, checked as they are read. A missing,
// malformed or out-of-range parameter throws BadRequest (answered 400).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace matchd {

struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// True when s is well-formed UTF-8 (no overlong forms, no surrogates).
bool ValidUtf8(const std::string& s);

class Input {
public:
  // Several values for one key are refused at once.
  explicit Input(const std::multimap<std::string, std::string>& params);

  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // UTF-8 text of minBytes..maxBytes bytes without control characters.
  std::string text(const std::string& key, size_t minBytes, size_t maxBytes) const;
  // A decimal integer (optional leading "-") within [lo, hi].
  int64_t integer(const std::string& key, int64_t lo, int64_t hi) const;
  std::optional<int64_t> optionalInteger(const std::string& key, int64_t lo, int64_t hi) const;
  // The raw value, or "" when absent (for the access token).
  std::string raw(const std::string& key) const;
  const std::map<std::string, std::string>& all() const { return values_; }

private:
  std::map<std::string, std::string> values_;
};

bool ParseInteger(const std::string& s, int64_t& out);

}  // namespace matchd
