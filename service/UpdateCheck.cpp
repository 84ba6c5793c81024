/*
 * Runs the start-up version check. Start sends a GET through its own client, and Step polls it
 * once per frame. When the answer arrives, ReadVersionAnswer turns the status and body into a
 * result, and Step acts on it through the prompts. The state moves from Running to a final state,
 * after which Step only returns it.
 */
#include "service/UpdateCheck.h"

#include "service/Endpoints.h"
#include "service/MatchClient.h"
#include "service/ReplyFormat.h"

namespace svc {

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // Whitespace is cut at both ends, so a body such as "1047\n" reads as a number.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

UpdateResult ReadVersionAnswer(int status, const std::string& body, int* published) {
    if (status != 200 || !ToInt(Trimmed(body), published)) return UpdateResult::Failed;
    // With kClientVersion 1047, a published 1047 or lower gives Newest and 1048 gives
    // UpdateAvailable. A non-200 status or a body that is not an integer gives Failed.
    return *published < kClientVersion + 1 ? UpdateResult::Newest : UpdateResult::UpdateAvailable;
}

std::string SupportPageUrl(const std::string& site) {
    std::string base = site;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/support.html#p" + std::to_string(kClientVersion);
}

CUpdateCheck::CUpdateCheck(std::shared_ptr<CSession> session, std::string site, bool quiet, UpdatePrompts prompts)
    : client_(std::make_unique<CMatchClient>(std::move(session))), site_(std::move(site)), quiet_(quiet),
      prompts_(std::move(prompts)) {}

CUpdateCheck::~CUpdateCheck() = default;

void CUpdateCheck::Start() {
    state_ = State::Running;
    client_->StartGet(path::kVersion, kVersionTimeoutMs);
}

CUpdateCheck::State CUpdateCheck::Step() {
    // Once the answer is handled, later calls, including re-entrant ones from the prompts' frames,
    // return the stored state without polling.
    if (state_ != State::Running) return state_;
    const int status = client_->Poll();
    if (status == 0) return state_;
    switch (ReadVersionAnswer(status, client_->TakeBody(), &published_)) {
    case UpdateResult::Newest:
        state_ = State::Newest;
        break;
    case UpdateResult::UpdateAvailable:
        // Marked before the question: its frames call Step again.
        state_ = State::Declined;
        if (prompts_.ask && prompts_.ask(kUpdateCaption, kMsgUpdateAvailable)) {
            state_ = State::Leaving;
            if (prompts_.leave) prompts_.leave(SupportPageUrl(site_));
        }
        break;
    case UpdateResult::Failed:
        state_ = State::Failed;
        if (!quiet_ && prompts_.tell) prompts_.tell(kErrorCaption, kMsgUpdateFailed);
        break;
    }
    return state_;
}

}  // namespace svc
