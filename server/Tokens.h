// Random tokens and digests (OpenSSL).
#pragma once

#include <string>

namespace matchd {

// 256 random bits as 64 lower-case hex digits.
std::string RandomToken();
// A random integer in [0, n).
unsigned RandomBelow(unsigned n);
std::string Sha256Hex(const std::string& data);
std::string Md5Hex(const std::string& data);

}  // namespace matchd
