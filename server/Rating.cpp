/*
 * Maps ratings to ranks through a fixed table of ten ascending floors and computes the Elo changes
 * of one game. NextRank adds the demotion margin on top of RankForRating, and Rate measures
 * progress inside a rank.
 */
#include "server/Rating.h"

#include <cmath>

namespace matchd {

const std::vector<RankInfo>& RankTable() {
  static const std::vector<RankInfo> table = {
      {1, "見習い従者", 0},   {2, "従者", 900},     {3, "騎士", 1000},  {4, "上級騎士", 1100},
      {5, "男爵", 1200},      {6, "子爵", 1300},    {7, "伯爵", 1400},  {8, "侯爵", 1500},
      {9, "公爵", 1650},      {10, "大公", 1800},
  };
  return table;
}

const RankInfo& Rank(int id) {
  const auto& t = RankTable();
  // Ids below 1 or beyond the table clamp to the first or last rank.
  if (id < 1) return t.front();
  if (id > static_cast<int>(t.size())) return t.back();
  return t[id - 1];
}

int RankForRating(double rating) {
  int id = 1;
  for (const auto& r : RankTable()) {
    // Floors rise with id, so the last floor reached wins. For example, 1120 gives rank 4.
    if (rating >= r.floor) id = r.id;
  }
  return id;
}

int NextRank(int currentRank, double rating) {
  int byRating = RankForRating(rating);
  if (byRating >= currentRank) return byRating;
  // Lower than the floor: only a fall past the margin costs the rank.
  if (rating >= Rank(currentRank).floor - kDemotionMargin) return currentRank;
  return byRating;
}

RateValues Rate(int rankId, double rating) {
  const auto& r = Rank(rankId);
  const auto& t = RankTable();
  int64_t width = rankId < static_cast<int>(t.size()) ? Rank(rankId + 1).floor - r.floor : 200;
  int64_t exp = std::llround(rating) - r.floor;
  if (exp < 0) exp = 0;
  return {exp, width};
}

std::vector<double> RatingChanges(const std::vector<RatedPlayer>& players) {
  const size_t n = players.size();
  std::vector<double> delta(n, 0.0);
  if (n < 2) return delta;
  auto place = [](const RatedPlayer& p) { return p.place <= 0 ? 99 : p.place; };
  for (size_t i = 0; i < n; ++i) {
    double sum = 0;
    for (size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      double expected = 1.0 / (1.0 + std::pow(10.0, (players[j].rating - players[i].rating) / 400.0));
      int pi = place(players[i]), pj = place(players[j]);
      double score = pi < pj ? 1.0 : (pi == pj ? 0.5 : 0.0);
      sum += score - expected;
    }
    double k = players[i].games < 10 ? 40.0 : 24.0;
    // For example, two new players at 1000 with the first placed 1: expected 0.5, score 1, so the
    // changes are +20 and -20.
    delta[i] = k * sum / static_cast<double>(n - 1);
  }
  return delta;
}

}  // namespace matchd
