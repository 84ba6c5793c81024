// The service's pure parts: reply format, input checks, ratings, grouping.
#include "server/BodyFormat.h"
#include "server/Input.h"
#include "server/Matchmaker.h"
#include "server/Rating.h"
#ifdef MATCHD_WITH_POSTGRES
#include "server/PgStorage.h"
#endif

#include <gtest/gtest.h>

#include <numeric>

using namespace matchd;

TEST(MatchdBodyFormat, RoundTripsAwkwardValuesAndSeparatesRecords) {
  std::vector<Record> in = {{{"name", "a=b\nc%d &e"}, {"title", "無名の従者"}, {"empty", ""}},
                            {{"users_ranks", "1,3,20,100"}}};
  // Each value is percent-escaped byte by byte ('=' as %3D, newline as %0A, '%' as %25, space as
  // %20, '&' as %26, and every byte of non-ASCII text), commas stay literal, an empty value leaves
  // "empty=", and a blank line ends each record.
  std::string body = FormatRecords(in);
  EXPECT_EQ(body, "name=a%3Db%0Ac%25d%20%26e\ntitle=%E7%84%A1%E5%90%8D%E3%81%AE%E5%BE%93%E8%80%85\nempty=\n\n"
                  "users_ranks=1,3,20,100\n");
  std::vector<Record> out;
  ASSERT_TRUE(ParseRecords(body, out));
  EXPECT_EQ(out, in);
  // Rejected inputs: an escape with a non-hex digit, an escape cut short, and a line with no '='.
  EXPECT_FALSE(ParseRecords("k=%G1\n", out));
  EXPECT_FALSE(ParseRecords("k=%4\n", out));
  EXPECT_FALSE(ParseRecords("novalue\n", out));
}

TEST(MatchdInput, ChecksUtf8AndIntegers) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {{"abc", true},          {"モプシー", true},       {"\xF0\x9F\x98\x80", true},
               {"\xC3", false},        {"\xC0\xAF", false},      {"\xE0\x80\xAF", false},
               {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xFF", false}};
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.text), c.valid) << c.text;
  int64_t v;
  // Rejects empty input, a bare sign, a fraction, surrounding spaces, hex, an explicit plus, and a
  // 19-digit value past the int64 maximum.
  for (const char* bad : {"", "-", "1.5", " 1", "1 ", "0x10", "+1", "9999999999999999999"})
    EXPECT_FALSE(ParseInteger(bad, v)) << bad;
  ASSERT_TRUE(ParseInteger("-42", v));
  EXPECT_EQ(v, -42);
}

TEST(MatchdRating, WinnersGainWhatLosersLose) {
  // Each entry's last value is the finishing place, with 0 for a player who left, so the expected
  // order is place 1, 2, 3, then the leaver.
  auto d = RatingChanges({{1000, 20, 2}, {1000, 20, 1}, {1000, 20, 3}, {1000, 20, 0}});
  EXPECT_GT(d[1], d[0]);
  EXPECT_GT(d[0], d[2]);
  EXPECT_GT(d[2], d[3]) << "a player who left counts as last";
  // Changes sum to zero, so rating points are only moved between players.
  EXPECT_NEAR(std::accumulate(d.begin(), d.end(), 0.0), 0.0, 1e-9);
  // Beating a much stronger player is worth more than beating an equal one.
  EXPECT_GT(RatingChanges({{1000, 20, 1}, {1400, 20, 2}})[0], RatingChanges({{1000, 20, 1}, {1000, 20, 2}})[0]);
  // New players move faster.
  EXPECT_GT(RatingChanges({{1000, 0, 1}, {1000, 20, 2}})[0], RatingChanges({{1000, 20, 1}, {1000, 0, 2}})[0]);
}

TEST(MatchdRating, RanksFollowTheRatingWithADemotionMargin) {
  EXPECT_EQ(RankForRating(kStartRating), 3);
  // A negative rating still yields rank 1.
  EXPECT_EQ(RankForRating(-50), 1);
  EXPECT_EQ(NextRank(3, 1100), 4);
  EXPECT_EQ(NextRank(3, 1260), 5) << "several ranks at once";
  EXPECT_EQ(NextRank(4, 1100 - kDemotionMargin), 4);
  // Demotion from rank 4 happens only below 1100 minus the margin, one point lower than the case
  // above.
  EXPECT_EQ(NextRank(4, 1100 - kDemotionMargin - 1), 3);
  RateValues r = Rate(4, 1150);
  // Being 50 points above 1100 on a 100-point scale gives exp 50 of nextExp 100.
  EXPECT_EQ(r.exp, 50);
  EXPECT_EQ(r.nextExp, 100);
  EXPECT_EQ(Rate(4, 1080).exp, 0) << "inside the margin the rate shows empty";
  EXPECT_GT(Rate(static_cast<int>(RankTable().size()), 5000).nextExp, 0);
  // size() counts bytes, so multi-byte names must fit 15 bytes.
  for (const auto& rank : RankTable()) EXPECT_LE(std::string(rank.name).size(), 15u) << rank.name;
}

TEST(MatchdMatchmaker, GroupsByRankReachabilityAndAvoidance) {
  const MatchRules rules{20000, 1, 10000};
  const int64_t now = 100000;
  // user, rank, can host, force host, avoid, enqueued
  std::vector<Waiting> w = {{1, 3, true, false, 0, now - 100},  {2, 3, true, true, 0, now - 50},
                            {3, 6, true, false, 0, now - 200},  {4, 4, false, false, 0, now - 10},
                            {5, 3, true, false, 0, now - 5}};
  // Index 0 seeds the search; members are indices into w, with the host first.
  auto g = FormGroup(w, 0, now, rules);
  ASSERT_TRUE(g);
  // Rank 6 is too far; the one who asked to host hosts.
  EXPECT_EQ(g->members, (std::vector<size_t>{1, 0, 3, 4}));
  // Three are not enough before the fill wait, enough after it.
  std::vector<Waiting> three(w.begin(), w.begin() + 2);
  // three holds users 1, 2 and 4.
  three.push_back(w[3]);
  EXPECT_FALSE(FormGroup(three, 0, now, rules));
  EXPECT_TRUE(FormGroup(three, 0, now + 20000, rules));
  // Nobody who can be reached: no match.
  std::vector<Waiting> guests = {{1, 3, false, false, 0, 0}, {2, 3, false, true, 0, 0}};
  // Asking to host is not enough without being able to host.
  EXPECT_FALSE(FormGroup(guests, 0, now, rules));
  // Avoidance works both ways.
  std::vector<Waiting> avoid = {{1, 3, true, false, 2, 0}, {2, 3, true, false, 0, 0}};
  // Only user 1 lists the avoidance, yet seeding from user 2 also fails.
  EXPECT_FALSE(FormGroup(avoid, 1, now, rules));
  // The rank spread grows with waiting: rank 6 meets rank 3 after 20 s.
  std::vector<Waiting> far = {{1, 3, true, false, 0, now - 5000}, {3, 6, true, false, 0, now - 30000}};
  // The rank-6 player has waited 30000 ms, enough to bridge the gap of three ranks.
  EXPECT_TRUE(FormGroup(far, 0, now, rules));
  // With both players waiting only 5000 ms, the same gap is out of reach.
  far[1].enqueuedMs = now - 5000;
  EXPECT_FALSE(FormGroup(far, 0, now, rules));
}

#ifdef MATCHD_WITH_POSTGRES
TEST(MatchdPostgres, NumbersPlaceholdersOutsideQuotes) {
  // A '?' inside quotes is left as is, and numbering skips it, so d gets $2.
  EXPECT_EQ(NumberPlaceholders("SELECT a FROM t WHERE b = ? AND c = '?' AND d = ?"),
            "SELECT a FROM t WHERE b = $1 AND c = '?' AND d = $2");
}
#endif
