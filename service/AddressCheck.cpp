/*
 * Accepts the own-address answer only on status 200, with trailing whitespace removed, 1 to 31
 * characters long, and made only of hex digits, dots and colons.
 */
#include "service/AddressCheck.h"

#include <cctype>

namespace svc {

std::string ReadAddressAnswer(int status, const std::string& body) {
    if (status != 200) return "";
    std::string text = body;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty() || text.size() > 31) return "";
    for (unsigned char c : text)
        if (!(std::isxdigit(c) || c == '.' || c == ':')) return "";
    return text;
}

}  // namespace svc
