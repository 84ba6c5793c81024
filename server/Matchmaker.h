// Grouping waiting players into matches of two to four.
//
// Two waiting players may meet when their ranks differ by at most the spread,
// which grows by one for each rankSpreadGrowMs the longer waiting of them has
// waited, and neither asked to avoid the other (the host of a match it could
// not join). A group forms around one player from the others in the order
// they came; it starts at once with four, or with two or three once one of
// them has waited fillWaitMs. Its host is a player whose port the service
// reached: one who asked to host first, else the one waiting longest. A
// group without such a player does not start.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace matchd {

struct Waiting {
  int64_t userId;
  int rankId;
  bool canHost;
  bool forceHost;
  int64_t avoidUser;  // 0 = none
  int64_t enqueuedMs;
};

struct MatchRules {
  int64_t fillWaitMs;
  int rankSpread;
  int64_t rankSpreadGrowMs;
};

struct Group {
  std::vector<size_t> members;  // indices into the waiting list, host first
};

std::optional<Group> FormGroup(const std::vector<Waiting>& waiting, size_t around, int64_t nowMs,
                               const MatchRules& rules);

}  // namespace matchd
