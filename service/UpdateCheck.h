#pragma once
// The update check: the service publishes the newest client version as a
// plain number at "/patchversion_webt.txt"; a number below 1048 means this
// client (1047) is the newest.
#include <functional>
#include <memory>
#include <string>

namespace svc {

class CSession;
class CMatchClient;

constexpr int kClientVersion = 1047;
constexpr const char* kMsgUpdateAvailable =
    "最新のアップデータがあります。\nヴェルモラPCを終了し、ダウンロードページを開きますか？\n（強く推奨）";
constexpr const char* kMsgUpdateFailed =
    "アップデータの検索に失敗しました。\nアップデータの検索を自動で行いたくない場合はコンフィグから設定を変更して下さい。\n";
constexpr const char* kUpdateCaption = "Brannock Message";
constexpr const char* kErrorCaption = "ERROR";
// The version request gives up sooner than the others: nobody waits for it.
constexpr int kVersionTimeoutMs = 8000;

enum class UpdateResult { Newest, UpdateAvailable, Failed };
// The answer (status and body) of the version request.
UpdateResult ReadVersionAnswer(int status, const std::string& body, int* published);

// The maker's support page of this version on its web site ("https://host",
// a trailing "/" or not).
std::string SupportPageUrl(const std::string& site);

// What the check shows. ask: a yes/no question (true for yes); tell: a
// message; leave: opens the address and ends the application.
struct UpdatePrompts {
    std::function<bool(const std::string& caption, const std::string& text)> ask;
    std::function<void(const std::string& caption, const std::string& text)> tell;
    std::function<void(const std::string& url)> leave;
};

// The check at start-up: the request runs on a worker while the frames go
// on; Step, called once per frame where a box may be shown, acts on the
// answer once. A newer version asks whether to open the download page (and
// leave); a failure says so unless the check is quiet.
class CUpdateCheck {
public:
    enum class State { Running, Newest, Declined, Leaving, Failed };
    CUpdateCheck(std::shared_ptr<CSession> session, std::string site, bool quiet, UpdatePrompts prompts);
    ~CUpdateCheck();
    void Start();
    State Step();
    // The client is the newest (the answer came and said so).
    bool Newest() const { return state_ == State::Newest; }
    int Published() const { return published_; }

private:
    std::unique_ptr<CMatchClient> client_;
    std::string site_;
    bool quiet_;
    UpdatePrompts prompts_;
    State state_ = State::Running;
    int published_ = 0;
};

}  // namespace svc
