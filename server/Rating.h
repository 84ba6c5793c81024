// Player ratings for games of two to four, and the ranks shown to players.
//
// The rating is a pairwise Elo over the final places: every pair of rated
// players in a game counts as one match (the better place wins, equal places
// draw), and each player's change is the sum over its opponents divided by
// (opponents), times K (40 for the first 10 games, then 24). A player whose
// place is 0 (replaced by a computer player after leaving) counts as last.
// New players start at 1000.
//
// The rank follows the rating through the table below. A rank is gained as
// soon as the rating reaches the next floor, and lost only when the rating
// falls 30 below the floor of the current rank (each loss counts one
// demotion). The rate shown to a player is exp / next_exp: the rating above
// the rank's floor over the width of the rank (the top rank counts 200).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace matchd {

struct RankInfo {
  int id;
  const char* name;
  int floor;  // lowest rating of the rank
};

const std::vector<RankInfo>& RankTable();
constexpr double kStartRating = 1000.0;
constexpr int kDemotionMargin = 30;

// The rank of a rating for a player who holds no rank yet.
int RankForRating(double rating);
// The rank after a rating change, with the demotion margin.
int NextRank(int currentRank, double rating);
const RankInfo& Rank(int id);

struct RateValues {
  int64_t exp;
  int64_t nextExp;
};
RateValues Rate(int rankId, double rating);

struct RatedPlayer {
  double rating;
  int games;   // games rated before this one
  int place;   // 1..4; 0 = left the game
};
// The rating changes of one game, one per player.
std::vector<double> RatingChanges(const std::vector<RatedPlayer>& players);

}  // namespace matchd
