// Password hashing with Argon2id (libargon2). Only the encoded hash (with
// its salt and costs) is stored. Hashing is memory-hard, so the number of
// hashes computed at once is bounded.
#pragma once

#include <cstdint>
#include <string>

namespace matchd {

struct PasswordCost {
  uint32_t memoryKib = 19456;
  uint32_t iterations = 2;
  uint32_t parallelism = 1;
};

class Passwords {
public:
  explicit Passwords(PasswordCost cost, unsigned concurrent);
  std::string hash(const std::string& password) const;
  bool verify(const std::string& encoded, const std::string& password) const;
  // Spends the time of one verification, for accounts that do not exist.
  void verifyNothing(const std::string& password) const;

private:
  PasswordCost cost_;
  std::string dummy_;
};

}  // namespace matchd
