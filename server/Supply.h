// The supply sets a match is played with: number, name and the ten market
// card ids, read from a comma-separated UTF-8 table (two header lines).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace matchd {

struct SupplySet {
  int id = 0;
  std::string name;
  std::array<int, 10> cards{};
};

// Lines with too few fields or bad numbers are passed over.
std::vector<SupplySet> ParseSupplyTable(const std::string& text);
// The sets built into the service.
const std::string& BuiltinSupplyTable();

}  // namespace matchd
