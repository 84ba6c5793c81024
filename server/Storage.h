// The service's storage: transactions over a relational database, with one
// interface for every backend. Statements use "?" placeholders; the backend
// turns them into its own form. Only integers and texts are bound, never
// spliced into the statement text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace matchd {

// A bound statement parameter, kept as text (integers in decimal).
struct Param {
  std::string text;
  Param(int64_t v) : text(std::to_string(v)) {}
  Param(int v) : text(std::to_string(v)) {}
  Param(double v);
  Param(std::string s) : text(std::move(s)) {}
  Param(const char* s) : text(s) {}
};
using Params = std::vector<Param>;

// One result row; a column is empty when it is NULL.
struct Row {
  std::vector<std::optional<std::string>> cols;
  int64_t i(size_t c) const;
  double d(size_t c) const;
  const std::string& s(size_t c) const;
};
using Rows = std::vector<Row>;

// The database could not be reached or failed: answered 503 / 500.
struct StorageError : std::runtime_error {
  bool unavailable;
  StorageError(const std::string& what, bool unavailable = false)
      : std::runtime_error(what), unavailable(unavailable) {}
};
// A conflict with a concurrent transaction: the whole transaction runs again.
struct RetryTransaction : std::runtime_error {
  RetryTransaction() : std::runtime_error("transaction conflict") {}
};

class Tx {
public:
  virtual ~Tx() = default;
  virtual Rows query(const std::string& sql, const Params& params = {}) = 0;
  // Returns the number of rows changed.
  virtual int64_t exec(const std::string& sql, const Params& params = {}) = 0;
  // The clause that locks the selected rows and passes over rows another
  // transaction holds (empty where transactions are serialised anyway).
  virtual const char* lockSkipLocked() const = 0;
};

enum class Dialect { Sqlite, Postgres };

class Storage {
public:
  virtual ~Storage() = default;
  virtual Dialect dialect() const = 0;
  const char* name() const { return dialect() == Dialect::Sqlite ? "sqlite" : "postgresql"; }

  // Runs fn in one transaction: committed when fn returns, rolled back when it
  // throws. A conflict with another transaction runs fn again (a few times),
  // so fn must have no effect outside the database.
  template <class F>
  auto run(F&& fn) -> decltype(fn(std::declval<Tx&>())) {
    using R = decltype(fn(std::declval<Tx&>()));
    for (int attempt = 1;; ++attempt) {
      try {
        if constexpr (std::is_void_v<R>) {
          transact([&](Tx& tx) { fn(tx); });
          return;
        } else {
          std::optional<R> result;
          transact([&](Tx& tx) { result.emplace(fn(tx)); });
          return std::move(*result);
        }
      } catch (const RetryTransaction&) {
        if (attempt >= kAttempts) throw StorageError("transaction kept conflicting");
      }
    }
  }
  static constexpr int kAttempts = 8;

protected:
  virtual void transact(const std::function<void(Tx&)>& fn) = 0;
  // Creates the tables or brings them to the newest version.
  void migrate();
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Throws
// StorageError for an unknown scheme or a backend this build lacks.
std::unique_ptr<Storage> OpenStorage(const std::string& url, int poolSize);

// The schema steps, in order; step k brings the database to version k + 1.
std::vector<std::string> SchemaSteps(Dialect d);

}  // namespace matchd
