/*
 * Builds one match around a chosen waiting player. Candidates are tried oldest first, and one
 * joins only if MayMeet holds against every member already picked, up to four. The group is
 * refused when it has fewer than two members, when it has fewer than four and none has waited
 * fillWaitMs, or when no member can host. Otherwise the host is moved to the front.
 */
#include "server/Matchmaker.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace matchd {

namespace {

bool MayMeet(const Waiting& a, const Waiting& b, int64_t nowMs, const MatchRules& r) {
  if (a.userId == b.userId) return false;
  if (a.avoidUser == b.userId || b.avoidUser == a.userId) return false;
  int64_t waited = nowMs - std::min(a.enqueuedMs, b.enqueuedMs);
  // The spread widens by one for each whole rankSpreadGrowMs waited by the older of the two. For
  // example, spread 1, a step of 10000 ms and 25000 ms waited give 3.
  int64_t spread = r.rankSpread + (waited > 0 ? waited / r.rankSpreadGrowMs : 0);
  return std::llabs(static_cast<long long>(a.rankId - b.rankId)) <= spread;
}

}  // namespace

std::optional<Group> FormGroup(const std::vector<Waiting>& waiting, size_t around, int64_t nowMs,
                               const MatchRules& rules) {
  std::vector<size_t> order(waiting.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return waiting[a].enqueuedMs < waiting[b].enqueuedMs; });
  // The player the group forms around always stays in it, even when others waited longer.
  std::vector<size_t> members{around};
  for (size_t k : order) {
    if (members.size() == 4) break;
    if (k == around) continue;
    bool fits = std::all_of(members.begin(), members.end(),
                            [&](size_t m) { return MayMeet(waiting[m], waiting[k], nowMs, rules); });
    if (fits) members.push_back(k);
  }
  if (members.size() < 2) return std::nullopt;
  int64_t oldest = nowMs;
  for (size_t m : members) oldest = std::min(oldest, waiting[m].enqueuedMs);
  if (members.size() < 4 && nowMs - oldest < rules.fillWaitMs) return std::nullopt;
  // The host: a reachable player, one who asked to host first, then the longest waiting.
  auto better = [&](size_t a, size_t b) {
    const Waiting &x = waiting[a], &y = waiting[b];
    if (x.forceHost != y.forceHost) return x.forceHost;
    return x.enqueuedMs < y.enqueuedMs;
  };
  std::optional<size_t> host;
  for (size_t m : members) {
    if (waiting[m].canHost && (!host || better(m, *host))) host = m;
  }
  if (!host) return std::nullopt;
  // stable_partition moves only the host to the front and keeps the others in the order they
  // joined.
  std::stable_partition(members.begin(), members.end(), [&](size_t m) { return m == *host; });
  return Group{members};
}

}  // namespace matchd
