#pragma once
// The comma-separated data files (card master, supply sets, computer-player
// profiles, tutorial pages): splitting a line and reading integer fields.
#include <string>
#include <vector>

namespace csv {

// Splits at every comma; no quoting, empty fields are kept. A comma is never
// the second byte of a Shift-JIS character, so raw bytes split safely.
void SplitFields(const std::string& line, std::vector<std::string>* out);

// The whole field is a plain decimal integer (optional sign, digits, nothing
// else) within [lo, hi]; anything else is a failed conversion.
bool StrictInt(const std::string& s, long long lo, long long hi, int* out);
bool StrictInt(const std::string& s, int* out);   // within 32 bits

// A Shift-JIS field as it appears in a report: UTF-8, cut to 24 characters.
std::string Shown(const std::string& field);

}  // namespace csv
