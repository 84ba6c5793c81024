/*
 * Runs one service request at a time on a worker thread and hands its result back under mutex_.
 * Start and StartGet launch a request, after waiting for any earlier one to finish. Poll, or Wait,
 * which drives the process-wide wait hooks, then collects the status. A status_ of 0 means no
 * answer yet, so callers must not read a reply until Poll or Wait returns non-zero. CSession
 * guards its token with its own mutex.
 */
#include "service/MatchClient.h"

#include <chrono>

namespace svc {

namespace {

WaitHooks& Hooks() {
    // One set of hooks is shared by every client in the process; SetWaitHooks replaces it
    // wholesale.
    static WaitHooks hooks;
    return hooks;
}

}  // namespace

void SetWaitHooks(WaitHooks hooks) { Hooks() = std::move(hooks); }

std::string CSession::Token() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return token_;
}

void CSession::SetToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    token_ = token;
}

CMatchClient::CMatchClient(std::shared_ptr<CSession> session) : session_(std::move(session)) {}

CMatchClient::~CMatchClient() { JoinWorker(); }

void CMatchClient::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

void CMatchClient::Start(const std::string& path, const std::string& params, int timeoutMs) {
    // The lambda holds its own shared_ptr copy, so the session outlives the request even if the
    // client's pointer changes.
    auto session = session_;
    Launch([session, path, params, timeoutMs] { return session->Transport().Post(path, params, timeoutMs); }, true);
}

void CMatchClient::StartGet(const std::string& path, int timeoutMs) {
    auto session = session_;
    Launch([session, path, timeoutMs] { return session->Transport().Get(path, timeoutMs); }, false);
}

void CMatchClient::Launch(std::function<HttpResult()> request, bool parse) {
    // Blocks until any earlier request finishes, so two workers never write the result fields at
    // once.
    JoinWorker();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = 0;
        pending_ = true;
        error_.clear();
    }
    // The worker captures this; the destructor's join keeps the object alive until the worker
    // ends.
    worker_ = std::thread([this, request = std::move(request), parse] {
        HttpResult r = request();
        std::vector<ReplyMap> records;
        std::string error = r.error;
        if (parse && error.empty() && !ParseReply(r.body, &records, &error)) error = "bad reply: " + error;
        std::lock_guard<std::mutex> lock(mutex_);
        records_ = std::move(records);
        body_ = parse ? std::string() : std::move(r.body);
        error_ = std::move(error);
        // A zero status from the transport is mapped to kNoConnection, so 0 keeps meaning "not
        // answered yet".
        status_ = r.status != 0 ? r.status : kNoConnection;
    });
}

int CMatchClient::Poll() {
    int status = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns 0 while the request is unanswered; once a status is taken, it is reset, so a
        // second Poll also returns 0.
        if (status_ == 0) return 0;
        status = status_;
        status_ = 0;
        pending_ = false;
    }
    // Joined after the lock is released, since the worker takes mutex_ at its end.
    JoinWorker();
    if (indicator_) {
        indicator_ = false;
        if (Hooks().hide) Hooks().hide();
    }
    return status;
}

int CMatchClient::Wait(const std::string& caption) {
    WaitHooks& hooks = Hooks();
    if (hooks.show) hooks.show(caption);
    indicator_ = true;
    auto answered = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return status_ != 0;
    };
    bool stayed = true;
    if (hooks.runFrames) {
        // runFrames keeps running frames while checking answered, and returns false if it stopped
        // early.
        stayed = hooks.runFrames(answered);
    } else {
        while (!answered()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // When waiting stopped without an answer, only the indicator is hidden and 0 is returned; the
    // request stays pending for a later Poll.
    if (!stayed && !answered()) {
        indicator_ = false;
        if (hooks.hide) hooks.hide();
        return 0;
    }
    return Poll();
}

bool CMatchClient::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

ReplyMap CMatchClient::TakeReply() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy of the first record, or an empty map when none was parsed; records are kept
    // until ClearReply or the next launch.
    return records_.empty() ? ReplyMap{} : records_.front();
}

std::vector<ReplyMap> CMatchClient::TakeRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::string CMatchClient::TakeBody() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return body_;
}

void CMatchClient::ClearReply() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

std::string CMatchClient::LastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

}  // namespace svc
