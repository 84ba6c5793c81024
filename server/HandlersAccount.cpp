// Accounts and sessions: account check, registration, login, edit.
#include "server/Rating.h"
#include "server/Service.h"
#include "server/Tokens.h"

namespace matchd {

namespace {

// Input lengths in bytes of UTF-8.
constexpr size_t kAccountMax = 127, kNameMax = 31, kTitleMax = 63;
constexpr size_t kPasswordMin = 6, kPasswordMax = 20;

std::string AccountKey(const std::string& account) { return "a:" + account; }
std::string AddressKey(const std::string& ip) { return "i:" + ip; }
std::string RegistrationKey(const std::string& ip) { return "r:" + ip; }

// The count of key within the window that began at windowStart.
int64_t CountOf(Tx& tx, const std::string& key, int64_t windowStart) {
  // A row whose window began before windowStart reads as zero, so an expired window stops refusing
  // without any cleanup. Example with a 900 s window: a failure at 0 ms and a check at 901000 ms
  // give windowStart 1000, and window_ms 0 < 1000 returns 0.
  auto r = tx.query("SELECT count FROM login_failures WHERE key = ? AND window_ms >= ?", {key, windowStart});
  return r.empty() ? 0 : r[0].i(0);
}

// Adds one to key's count, starting a new window when the old one is over.
void CountUp(Tx& tx, const std::string& key, int64_t now, int64_t windowStart) {
  // Upsert. The first failure creates the row with its window starting now. Later failures add one
  // while the stored window is still current. Once it has expired, they restart at count 1 with
  // window_ms = now. The window is fixed from its first failure, not sliding. Both CASEs test the
  // stored window_ms from before the update.
  tx.exec("INSERT INTO login_failures (key, window_ms, count) VALUES (?, ?, 1) ON CONFLICT (key) DO UPDATE SET"
          " count = CASE WHEN login_failures.window_ms < ? THEN 1 ELSE login_failures.count + 1 END,"
          " window_ms = CASE WHEN login_failures.window_ms < ? THEN ? ELSE login_failures.window_ms END",
          {key, now, windowStart, windowStart, now});
}

}  // namespace

// No session is needed. The answer is "1" when any user already has this account name, else "0".
Answer Service::checkAccount(const Input& in, const Caller&) {
  std::string account = in.text("account", 1, kAccountMax);
  bool used = storage_->run([&](Tx& tx) {
    return !tx.query("SELECT 1 FROM users WHERE account = ?", {account}).empty();
  });
  return Reply({{"used_flag", used ? "1" : "0"}});
}

Answer Service::addUser(const Input& in, const Caller& c) {
  std::string name = in.text("name", 1, kNameMax);
  std::string account = in.text("account", 1, kAccountMax);
  std::string password = in.text("password", kPasswordMin, kPasswordMax);
  const int64_t t = now();
  // The window is configured in seconds and kept in milliseconds; 900 s gives t - 900000.
  const int64_t windowStart = t - cfg_.loginWindowSeconds * 1000;
  auto taken = [&](Tx& tx) { return !tx.query("SELECT 1 FROM users WHERE account = ?", {account}).empty(); };
  // The cheap checks first, so that a refusal costs no hashing.
  storage_->run([&](Tx& tx) {
    if (CountOf(tx, RegistrationKey(c.ip), windowStart) >= cfg_.registrationsPerAddress)
      throw Refusal(429, "too many new accounts from this address");
    if (taken(tx)) throw BadRequest("account already registered");
  });
  // Hashing runs between the two transactions, so the slow work happens with no transaction open.
  std::string hash = passwords_.hash(password);
  int64_t id = storage_->run([&](Tx& tx) -> int64_t {
    // Another registration may have taken the account while hashing ran. Returning 0 here makes
    // the check below answer with the same error as the first transaction.
    if (taken(tx)) return 0;
    // The quota counts accounts actually created, so refused attempts do not use up the address's
    // allowance.
    CountUp(tx, RegistrationKey(c.ip), t, windowStart);
    auto rows = tx.query(
        "INSERT INTO users (account, name, pass_hash, created_ms, rating, rank_id) VALUES (?, ?, ?, ?, ?, ?)"
        " RETURNING id",
        {account, name, hash, t, kStartRating, RankForRating(kStartRating)});
    return rows.at(0).i(0);
  });
  if (id == 0) throw BadRequest("account already registered");
  return Reply({{"user_id", std::to_string(id)}});
}

Answer Service::login(const Input& in, const Caller& c) {
  std::string account = in.text("account", 1, kAccountMax);
  std::string password = in.text("password", 1, kAccountMax);
  const int64_t t = now();
  const int64_t windowStart = t - cfg_.loginWindowSeconds * 1000;
  // Refused before any hashing while either count is full.
  struct Found {
    int64_t id = 0;
    std::string hash;
  };
  Found user = storage_->run([&](Tx& tx) {
    if (CountOf(tx, AccountKey(account), windowStart) >= cfg_.loginMaxFailuresAccount ||
        CountOf(tx, AddressKey(c.ip), windowStart) >= cfg_.loginMaxFailuresAddress)
      throw Refusal(429, "too many failed logins");
    Found f;
    auto r = tx.query("SELECT id, pass_hash FROM users WHERE account = ?", {account});
    if (!r.empty()) f = {r[0].i(0), r[0].s(1)};
    return f;
  });
  bool ok;
  if (user.id == 0) {
    // An unknown account still passes the password through passwords_ and is then counted and
    // refused exactly like a wrong password.
    passwords_.verifyNothing(password);
    ok = false;
  } else {
    ok = passwords_.verify(user.hash, password);
  }
  if (!ok) {
    storage_->run([&](Tx& tx) {
      // Both the account's and the address's counts rise in one transaction.
      for (const auto& key : {AccountKey(account), AddressKey(c.ip)}) CountUp(tx, key, t, windowStart);
    });
    throw Refusal(401, "wrong account or password");
  }
  // The client receives the raw token; sessions stores only its SHA-256 hex, so the table alone
  // cannot be replayed as tokens.
  std::string token = RandomToken();
  Answer a = storage_->run([&](Tx& tx) {
    // Only the account's count is cleared. The address's count stays, so failures against many
    // accounts from one address still add up.
    tx.exec("DELETE FROM login_failures WHERE key = ?", {AccountKey(account)});
    tx.exec("INSERT INTO sessions (token_hash, user_id, created_ms, last_ms) VALUES (?, ?, ?, ?)",
            {Sha256Hex(token), user.id, t, t});
    auto r = tx.query("SELECT name, title, rank_id, rating, wins, demotion_count FROM users WHERE id = ?",
                      {user.id});
    // The user may have been removed between the lookup transaction and this one.
    if (r.empty()) throw Refusal(401, "account removed");
    const Row& u = r[0];
    int rank = static_cast<int>(u.i(2));
    RateValues rate = Rate(rank, u.d(3));
    Answer ok;
    ok.records.push_back({{"access_token", token},
                          {"user_id", std::to_string(user.id)},
                          {"rank_id", std::to_string(rank)},
                          {"name", u.s(0)},
                          {"rank_name", Rank(rank).name},
                          {"title", u.cols[1] ? u.s(1) : "null"},
                          {"exp", std::to_string(rate.exp)},
                          {"next_exp", std::to_string(rate.nextExp)},
                          {"wins", std::to_string(u.i(4))},
                          {"demotion_count", std::to_string(u.i(5))},
                          {"today", std::to_string(dayNumber())}});
    return ok;
  });
  return a;
}

Answer Service::editUser(const Input& in, const Caller&) {
  std::string name = in.text("name", 1, kNameMax);
  std::string account = in.text("account", 1, kAccountMax);
  std::string password = in.text("password", kPasswordMin, kPasswordMax);
  std::optional<std::string> title;
  if (in.has("title")) title = in.text("title", 1, kTitleMax);
  // Authenticating in a transaction of its own refuses a bad session before the costly hash. It is
  // repeated inside the writing transaction in case the session ended meanwhile.
  Session s = storage_->run([&](Tx& tx) { return authenticate(tx, in); });
  std::string hash = passwords_.hash(password);
  storage_->run([&](Tx& tx) {
    s = authenticate(tx, in);
    // The account name must be free among other users; keeping one's own account name passes.
    if (!tx.query("SELECT 1 FROM users WHERE account = ? AND id <> ?", {account, s.userId}).empty())
      throw BadRequest("account already registered");
    // Name, account and password are always replaced. The title changes only when the input has
    // one; without it the stored title stays.
    tx.exec("UPDATE users SET name = ?, account = ?, pass_hash = ? WHERE id = ?", {name, account, hash, s.userId});
    if (title) tx.exec("UPDATE users SET title = ? WHERE id = ?", {*title, s.userId});
    // Other sessions end with the old password.
    tx.exec("DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?", {s.userId, s.tokenHash});
  });
  return Answer();
}

}  // namespace matchd
