#pragma once
// The matching service's request and reply texts.
//
// A request's parameters are "key=value" pairs joined with "&", every value
// percent-encoded (names and passwords may hold "&", "=" and "%").
// A reply body holds one "key=value" line per value, a blank line between
// records (the rooms of the room list); values are percent-encoded UTF-8.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

using ReplyMap = std::map<std::string, std::string>;

// Every byte but A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
std::string PercentEncode(std::string_view text);
// False for a malformed escape ("%" not followed by two hex digits); "+" stays "+".
bool PercentDecode(std::string_view text, std::string* out);

// Bodies longer than this are refused by the transport and the parser.
constexpr std::size_t kMaxReplyBytes = 1 << 20;
// Records of one reply (the room list) at most.
constexpr std::size_t kMaxReplyRecords = 1000;

// Parses a reply body into its records (an empty body: no records). False,
// with *error saying why, for a body that is not of the format: a line
// without "=", an empty or non-ASCII key, a malformed escape, a body or a
// record count over the limits. *records is then empty.
bool ParseReply(std::string_view body, std::vector<ReplyMap>* records, std::string* error);

// A numeric reply value: an optional "-" and 1..10 decimal digits within
// the range of int; anything else is a conversion error ("bad cast").
bool ToInt(const std::string& text, int* out);
// The value of key as an int; false when absent or not an integer.
bool IntOf(const ReplyMap& reply, const char* key, int* out);

// Builds "k1=v1&k2=v2..." in the order given, keys and values percent-encoded
// (the result fields' keys hold brackets).
class CParams {
public:
    CParams& Add(std::string_view key, std::string_view value);
    CParams& Add(std::string_view key, long long value);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace svc
