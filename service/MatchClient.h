#pragma once
// The client of the matching service. A request runs on a worker thread
// while the caller's frames go on: Wait runs frames itself behind the
// connecting indicator until the answer is there, Poll is called once per
// frame by its user. One status and one reply (a map, or a list of maps for
// the room list) are shared under a lock: a request is started only after
// the previous one was taken. The worker of a request is owned by the
// client and joined before the next request and at destruction, so nothing
// outlives the object.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/HttpTransport.h"
#include "service/ReplyFormat.h"

namespace svc {

// Timeouts of the requests: most answer at once; matchmaking may wait a minute.
constexpr int kRequestTimeoutMs = 15000;
constexpr int kMatchTimeoutMs = 75000;

// The access token of the run's session, shared by every client object.
class CSession {
public:
    explicit CSession(std::shared_ptr<ITransport> transport) : transport_(std::move(transport)) {}
    ITransport& Transport() { return *transport_; }
    std::string Token() const;
    void SetToken(const std::string& token);

private:
    std::shared_ptr<ITransport> transport_;
    mutable std::mutex mutex_;
    std::string token_;
};

// What Wait does on a screen: shows and hides the indicator, and runs frames
// until done() is true or the player left (closed the window or asked to
// quit: false). Without hooks Wait sleeps between checks.
struct WaitHooks {
    std::function<void(const std::string& caption)> show;
    std::function<void()> hide;
    std::function<bool(const std::function<bool()>& done)> runFrames;
};
void SetWaitHooks(WaitHooks hooks);

class CMatchClient {
public:
    explicit CMatchClient(std::shared_ptr<CSession> session);
    ~CMatchClient();
    CMatchClient(const CMatchClient&) = delete;
    CMatchClient& operator=(const CMatchClient&) = delete;

    CSession& Session() { return *session_; }

    // Clears the status and starts the request (POST path with params).
    void Start(const std::string& path, const std::string& params, int timeoutMs = kRequestTimeoutMs);
    // A GET whose body is plain text (the version and address checks): TakeBody.
    void StartGet(const std::string& path, int timeoutMs = kRequestTimeoutMs);
    // The blocking form: the caption as the connecting indicator, frames go
    // on until the answer; the status (taken), or 0 when the player left early.
    int Wait(const std::string& caption);
    // The background form: 0 while no answer, else the status (taken).
    int Poll();
    // True while a request runs or its status was not taken.
    bool Pending() const;

    ReplyMap TakeReply() const;          // the first record ({} when none)
    std::vector<ReplyMap> TakeRecords() const;
    std::string TakeBody() const;        // the body of a StartGet
    void ClearReply();
    // Why the last request got no usable answer ("" when it did): no
    // connection, a body that is not of the format, ...
    std::string LastError() const;

private:
    void JoinWorker();
    void Launch(std::function<HttpResult()> request, bool parse);
    std::shared_ptr<CSession> session_;
    std::thread worker_;
    mutable std::mutex mutex_;
    int status_ = 0;
    bool pending_ = false;
    std::vector<ReplyMap> records_;
    std::string error_;
    std::string body_;
    bool indicator_ = false;
};

}  // namespace svc
