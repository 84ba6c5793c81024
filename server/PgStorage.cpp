/*
 * Runs storage transactions on PostgreSQL through a bounded pool of connections. transact takes a
 * connection, wraps it in a pqxx::work and a PgTx, runs the caller's function, commits, and gives
 * the connection back. Errors are sorted into retries, broken connections and plain failures. PgTx
 * prepares each distinct statement text once per connection, after numbering its ? placeholders.
 */
#include "server/PgStorage.h"

#include <pqxx/pqxx>

namespace matchd {

struct PgConnection {
  explicit PgConnection(const std::string& url) : conn(url) {}
  pqxx::connection conn;
  // Prepared statements live in one server session, so each connection keeps its own names.
  std::map<std::string, std::string> prepared;  // statement text -> name
};

std::string NumberPlaceholders(const std::string& sql) {
  std::string out;
  int n = 0;
  bool quoted = false;
  for (char c : sql) {
    // A single quote toggles a literal, so a ? inside one stays. For example, a = ? AND b = '?'
    // becomes a = $1 AND b = '?'.
    if (c == '\'') quoted = !quoted;
    if (c == '?' && !quoted) {
      out += '$' + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

class PgTx : public Tx {
public:
  PgTx(PgConnection& c, pqxx::work& w) : c_(c), w_(w) {}

  Rows query(const std::string& sql, const Params& params) override {
    auto r = run(sql, params);
    Rows rows;
    rows.reserve(r.size());
    for (const auto& row : r) {
      Row out;
      out.cols.reserve(row.size());
      for (const auto& field : row) {
        if (field.is_null()) {
          out.cols.emplace_back();
        } else {
          out.cols.emplace_back(std::string(field.c_str(), field.size()));
        }
      }
      rows.push_back(std::move(out));
    }
    return rows;
  }

  int64_t exec(const std::string& sql, const Params& params) override {
    return run(sql, params).affected_rows();
  }

  const char* lockSkipLocked() const override { return " FOR UPDATE SKIP LOCKED"; }

private:
  pqxx::result run(const std::string& sql, const Params& params) {
    auto it = c_.prepared.find(sql);
    if (it == c_.prepared.end()) {
      // The names s0, s1, ... follow the map's size, so they are unique within the connection.
      std::string name = "s" + std::to_string(c_.prepared.size());
      c_.conn.prepare(name, NumberPlaceholders(sql));
      it = c_.prepared.emplace(sql, name).first;
    }
    std::vector<std::string> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.text);
    return w_.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(values));
  }

  PgConnection& c_;
  pqxx::work& w_;
};

}  // namespace

PgStorage::PgStorage(const std::string& url, int poolSize) : url_(url), poolSize_(poolSize < 1 ? 1 : poolSize) {
  migrate();
}

PgStorage::~PgStorage() = default;

std::unique_ptr<PgConnection> PgStorage::take() {
  std::unique_lock lock(mutex_);
  // A caller blocks until a connection is returned or fewer than poolSize_ are open. The most
  // recently returned idle connection is reused first.
  freed_.wait(lock, [&] { return !idle_.empty() || open_ < poolSize_; });
  if (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return c;
  }
  ++open_;
  // The slot is counted before unlocking, so the slow connect runs outside the lock without
  // letting others open past the limit.
  lock.unlock();
  try {
    return std::make_unique<PgConnection>(url_);
  } catch (const std::exception& e) {
    lock.lock();
    --open_;
    freed_.notify_one();
    // The message of a failed connection may carry the URL with its password.
    throw StorageError("postgresql: cannot connect to the database", true);
  }
}

void PgStorage::give(std::unique_ptr<PgConnection> c) {
  std::lock_guard lock(mutex_);
  if (c) {
    idle_.push_back(std::move(c));
  } else {
    --open_;
  }
  freed_.notify_one();
}

void PgStorage::transact(const std::function<void(Tx&)>& fn) {
  auto c = take();
  try {
    pqxx::work w(c->conn);
    PgTx tx(*c, w);
    fn(tx);
    w.commit();
    give(std::move(c));
  } catch (const pqxx::transaction_rollback&) {
    give(std::move(c));
    throw RetryTransaction();
  } catch (const pqxx::unique_violation&) {
    // Two transactions inserted the same key; the repeat sees the other's row.
    give(std::move(c));
    throw RetryTransaction();
  } catch (const pqxx::broken_connection&) {
    // A broken connection is dropped, not pooled, and give with null only frees its slot.
    give(nullptr);
    throw StorageError("postgresql: the connection to the database broke", true);
  } catch (const pqxx::sql_error& e) {
    give(std::move(c));
    throw StorageError(std::string("postgresql: ") + e.what());
  } catch (...) {
    give(std::move(c));
    throw;
  }
}

}  // namespace matchd
