// The service's HTTP API against a running vellmora-matchd.
#include "MatchdHarness.h"
#include "server/Results.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <array>
#include <sstream>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

using namespace matchd_test;
using matchd::Lookup;

namespace {

// Sent as crc in every match request. BadParametersAre400 shows that another value is answered
// with 400.
constexpr const char* kCrc = "10473";

// account and password are as registered, token comes from the login that follows registration,
// and id comes from /users/add.
struct User {
  std::string account, password, token;
  int64_t id = 0;
};

class MatchdApi : public ::testing::Test {
protected:
  void SetUp() override { start(); }

  void start(const std::vector<std::string>& settings = {}) {
    // The old process is stopped before a new one starts on the same database with other settings.
    svc.reset();
    svc = std::make_unique<Service>(db.url(), settings);
  }

  User registerUser(const std::string& account, const std::string& name = "Mopsy") {
    // The password is built from the account's first eight characters, so an account beginning
    // "a@exampl" gets "pwa@examplx1": 12 characters, within the length limits tested below.
    User u{account, "pw" + account.substr(0, 8) + "x1", ""};
    Reply add = svc->call("/users/add", {{"name", name}, {"account", u.account}, {"password", u.password}});
    EXPECT_EQ(add.status, 200) << add.body;
    // std::stoll throws on an empty user_id, which ends the test after the failed EXPECT above has
    // been reported.
    u.id = std::stoll(add["user_id"]);
    Reply in = svc->call("/auth/login", {{"account", u.account}, {"password", u.password}});
    EXPECT_EQ(in.status, 200) << in.body;
    u.token = in["access_token"];
    return u;
  }

  Reply match(const Service& s, const User& u, int port, Fields extra = {}) {
    Fields f = {{"access_token", u.token}, {"host_port", std::to_string(port)}, {"client", "0"},
                {"match_limit", "0"},      {"crc", kCrc},                       {"force_host", "0"}};
    // An extra field replaces the default of the same name; any other is appended. So
    // {"client","1"} overrides "0", while ng_match_id is added.
    for (auto& [k, v] : extra) {
      bool replaced = false;
      for (auto& [fk, fv] : f) {
        if (fk == k) fv = v, replaced = true;
      }
      if (!replaced) f.emplace_back(k, v);
    }
    return s.call("/matchings/match", f);
  }

  // Runs matchmaking for all users at once, each through the given service.
  std::vector<Reply> matchAll(const std::vector<User>& users, const std::vector<const Service*>& via,
                              const std::vector<Fields>& extra = {}) {
    std::vector<std::future<Reply>> futures;
    for (size_t k = 0; k < users.size(); ++k) {
      // Users are dealt round-robin: with two services, even indices go through the first and odd
      // ones through the second.
      const Service* s = via[k % via.size()];
      Fields e = k < extra.size() ? extra[k] : Fields{};
      // std::launch::async gives each request its own thread, so all of them are waiting in the
      // matchmaker together. [=] copies s, e, k and the users vector into each task.
      futures.push_back(std::async(std::launch::async, [=, this] { return match(*s, users[k], game.port(), e); }));
    }
    std::vector<Reply> out;
    // Futures are read in order, so out[k] is users[k]'s reply.
    for (auto& f : futures) out.push_back(f.get());
    return out;
  }

  // Members are destroyed in reverse order: svc stops before db removes its folder.
  TestDatabase db;
  std::unique_ptr<Service> svc;
  // Every player names this port as host_port unless a test overrides it.
  Listener game;  // the players' game port, reachable by the service
};

// ---- accounts and sessions -------------------------------------------------

TEST_F(MatchdApi, AccountLifecycle) {
  EXPECT_EQ(svc->call("/users/checkaccount", {{"account", "mopsy@example.jp"}})["used_flag"], "0");
  User u = registerUser("mopsy@example.jp", "モプシー");
  EXPECT_EQ(svc->call("/users/checkaccount", {{"account", "mopsy@example.jp"}})["used_flag"], "1");
  // Registering an account that is already used is refused.
  EXPECT_EQ(svc->call("/users/add", {{"name", "X"}, {"account", u.account}, {"password", "another1"}}).status, 400);

  Reply in = svc->call("/auth/login", {{"account", u.account}, {"password", u.password}});
  ASSERT_EQ(in.status, 200);
  EXPECT_EQ(in["access_token"].size(), 64u);
  // Both tokens stay valid until the edit below ends all but the editing session.
  EXPECT_NE(in["access_token"], u.token) << "every login gets a token of its own";
  EXPECT_EQ(in["user_id"], std::to_string(u.id));
  EXPECT_EQ(in["name"], "モプシー");
  EXPECT_EQ(in["title"], "null");
  EXPECT_EQ(in["rank_id"], "3");
  EXPECT_EQ(in["rank_name"], "騎士");
  EXPECT_EQ(in["exp"], "0");
  EXPECT_EQ(in["next_exp"], "100");
  EXPECT_EQ(in["wins"], "0");
  EXPECT_EQ(in["demotion_count"], "0");
  // Whole days since the epoch in UTC. A tolerance of 1 covers a day boundary falling between the
  // service's clock and this one.
  int64_t today = std::chrono::duration_cast<std::chrono::hours>(
                      std::chrono::system_clock::now().time_since_epoch()).count() / 24;
  EXPECT_NEAR(std::stoll(in["today"]), today, 1);
  EXPECT_EQ(svc->call("/auth/login", {{"account", u.account}, {"password", "wrongpass"}}).status, 401);
  // A wrong password and an unknown account get the same 401.
  EXPECT_EQ(svc->call("/auth/login", {{"account", "nobody@x"}, {"password", "wrongpass"}}).status, 401);

  // Editing changes the name, title and password and ends the other sessions.
  Reply edit = svc->call("/users/edit", {{"access_token", u.token}, {"name", "Mop2"}, {"account", u.account},
                                         {"password", "newpass9"}, {"title", "無名の従者"}});
  ASSERT_EQ(edit.status, 200) << edit.body;
  // in's token is the other session, so it fails, while u.token made the edit and still works.
  EXPECT_EQ(svc->call("/rooms/index", {{"access_token", in["access_token"]}}).status, 401);
  EXPECT_EQ(svc->call("/rooms/index", {{"access_token", u.token}}).status, 200);
  EXPECT_EQ(svc->call("/auth/login", {{"account", u.account}, {"password", u.password}}).status, 401);
  Reply again = svc->call("/auth/login", {{"account", u.account}, {"password", "newpass9"}});
  EXPECT_EQ(again["name"], "Mop2");
  EXPECT_EQ(again["title"], "無名の従者");
  // An account another user holds cannot be taken.
  User other = registerUser("other@example.jp");
  // other tries to move onto u's account and is refused.
  EXPECT_EQ(svc->call("/users/edit", {{"access_token", other.token}, {"name", "O"}, {"account", u.account},
                                      {"password", "newpass9"}}).status, 400);
}

TEST_F(MatchdApi, BadParametersAre400) {
  User u = registerUser("host@example.jp");
  const std::string t = "access_token=" + u.token;
  // Each body goes through callRaw, so invalid UTF-8, repeated keys and over-long values reach the
  // service as written. host_port 0, a crc other than kCrc, a negative match_id, a kick without
  // kick_user_id and a hash that is not hex are among the refusals.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/users/checkaccount", ""},
      {"/users/checkaccount", "account="},
      {"/users/add", "name=&account=a@b&password=secret1"},
      {"/users/add", "name=" + std::string(32, 'n') + "&account=a@b&password=secret1"},
      {"/users/add", "name=%FF%FE&account=a@b&password=secret1"},          // not UTF-8
      {"/users/add", "name=%ED%A0%80&account=a@b&password=secret1"},       // a surrogate
      {"/users/add", "name=a%0Ab&account=a@b&password=secret1"},           // a line break
      {"/users/add", "name=n&account=" + std::string(128, 'a') + "&password=secret1"},
      {"/users/add", "name=n&account=a@b&password=short"},
      {"/users/add", "name=n&account=a@b&password=" + std::string(21, 'p')},
      {"/users/add", "name=n&name=m&account=a@b&password=secret1"},        // given twice
      {"/users/edit", t + "&name=n&account=a@b&password=secret1&title=" + std::string(64, 't')},
      {"/rooms/edit", t + "&room_id=x1&count=1&name=r&private_flag=0&players=4"},
      {"/rooms/edit", t + "&room_id=0&count=1&name=r&private_flag=2&players=4"},
      {"/rooms/edit", t + "&room_id=0&count=1&name=r&private_flag=0&players=5"},
      {"/rooms/edit", t + "&room_id=0&count=1&name=r&private_flag=0"},
      {"/rooms/info", t + "&room_id=99999"},                                // no such room
      {"/rooms/start", t + "&room_id=1&player1=1&player2=2&player3=0"},
      {"/matchings/match", t + "&host_port=0&client=0&match_limit=0&crc=10473&force_host=0"},
      {"/matchings/match", t + "&host_port=12900&client=0&match_limit=0&crc=12345&force_host=0"},
      {"/matchings/start", t + "&match_id=-3"},
      {"/matchings/kick", t + "&match_id=1"},
      {"/results/add", t + "&game_id=1&hash=XYZ"},
      {"/results/add", t + "&game_id=NOT%20REGISTERED&hash=00000000000000000000000000000000"},
  };
  for (const auto& [path, body] : cases) EXPECT_EQ(svc->callRaw(path, body).status, 400) << path << " " << body;
}

TEST_F(MatchdApi, MissingOrWrongTokenIs401) {
  User u = registerUser("host@example.jp");
  const std::vector<std::string> paths = {"/users/edit",     "/rooms/index",      "/rooms/info",
                                          "/rooms/edit",     "/rooms/start",      "/rooms/delete",
                                          "/matchings/match", "/matchings/start", "/matchings/leave",
                                          "/matchings/kick", "/matchings/delete", "/results/add"};
  std::string wrong = u.token;
  // Only the first character differs, so the token keeps the real one's length and shape.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  for (const auto& token : {std::string(), std::string("abc"), wrong}) {
    for (const auto& p : paths) {
      // One field set fills every parameter any of the paths needs, so the 401 can come only from
      // the token.
      EXPECT_EQ(svc->call(p, {{"access_token", token}, {"room_id", "1"}, {"match_id", "1"}, {"count", "1"},
                              {"name", "n"}, {"private_flag", "0"}, {"players", "4"}, {"player1", "0"},
                              {"player2", "0"}, {"player3", "0"}, {"player4", "0"}, {"host_port", "12900"},
                              {"client", "0"}, {"match_limit", "0"}, {"crc", kCrc}, {"force_host", "0"},
                              {"kick_user_id", "2"}, {"account", "a@b"}, {"password", "secret1"},
                              {"game_id", "1"}, {"hash", "00000000000000000000000000000000"}})
                    .status,
                401)
          << p << " token '" << token << "'";
    }
  }
}

TEST_F(MatchdApi, SessionExpiresAfterInactivity) {
  start({"session_idle_seconds=1"});
  User u = registerUser("idle@example.jp");
  EXPECT_EQ(svc->call("/rooms/index", {{"access_token", u.token}}).status, 200);
  // 2100 ms is more than twice the one-second idle limit. The call before the sleep shows that the
  // token worked.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(svc->call("/rooms/index", {{"access_token", u.token}}).status, 401);
}

TEST_F(MatchdApi, PasswordAndTokenNeverStoredOrLoggedInClear) {
  User u = registerUser("secret@example.jp");
  // A failed login and a password change make every secret pass through the service.
  svc->call("/auth/login", {{"account", u.account}, {"password", "Wrong-Guess-77"}});
  svc->call("/users/edit", {{"access_token", u.token}, {"name", "S"}, {"account", u.account},
                            {"password", "Fresh-Pass-88"}});
  const std::string stored = db.dump(), log = svc->log();
  // These guards show the dump is not empty and that passwords are kept as argon2id hashes, so the
  // absences below mean something.
  ASSERT_NE(stored.find("secret@example.jp"), std::string::npos) << "the dump holds the data";
  ASSERT_NE(stored.find("$argon2id$"), std::string::npos);
  for (const std::string& secret : {u.password, std::string("Wrong-Guess-77"), std::string("Fresh-Pass-88"), u.token}) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(MatchdApi, LoginFailuresAreLimitedPerAccountAndAddressAcrossProcesses) {
  start({"login_max_failures_account=3", "login_max_failures_address=5"});
  // A second process on the same database with the same limits. Failures count only if they are
  // kept in the database.
  Service second(db.url(), {"login_max_failures_account=3", "login_max_failures_address=5"});
  User a = registerUser("a@example.jp");
  User b = registerUser("b@example.jp");
  // Three failures for a, spread over both processes, lock a everywhere.
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ((k % 2 ? second : *svc).call("/auth/login", {{"account", a.account}, {"password", "badpass"}}).status, 401);
  EXPECT_EQ(second.call("/auth/login", {{"account", a.account}, {"password", a.password}}).status, 429);
  // b comes from the same address, but three failures are below that address's limit of 5.
  EXPECT_EQ(svc->call("/auth/login", {{"account", b.account}, {"password", b.password}}).status, 200);
  // Two more failures from this address reach its limit: b is refused too.
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(svc->call("/auth/login", {{"account", "x" + std::to_string(k)}, {"password", "badpass"}}).status, 401);
  EXPECT_EQ(second.call("/auth/login", {{"account", b.account}, {"password", b.password}}).status, 429);
}

TEST_F(MatchdApi, NewAccountsArePerAddressLimited) {
  start({"registrations_per_address=2"});
  registerUser("one@example.jp");
  registerUser("two@example.jp");
  // The two registrations above used up the address's limit of 2.
  EXPECT_EQ(svc->call("/users/add", {{"name", "n"}, {"account", "three@example.jp"}, {"password", "secret1"}}).status,
            429);
}

// ---- free rooms ------------------------------------------------------------

TEST_F(MatchdApi, FreeRoomLifecycle) {
  User host = registerUser("host@example.jp");
  User guest = registerUser("guest@example.jp");
  Reply made = svc->call("/rooms/edit", {{"access_token", host.token}, {"room_id", "0"}, {"count", "1"},
                                          {"name", "モプシーの部屋"}, {"private_flag", "1"}, {"players", "3"},
                                          {"host_ip", "203.0.113.9"}});
  ASSERT_EQ(made.status, 200);
  const std::string id = made["room_id"];
  Reply list = svc->call("/rooms/index", {{"access_token", guest.token}});
  ASSERT_EQ(list.records.size(), 1u);
  const Record& r = list.records[0];
  EXPECT_EQ(Lookup(r, "room_id"), id);
  EXPECT_EQ(Lookup(r, "name"), "モプシーの部屋");
  EXPECT_EQ(Lookup(r, "count"), "1");
  EXPECT_EQ(Lookup(r, "players"), "3");
  EXPECT_EQ(Lookup(r, "private_flag"), "1");
  EXPECT_EQ(Lookup(r, "play_flag"), "0");
  // Matches rank_id 3, which a new account gets at login.
  EXPECT_EQ(Lookup(r, "host_rank_order"), "3");
  for (const char* key : {"rank_range", "watch_flag"}) EXPECT_FALSE(Lookup(r, key).empty()) << key;

  // The address is the connection's, never a parameter.
  Reply info = svc->call("/rooms/info", {{"access_token", guest.token}, {"room_id", id}});
  EXPECT_EQ(info["host_ip"], "127.0.0.1");
  // The room was created without host_port and reports 12900.
  EXPECT_EQ(info["host_port"], "12900");
  EXPECT_EQ(info["private_flag"], "1");

  Fields update = {{"access_token", guest.token}, {"room_id", id}, {"count", "2"}, {"name", "mine"},
                   {"private_flag", "0"}, {"players", "4"}};
  // update[0] is the access_token field. The guest's edit is refused, and the host's keeps the
  // room id and changes the port.
  EXPECT_EQ(svc->call("/rooms/edit", update).status, 403);
  update[0].second = host.token;
  update.emplace_back("host_port", "23456");
  EXPECT_EQ(svc->call("/rooms/edit", update)["room_id"], id);
  EXPECT_EQ(svc->call("/rooms/info", {{"access_token", guest.token}, {"room_id", id}})["host_port"], "23456");

  Fields startFields = {{"access_token", guest.token}, {"room_id", id}, {"player1", std::to_string(host.id)},
                        {"player2", std::to_string(guest.id)}, {"player3", "0"}, {"player4", "0"}};
  EXPECT_EQ(svc->call("/rooms/start", startFields).status, 403);
  startFields[0].second = host.token;
  // startFields[3] is player2. Giving the host both seats is refused before the real start.
  startFields[3].second = std::to_string(host.id);
  EXPECT_EQ(svc->call("/rooms/start", startFields).status, 400) << "one player in two seats";
  startFields[3].second = std::to_string(guest.id);
  Reply started = svc->call("/rooms/start", startFields);
  ASSERT_EQ(started.status, 200);
  EXPECT_FALSE(started["game_id"].empty());
  // play_flag turns to 1 once the room's game has started.
  EXPECT_EQ(Lookup(svc->call("/rooms/index", {{"access_token", guest.token}}).records.at(0), "play_flag"), "1");

  EXPECT_EQ(svc->call("/rooms/delete", {{"access_token", guest.token}, {"room_id", id}}).status, 403);
  EXPECT_EQ(svc->call("/rooms/delete", {{"access_token", host.token}, {"room_id", id}}).status, 200);
  // A deleted room answers like one that never existed.
  EXPECT_EQ(svc->call("/rooms/info", {{"access_token", guest.token}, {"room_id", id}}).status, 400);
  EXPECT_TRUE(svc->call("/rooms/index", {{"access_token", guest.token}}).records.empty());
}

TEST_F(MatchdApi, RoomVanishesWithoutRenewalAndHostKeepsOneRoom) {
  start({"room_ttl_seconds=1"});
  User host = registerUser("host@example.jp");
  Fields room = {{"access_token", host.token}, {"room_id", "0"}, {"count", "1"},
                 {"name", "r"}, {"private_flag", "0"}, {"players", "4"}};
  svc->call("/rooms/edit", room);
  // A second create by the same host replaces the first room, so only the second id is listed.
  std::string second = svc->call("/rooms/edit", room)["room_id"];
  Reply list = svc->call("/rooms/index", {{"access_token", host.token}});
  ASSERT_EQ(list.records.size(), 1u);
  EXPECT_EQ(Lookup(list.records[0], "room_id"), second);
  // 1600 ms with no renewal exceeds the one-second room lifetime.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  EXPECT_TRUE(svc->call("/rooms/index", {{"access_token", host.token}}).records.empty());
  EXPECT_EQ(svc->call("/rooms/info", {{"access_token", host.token}, {"room_id", second}}).status, 400);
}

// ---- matchmaking -----------------------------------------------------------

TEST_F(MatchdApi, FourPlayersMeetAtOnceWithOneReachableHost) {
  std::vector<User> users;
  for (int k = 0; k < 4; ++k) users.push_back(registerUser("p" + std::to_string(k) + "@example.jp"));
  // Player 0 cannot be reached, player 1 asks to be a guest, player 3 asks to host.
  int closed = ClosedPort();
  std::vector<Fields> extra = {{{"host_port", std::to_string(closed)}}, {{"client", "1"}}, {}, {{"force_host", "1"}}};
  auto start = std::chrono::steady_clock::now();
  auto replies = matchAll(users, {svc.get()}, extra);
  // The fill wait is 1000 ms; four players are grouped without it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "no fill wait for four";
  for (const auto& r : replies) ASSERT_EQ(r.status, 200) << r.body;
  // The closed port gives 2, the player who asked with client=1 gives 0, and a reachable port
  // gives 1.
  EXPECT_EQ(replies[0]["listen_check"], "2");
  EXPECT_EQ(replies[1]["listen_check"], "0");
  EXPECT_EQ(replies[2]["listen_check"], "1");
  // status 1 marks the host and 2 a guest. Guests get the host's address and the Listener's port.
  EXPECT_EQ(replies[3]["status"], "1") << "the reachable player who asked to host";
  for (int k : {0, 1, 2}) {
    EXPECT_EQ(replies[k]["status"], "2");
    EXPECT_EQ(replies[k]["host_ip"], "127.0.0.1");
    EXPECT_EQ(replies[k]["host_port"], std::to_string(game.port()));
  }
  for (const auto& r : replies) {
    EXPECT_EQ(r["match_id"], replies[0]["match_id"]);
    EXPECT_EQ(r["card_set_id"], replies[0]["card_set_id"]);
    EXPECT_EQ(r["common10"], replies[0]["common10"]);
    EXPECT_EQ(r["used_count"], "4");
    EXPECT_EQ(r["remain"], "3");
    EXPECT_EQ(r["timer_player"], "3600");
    for (const char* key : {"name", "timer_window", "timer_adddraw", "timer_adddialog", "common1"})
      EXPECT_FALSE(r[key].empty()) << key;
  }
}

TEST_F(MatchdApi, FewerThanFourStartAfterTheFillWaitAndOneAloneFindsNobody) {
  User a = registerUser("a@example.jp"), b = registerUser("b@example.jp");
  auto start = std::chrono::steady_clock::now();
  auto pair = matchAll({a, b}, {svc.get()});
  // Two players are grouped only after the 1000 ms fill wait, with 100 ms of slack.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  ASSERT_EQ(pair[0].status, 200);
  EXPECT_EQ(pair[0]["used_count"], "2");
  EXPECT_EQ(pair[0]["match_id"], pair[1]["match_id"]);
  // One of the pair hosts and the other is a guest.
  EXPECT_NE(pair[0]["status"], pair[1]["status"]);

  Reply alone = match(*svc, a, game.port());
  // A lone request ends with 210 and status 3 after the fill wait.
  EXPECT_EQ(alone.status, 210);
  EXPECT_EQ(alone["status"], "3");
  // Two players who both want to be guests have no host.
  auto guests = matchAll({a, b}, {svc.get()}, {{{"client", "1"}}, {{"client", "1"}}});
  // When both players refuse to host, nobody can be host, so neither is matched.
  EXPECT_EQ(guests[0].status, 210);
  EXPECT_EQ(guests[1].status, 210);
}

TEST_F(MatchdApi, AMatchWhoseHostFailedIsAvoided) {
  User a = registerUser("a@example.jp"), b = registerUser("b@example.jp"), c = registerUser("c@example.jp");
  auto first = matchAll({a, b}, {svc.get()});
  ASSERT_EQ(first[0].status, 200);
  const User& guest = first[0]["status"] == "2" ? a : b;
  const User& host = first[0]["status"] == "2" ? b : a;
  // The guest could not join that host: it is never grouped with it again.
  auto again = matchAll({guest, host, c}, {svc.get()}, {{{"ng_match_id", first[0]["match_id"]}}});
  // One of the two plays c, the other finds nobody.
  EXPECT_EQ(again[2].status, 200);
  // Exactly one of the old pair is matched, and it shares c's match id.
  EXPECT_EQ((again[0].status == 200) + (again[1].status == 200), 1);
  EXPECT_TRUE(again[0]["match_id"] == again[2]["match_id"] || again[1]["match_id"] == again[2]["match_id"]);
}

TEST_F(MatchdApi, MatchLifecycleForHostAndGuests) {
  std::vector<User> users;
  for (int k = 0; k < 4; ++k) users.push_back(registerUser("p" + std::to_string(k) + "@example.jp"));
  auto replies = matchAll(users, {svc.get()});
  ASSERT_EQ(replies[0].status, 200);
  const std::string id = replies[0]["match_id"];
  std::vector<User> guests;
  User host;
  // The conditional yields an lvalue, either host or a new guests slot, which then receives the
  // user.
  for (size_t k = 0; k < users.size(); ++k) (replies[k]["status"] == "1" ? host : guests.emplace_back()) = users[k];
  ASSERT_EQ(guests.size(), 3u);
  auto call = [&](const char* path, const User& u, Fields extra = {}) {
    // Prepends the token and match id; only the status is returned.
    extra.insert(extra.begin(), {{"access_token", u.token}, {"match_id", id}});
    return svc->call(path, extra).status;
  };
  EXPECT_EQ(call("/matchings/start", guests[0]), 403);
  EXPECT_EQ(call("/matchings/kick", guests[0], {{"kick_user_id", std::to_string(guests[1].id)}}), 403);
  EXPECT_EQ(call("/matchings/delete", guests[0]), 403);
  // The host cannot leave its own match, and a guest can leave only once.
  EXPECT_EQ(call("/matchings/leave", host), 400);
  EXPECT_EQ(call("/matchings/leave", guests[0]), 200);
  EXPECT_EQ(call("/matchings/leave", guests[0]), 400) << "left already";
  EXPECT_EQ(call("/matchings/kick", host, {{"kick_user_id", std::to_string(guests[1].id)}}), 200);
  // Kicking a guest works once; the host cannot kick itself.
  EXPECT_EQ(call("/matchings/kick", host, {{"kick_user_id", std::to_string(host.id)}}), 400);
  Reply started = svc->call("/matchings/start", {{"access_token", host.token}, {"match_id", id}});
  ASSERT_EQ(started.status, 200);
  // Starting twice returns the same game id.
  EXPECT_EQ(svc->call("/matchings/start", {{"access_token", host.token}, {"match_id", id}})["game_id"],
            started["game_id"]);
  EXPECT_EQ(call("/matchings/delete", host), 200);
  // Only the two who stayed are players of the game.
  std::string games = Admin(db.url(), "games");
  // The tab-separated row from the admin listing shows 2 players: the host and the one guest who
  // neither left nor was kicked.
  EXPECT_NE(games.find(started["game_id"] + "\tmatch\t" + id + "\t" + std::to_string(host.id) + "\topen\t2\t0"),
            std::string::npos)
      << games;
}

TEST_F(MatchdApi, TwoProcessesOnOneDatabaseNeverGiveAPlayerTwoMatches) {
  Service second(db.url());
  std::vector<User> users;
  // 14 players over two processes must form groups of two to four. The second round repeats with
  // the same users after their first matches exist.
  for (int k = 0; k < 14; ++k) users.push_back(registerUser("p" + std::to_string(k) + "@example.jp"));
  for (int round = 0; round < 2; ++round) {
    auto replies = matchAll(users, {svc.get(), &second});
    std::map<std::string, std::vector<size_t>> byMatch;
    for (size_t k = 0; k < replies.size(); ++k) {
      ASSERT_EQ(replies[k].status, 200) << replies[k].body;
      byMatch[replies[k]["match_id"]].push_back(k);
    }
    for (const auto& [id, members] : byMatch) {
      // Every seat the match counts answered exactly one player.
      EXPECT_EQ(std::to_string(members.size()), replies[members[0]]["used_count"]) << "match " << id;
      EXPECT_GE(members.size(), 2u);
      EXPECT_LE(members.size(), 4u);
      int hosts = 0;
      for (size_t m : members) hosts += replies[m]["status"] == "1";
      EXPECT_EQ(hosts, 1) << "match " << id;
    }
  }
}

// ---- results and ratings ---------------------------------------------------

struct Game {
  // gameId comes from /matchings/start and cardSetId from the match reply.
  User host;
  std::vector<User> guests;
  std::string gameId, cardSetId;
};

class MatchdResults : public MatchdApi {
protected:
  // Matches n players and starts their game.
  Game play(int n, const std::string& prefix) {
    std::vector<User> users;
    // The prefix keeps accounts apart when one test plays more than one game.
    for (int k = 0; k < n; ++k) users.push_back(registerUser(prefix + std::to_string(k) + "@example.jp"));
    auto replies = matchAll(users, {svc.get()});
    Game g;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(replies[k].status, 200);
      (replies[k]["status"] == "1" ? g.host : g.guests.emplace_back()) = users[k];
    }
    g.cardSetId = replies[0]["card_set_id"];
    g.gameId = svc->call("/matchings/start", {{"access_token", g.host.token}, {"match_id", replies[0]["match_id"]}})["game_id"];
    return g;
  }

  // The full report: seat k holds players[k] (0 = empty) with place k + 1.
  Fields fullReport(const Game& g, const std::vector<int64_t>& players, std::string* hash) {
    std::array<matchd::SeatResult, 4> seats;
    Fields f = {{"access_token", g.host.token}, {"game_id", g.gameId}, {"hash", ""}};
    // Seats past the list get user 0 and zeros. With three players, seats 0 to 2 get places 1 to 3
    // and end points 30, 25 and 20, and seat 3 stays empty. Places follow the points, which the
    // swapped-rank case depends on.
    for (int i = 0; i < 4; ++i) {
      int64_t uid = i < static_cast<int>(players.size()) ? players[i] : 0;
      for (const auto& key : matchd::ResultKeys()) {
        std::string v = "0";
        if (key == "user_id") v = std::to_string(uid);
        if (key == "card_set_id") v = uid ? g.cardSetId : "0";
        if (key == "rank") v = uid ? std::to_string(i + 1) : "0";
        if (key == "princess") v = uid ? std::to_string(54 + i) : "0";
        if (key == "order") v = std::to_string(i + 1);
        if (key == "end_inheritance_point") v = uid ? std::to_string(30 - 5 * i) : "0";
        // An occupied seat's deck is five card ids; every other list stays empty.
        if (matchd::IsListKey(key)) v = uid ? (key == "deck" ? "1,1,2,3,18" : "") : "";
        f.emplace_back("result[" + std::to_string(i) + "][" + key + "]", v);
      }
      // seats holds what the hash covers: user, princess and deck size, where 5 matches the five
      // ids in the deck list.
      seats[i].userId = uid;
      seats[i].princess = uid ? 54 + i : 0;
      seats[i].deckCount = uid ? 5 : 0;
    }
    *hash = matchd::ResultHash(seats);
    f[2].second = *hash;
    return f;
  }

  Reply shortReport(const Game& g, const User& u, const std::string& hash) {
    return svc->call("/results/add", {{"access_token", u.token}, {"game_id", g.gameId}, {"hash", hash}});
  }

  Reply login(const User& u) { return svc->call("/auth/login", {{"account", u.account}, {"password", u.password}}); }
};

TEST_F(MatchdResults, AgreedReportsRateThePlayers) {
  Game g = play(3, "r");
  std::string hash;
  Fields full = fullReport(g, {g.guests[1].id, g.host.id, g.guests[0].id}, &hash);
  EXPECT_EQ(shortReport(g, g.guests[0], hash).status, 200);
  // A second short report from the same player is a conflict.
  EXPECT_EQ(shortReport(g, g.guests[0], hash).status, 409) << "sent twice";
  EXPECT_EQ(shortReport(g, g.guests[1], hash).status, 200);
  Reply r = svc->call("/results/add", full);
  ASSERT_EQ(r.status, 200) << r.body;
  // Per seat: user id, rank, rate numerator and denominator.
  std::vector<std::string> parts;
  // Four numbers per seat over four seats give 16. parts[0] is the first seat's user, parts[2] its
  // exp, and parts[12] the empty fourth seat.
  std::stringstream ss(r["users_ranks"]);
  for (std::string p; std::getline(ss, p, ',');) parts.push_back(p);
  ASSERT_EQ(parts.size(), 16u) << r["users_ranks"];
  EXPECT_EQ(parts[0], std::to_string(g.guests[1].id));
  EXPECT_EQ(parts[12], "0");
  Reply first = login(g.guests[1]), last = login(g.guests[0]);
  EXPECT_EQ(first["wins"], "1");
  EXPECT_EQ(parts[2], first["exp"]);
  EXPECT_GT(std::stoi(first["exp"]), 0) << "the winner climbs";
  // The last place ends at 0 exp.
  EXPECT_EQ(last["exp"], "0") << "the last falls below the start";
  EXPECT_EQ(last["wins"], "0");
  EXPECT_EQ(svc->call("/results/add", full).status, 409) << "the host's report twice";
}

TEST_F(MatchdResults, ForgedOrMisplacedReportsAreRefused) {
  Game g = play(2, "f");
  User stranger = registerUser("stranger@example.jp");
  std::string hash;
  const User& guest = g.guests[0];
  // The host names a player who was not in the match.
  Fields forged = fullReport(g, {g.host.id, stranger.id}, &hash);
  EXPECT_EQ(svc->call("/results/add", forged).status, 400);
  // Or leaves its opponent out.
  Fields alone = fullReport(g, {g.host.id}, &hash);
  EXPECT_EQ(svc->call("/results/add", alone).status, 400);
  // A hash that does not fit the fields.
  Fields honest = fullReport(g, {g.host.id, guest.id}, &hash);
  Fields garbled = honest;
  // Same length as a real hash, but it does not fit the fields.
  garbled[2].second = std::string(32, 'a');
  EXPECT_EQ(svc->call("/results/add", garbled).status, 400);
  // Places that do not follow the points (the hash does not cover them).
  Fields swapped = honest;
  for (auto& [k, v] : swapped) {
    if (k == "result[0][rank]") v = "2";
    if (k == "result[1][rank]") v = "1";
  }
  EXPECT_EQ(svc->call("/results/add", swapped).status, 400);
  // A game the service did not start, a user not in it, a guest sending the full form.
  EXPECT_EQ(svc->call("/results/add", {{"access_token", guest.token}, {"game_id", "987654"}, {"hash", hash}}).status, 400);
  // A stranger's short report is forbidden, not just malformed.
  EXPECT_EQ(shortReport(g, stranger, hash).status, 403);
  Fields fromGuest = honest;
  fromGuest[0].second = guest.token;
  // fromGuest[0] is the access token: the full form is accepted only from the host.
  EXPECT_EQ(svc->call("/results/add", fromGuest).status, 400);
  // Nothing was rated by any of it.
  EXPECT_EQ(login(g.host)["wins"], "0");
  // The game is still open, since no report was accepted.
  EXPECT_NE(Admin(db.url(), "games").find("\topen\t"), std::string::npos);
}

TEST_F(MatchdResults, DisagreeingReportsRateNobody) {
  Game g = play(2, "d");
  std::string hash;
  Fields full = fullReport(g, {g.host.id, g.guests[0].id}, &hash);
  std::string other = hash;
  // The first character is flipped so this hash can never match the host's.
  other[0] = other[0] == '0' ? '1' : '0';
  EXPECT_EQ(shortReport(g, g.guests[0], other).status, 200);
  // The host's report disagrees with the guest's, so the game is marked disputed and nobody is
  // rated.
  EXPECT_EQ(svc->call("/results/add", full).status, 409);
  for (const User& u : {g.host, g.guests[0]}) {
    Reply r = login(u);
    EXPECT_EQ(r["wins"], "0");
    EXPECT_EQ(r["exp"], "0");
  }
  EXPECT_NE(Admin(db.url(), "games").find("\tdisputed\t"), std::string::npos);
}

TEST_F(MatchdResults, AnUnconfirmedReportWaitsForTheOthers) {
  Game g = play(2, "u");
  std::string hash;
  Fields full = fullReport(g, {g.guests[0].id, g.host.id}, &hash);
  Reply early = svc->call("/results/add", full);
  // 202 means the host's full report is held until the guests confirm; nothing is rated yet.
  EXPECT_EQ(early.status, 202);
  EXPECT_EQ(login(g.guests[0])["wins"], "0");
  EXPECT_EQ(shortReport(g, g.guests[0], hash).status, 200);
  // The guest's matching hash completes the game, and guests[0], in first place, gets the win.
  EXPECT_EQ(login(g.guests[0])["wins"], "1");
  EXPECT_EQ(svc->call("/results/add", full).status, 409);
}

TEST_F(MatchdApi, FreeRoomGamesAreNotRated) {
  User host = registerUser("host@example.jp"), guest = registerUser("guest@example.jp");
  std::string room = svc->call("/rooms/edit", {{"access_token", host.token}, {"room_id", "0"}, {"count", "2"},
                                               {"name", "r"}, {"private_flag", "0"}, {"players", "2"}})["room_id"];
  std::string game = svc->call("/rooms/start", {{"access_token", host.token}, {"room_id", room},
                                                {"player1", std::to_string(host.id)},
                                                {"player2", std::to_string(guest.id)}, {"player3", "0"},
                                                {"player4", "0"}})["game_id"];
  // A free-room game refuses reports even with a well-formed hash.
  EXPECT_EQ(svc->call("/results/add", {{"access_token", guest.token}, {"game_id", game},
                                       {"hash", std::string(32, '0')}}).status, 400);
}

// ---- operations ------------------------------------------------------------

TEST_F(MatchdApi, HealthUpdateAndAddressChecksTrustOnlyTheirProxy) {
  Reply h = svc->call("/health", {});
  EXPECT_EQ(h.status, 200);
  EXPECT_EQ(h["status"], "ok");
  EXPECT_EQ(h["backend"], db.postgres() ? "postgresql" : "sqlite");
  httplib::Client cli("127.0.0.1", svc->port());
  // Plain GET endpoints: the first returns fixed text, the second the caller's address.
  EXPECT_EQ(cli.Get("/patchversion_webt.txt")->body, "1047");
  EXPECT_EQ(cli.Get("/ipcheck.php")->body, "127.0.0.1");
  // A forwarded address counts only from a trusted proxy.
  const httplib::Headers forwarded = {{"X-Forwarded-For", "192.0.2.1, 198.51.100.7"}};
  // Without a trusted proxy, the header is ignored and the connection's address counts.
  EXPECT_EQ(cli.Get("/ipcheck.php", forwarded)->body, "127.0.0.1");
  start({"trusted_proxy=127.0.0.1"});
  httplib::Client behindProxy("127.0.0.1", svc->port());
  // From the trusted loopback proxy, the right-most X-Forwarded-For entry is taken.
  EXPECT_EQ(behindProxy.Get("/ipcheck.php", forwarded)->body, "198.51.100.7");
}

// Writes a self-signed certificate and its key for localhost.
void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
  // A 2048-bit RSA key and certificate, valid for one hour from now. Issuer and subject are the
  // same name, so it signs itself with SHA-256. The key is written without a passphrase.
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  FILE* f = std::fopen(certPath.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(keyPath.c_str(), "w");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
}

TEST_F(MatchdApi, ServesHttpsWithItsCertificate) {
  const std::string base = "/tmp/matchd-tls-" + std::to_string(getpid());
  WriteSelfSignedCertificate(base + "-cert.pem", base + "-key.pem");
  // http=0 with a certificate and key leaves only HTTPS on the port.
  start({"http=0", "cert=" + base + "-cert.pem", "key=" + base + "-key.pem"});
  httplib::SSLClient tls("127.0.0.1", svc->port());
  // A self-signed certificate cannot be verified, so checking is turned off.
  tls.enable_server_certificate_verification(false);
  auto res = tls.Post("/users/checkaccount", httplib::Params{{"account", "a@b"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "used_flag=0\n");
  httplib::Client plain("127.0.0.1", svc->port());
  // A plain request on the TLS port gets no HTTP reply, so the Result is empty.
  EXPECT_FALSE(plain.Get("/health")) << "no plain HTTP on the HTTPS port";
  std::remove((base + "-cert.pem").c_str());
  std::remove((base + "-key.pem").c_str());
}

TEST_F(MatchdApi, StoppingAnswersWaitingPlayersAndEndsCleanly) {
  // With 20 s of match timeout the lone player is still waiting when the stop comes. The 300 ms
  // sleep lets its request reach the service.
  start({"match_timeout_ms=20000"});
  User u = registerUser("wait@example.jp");
  auto waiting = std::async(std::launch::async, [&] { return match(*svc, u, game.port()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(svc->stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  // The waiting request is answered with 503 rather than cut off.
  EXPECT_EQ(waiting.get().status, 503);
}

TEST_F(MatchdApi, AdminListsAndRemovesUsers) {
  User u = registerUser("gone@example.jp");
  User stay = registerUser("stay@example.jp");
  std::string users = Admin(db.url(), "users");
  EXPECT_NE(users.find("gone@example.jp"), std::string::npos);
  int code = -1;
  // Removing an existing user exits with 0; removing it again exits with 1.
  EXPECT_NE(Admin(db.url(), "remove-user gone@example.jp", &code).find("removed user"), std::string::npos);
  EXPECT_EQ(code, 0);
  Admin(db.url(), "remove-user gone@example.jp", &code);
  EXPECT_EQ(code, 1);
  // The removed user's session and login both fail, while the other user's session still works.
  EXPECT_EQ(svc->call("/rooms/index", {{"access_token", u.token}}).status, 401);
  EXPECT_EQ(svc->call("/auth/login", {{"account", u.account}, {"password", u.password}}).status, 401);
  EXPECT_EQ(svc->call("/rooms/index", {{"access_token", stay.token}}).status, 200);
  Admin(db.url(), "frobnicate", &code);
  // An unknown admin command exits with 2.
  EXPECT_EQ(code, 2);
}

}  // namespace
