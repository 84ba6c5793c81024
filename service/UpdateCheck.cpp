#include "service/UpdateCheck.h"

#include "service/ReplyFormat.h"

namespace svc {

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

UpdateResult ReadVersionAnswer(int status, const std::string& body, int* published) {
    if (status != 200 || !ToInt(Trimmed(body), published)) return UpdateResult::Failed;
    return *published < kClientVersion + 1 ? UpdateResult::Newest : UpdateResult::UpdateAvailable;
}

}  // namespace svc
