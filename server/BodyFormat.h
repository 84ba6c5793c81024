// The reply body of the service.
//
//   key=value\n         one pair per line
//   \n                  a blank line between records (rooms of the room list)
//
// Keys are plain ASCII words. Values are UTF-8, percent-encoded: every byte
// other than A-Z a-z 0-9 and - . _ ~ , : is written as %XX (upper-case hex),
// so a value never holds a line break, "=" or "%" of its own. Numbers are
// decimal. A reply without records has an empty body.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace matchd {

using Record = std::vector<std::pair<std::string, std::string>>;

std::string PercentEncode(const std::string& s);
// Returns false for a malformed escape.
bool PercentDecode(const std::string& s, std::string& out);

std::string FormatRecords(const std::vector<Record>& records);
std::string FormatRecord(const Record& record);
// The inverse of FormatRecords; a malformed line ends with false.
bool ParseRecords(const std::string& body, std::vector<Record>& records);

// The value of key in record, or "" when absent.
std::string Lookup(const Record& record, const std::string& key);

}  // namespace matchd
