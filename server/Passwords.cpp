/*
 * Hashes and checks passwords with Argon2id, while a process-wide semaphore limits how many hashes
 * or checks run at once. The constructor sizes that semaphore and hashes a fixed string.
 * verifyNothing can then spend the time of a real check against that hash.
 */
#include "server/Passwords.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <semaphore>
#include <stdexcept>
#include <vector>

namespace matchd {

namespace {

std::counting_semaphore<1024>& Slots(unsigned n = 0) {
  // The static is built on the first call only, and later values of n are ignored. A value of 0
  // gives 2 slots, and anything above 1024 is capped at 1024.
  static std::counting_semaphore<1024> slots(n == 0 ? 2 : (n > 1024 ? 1024 : n));
  return slots;
}

struct Slot {
  Slot() { Slots().acquire(); }
  ~Slot() { Slots().release(); }
};

}  // namespace

Passwords::Passwords(PasswordCost cost, unsigned concurrent) : cost_(cost) {
  Slots(concurrent);
  dummy_ = hash("not a password of anybody");
}

std::string Passwords::hash(const std::string& password) const {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("no random bytes");
  const size_t len = argon2_encodedlen(cost_.iterations, cost_.memoryKib, cost_.parallelism, sizeof salt, 32,
                                       Argon2_id);
  std::vector<char> encoded(len);
  Slot slot;
  int rc = argon2id_hash_encoded(cost_.iterations, cost_.memoryKib, cost_.parallelism, password.data(),
                                 password.size(), salt, sizeof salt, 32, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) throw std::runtime_error(std::string("argon2: ") + argon2_error_message(rc));
  // libargon2 ends the encoded hash with a NUL, so the returned string stops there rather than at
  // the buffer size.
  return encoded.data();
}

bool Passwords::verify(const std::string& encoded, const std::string& password) const {
  Slot slot;
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void Passwords::verifyNothing(const std::string& password) const { verify(dummy_, password); }

}  // namespace matchd
