#pragma once
// The rules' matching service over the Internet client: the game's
// registration ("/rooms/start" for a free room, "/matchings/start" for a
// matching room) and the result report ("/results/add": the short form from
// a guest, the full form from the host), each on its own client object so
// that they never wait for the lobby's requests.
#include <functional>
#include <memory>
#include <string>

#include "rules/MatchService.h"
#include "service/MatchClient.h"

namespace svc {

// What the service needs to know of the lobby at the moment of a request.
struct GameContext {
    bool host = false;
    bool matching = false;     // a matching room (rank match); else a free room
    int roomId = 0;            // the free room's id at the service
    int matchId = 0;           // the matching room's match id
};

// The status a request ends with when its answer was 200 but unusable (a
// missing or non-integer value, a body that is not of the format).
constexpr int kBadReply = 502;

class CNetMatchService : public IMatchService {
public:
    CNetMatchService(std::shared_ptr<CSession> session, std::function<GameContext()> context);
    int StartRegistration(const int userIds[4]) override;
    int RegistrationStatus(std::string* gameId) override;
    int StartResultReport(bool repeat) override;
    int ResultStatus(std::string* usersRanks) override;

private:
    std::shared_ptr<CSession> session_;
    std::function<GameContext()> context_;
    CMatchClient registration_;
    CMatchClient report_;
    bool registrationStarted_ = false;
    bool reportStarted_ = false;
    bool reportRefused_ = false;
    std::string reportParams_;
    int reportRetries_ = 0;
};

}  // namespace svc
