/*
 * Produces random hex tokens, unbiased random integers below a bound, and SHA-256 or MD5 hex
 * digests, all through OpenSSL. Hex is the shared encoder and Digest runs any OpenSSL digest
 * through it. Every OpenSSL failure here becomes a std::runtime_error rather than a partial
 * result.
 */
#include "server/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace matchd {

namespace {

std::string Hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t k = 0; k < n; ++k) {
    // Each byte becomes two digits, high nibble first, so 0xA5 is written as "a5".
    out[2 * k] = digits[p[k] >> 4];
    out[2 * k + 1] = digits[p[k] & 15];
  }
  return out;
}

std::string Digest(const EVP_MD* md, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1) throw std::runtime_error("digest failed");
  return Hex(out, len);
}

}  // namespace

std::string RandomToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return Hex(bytes, sizeof bytes);
}

unsigned RandomBelow(unsigned n) {
  if (n == 0) return 0;
  // limit is the largest multiple of n not above 0xFFFFFFFF, and draws at or above it are thrown
  // away so each remainder is equally likely. For example, n = 10 gives 0xFFFFFFFF % 10 = 5 and
  // limit 4294967290, so the six values 4294967290..0xFFFFFFFF are redrawn.
  const unsigned limit = 0xFFFFFFFFu - 0xFFFFFFFFu % n;
  for (;;) {
    unsigned v;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) throw std::runtime_error("no random bytes");
    if (v < limit) return v % n;
  }
}

std::string Sha256Hex(const std::string& data) { return Digest(EVP_sha256(), data); }
std::string Md5Hex(const std::string& data) { return Digest(EVP_md5(), data); }

}  // namespace matchd
