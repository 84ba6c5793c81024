/*
 * Parses the supply table line by line into SupplySet values, keeping only rows with a positive
 * integer id, a name and ten card ids from 1 to 60.
 */
#include "server/Supply.h"

#include "server/Input.h"

#include <sstream>

namespace matchd {

std::vector<SupplySet> ParseSupplyTable(const std::string& text) {
  std::vector<SupplySet> sets;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    std::istringstream fs(line);
    while (std::getline(fs, field, ',')) fields.push_back(field);
    // Lines with fewer than 12 fields or a non-positive first field are skipped, as are header
    // lines that fail these checks; fields past the twelfth are ignored.
    if (fields.size() < 12) continue;
    SupplySet s;
    int64_t v;
    if (!ParseInteger(fields[0], v) || v < 1) continue;
    s.id = static_cast<int>(v);
    s.name = fields[1];
    bool ok = true;
    for (int k = 0; k < 10; ++k) {
      if (!ParseInteger(fields[2 + k], v) || v < 1 || v > 60) ok = false;
      s.cards[k] = static_cast<int>(v);
    }
    if (ok) sets.push_back(std::move(s));
  }
  return sets;
}

}  // namespace matchd
