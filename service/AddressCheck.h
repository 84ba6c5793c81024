#pragma once
// The own-address check: "/ipcheck.php" of the service answers the caller's
// public address as plain text (at most 31 characters); it is fetched once
// per run and cached.
#include <string>

namespace svc {

constexpr const char* kMsgAddressFailed = "自身のIPの取得に失敗しました。\n";

// The address in the answer, or "" when the answer is not one (status,
// length, characters other than those of an IPv4 or IPv6 address).
std::string ReadAddressAnswer(int status, const std::string& body);

}  // namespace svc
