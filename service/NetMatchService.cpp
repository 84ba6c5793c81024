#include "service/NetMatchService.h"

#include <cstdio>

#include "app/SaveData.h"
#include "platform/System.h"
#include "service/Endpoints.h"

namespace svc {

namespace {

// Times the host's full report is sent again while the service answers 202
// (kept, no other player confirmed it yet); the service waits a while for
// the others' reports each time.
constexpr int kReportRetries = 2;

bool NumericGameId(const char* id) {
    int v;
    return ToInt(id, &v) && v > 0;
}

}  // namespace

CNetMatchService::CNetMatchService(std::shared_ptr<CSession> session, std::function<GameContext()> context)
    : session_(session), context_(std::move(context)), registration_(session), report_(session) {}

int CNetMatchService::StartRegistration(const int userIds[4]) {
    const GameContext c = context_();
    const std::string token = session_->Token();
    if (!c.host || token.empty()) return -1;
    if (c.matching) {
        if (c.matchId <= 0) return -1;
        registration_.Start(path::kMatchStart, MatchIdParams(token, c.matchId));
    } else {
        if (c.roomId <= 0) return -1;
        registration_.Start(path::kRoomStart, RoomStartParams(token, c.roomId, userIds));
    }
    registrationStarted_ = true;
    return 0;
}

int CNetMatchService::RegistrationStatus(std::string* gameId) {
    if (!registrationStarted_) return CNoMatchService::kUnavailable;
    const int status = registration_.Poll();
    if (status == 0) return 0;
    registrationStarted_ = false;
    if (status != 200) {
        plat::LogPrintf("[SERVER] game registration: %d %s\n", status, registration_.LastError().c_str());
        return status;
    }
    if (!ReadGameId(registration_.TakeReply(), gameId)) {
        plat::LogPrintf("[SERVER] game registration: no usable game_id %s\n", registration_.LastError().c_str());
        return kBadReply;
    }
    return 200;
}

int CNetMatchService::StartResultReport(bool repeat) {
    const GameContext c = context_();
    const std::string token = session_->Token();
    // Only a game made by matchmaking is rated; a free room's game is not reported.
    if (!c.matching || token.empty() || !NumericGameId(Save().GameId)) {
        reportRefused_ = true;
        return -1;
    }
    if (reportStarted_ || report_.Pending()) return 0;  // one report at a time
    reportParams_ = ResultParams(token, Save().GameId, Save().Results, c.host);
    reportRetries_ = c.host ? kReportRetries : 0;
    report_.Start(path::kResultAdd, reportParams_);
    reportStarted_ = true;
    (void)repeat;
    return 0;
}

int CNetMatchService::ResultStatus(std::string* usersRanks) {
    if (!reportStarted_) {
        // Not started yet (the host waits for the others' acknowledgements),
        // or there is nothing to report: not available.
        if (!reportRefused_) return 0;
        reportRefused_ = false;
        return CNoMatchService::kUnavailable;
    }
    int status = report_.Poll();
    if (status == 0) return 0;
    if (status == 202 && reportRetries_ > 0) {
        --reportRetries_;
        report_.Start(path::kResultAdd, reportParams_);
        return 0;
    }
    reportStarted_ = false;
    if (status == 200) {
        const ReplyMap reply = report_.TakeReply();
        const auto it = reply.find("users_ranks");
        if (it == reply.end() && !report_.LastError().empty()) return kBadReply;
        *usersRanks = it == reply.end() ? std::string() : it->second;
    } else {
        plat::LogPrintf("[SERVER] result report: %d %s\n", status, report_.LastError().c_str());
    }
    return status;
}

}  // namespace svc
