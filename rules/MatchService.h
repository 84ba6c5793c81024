#pragma once
// What the rules need from the matching-service client: registering a ranked
// game and uploading its result. The client runs each request on its own
// worker and the rules poll the status every frame. Until the Internet client
// is wired in, CNoMatchService answers every request "not available" (status
// 503): nothing is ever reported as recorded when it was not.
#include <string>

class IMatchService {
public:
    virtual ~IMatchService() = default;

    // Registers the game with the user ids of seats 1..4. 0 started, -1 not available.
    virtual int StartRegistration(const int userIds[4]) = 0;
    // 0 while running; else the HTTP status. On 200, *gameId holds "game_id".
    virtual int RegistrationStatus(std::string* gameId) = 0;

    // Uploads the result records (Save().Results). `repeat` marks a second try.
    // 0 started, -1 not available.
    virtual int StartResultReport(bool repeat) = 0;
    // 0 while running; else the HTTP status. On 200, *usersRanks holds "users_ranks".
    virtual int ResultStatus(std::string* usersRanks) = 0;
};

// No matching service in this build: every request fails with status 503.
class CNoMatchService : public IMatchService {
public:
    static constexpr int kUnavailable = 503;
    int StartRegistration(const int*) override { return -1; }
    int RegistrationStatus(std::string*) override { return kUnavailable; }
    int StartResultReport(bool) override { return -1; }
    int ResultStatus(std::string*) override { return kUnavailable; }
};
