#pragma once
// Internet play from the title: the session at the matching service (the
// account entry, creating an account, the login), matchmaking, the free room
// list and joining a room of it, and a free room hosted from the title kept
// registered at the service while its lobby is open. Every request is a
// blocking one (the connecting indicator, the screen keeps moving); a closed
// window ends it early and it counts as no answer. The password stays in
// memory: the save file's field is written empty, and it is typed again
// after a restart.
#include <memory>
#include <string>

#include "service/RoomRenewal.h"

namespace svc {
class CSession;
class CMatchClient;
class ITransport;
}  // namespace svc

// Texts of the account dialogs.
namespace INETTEXT {
constexpr const char* kAskCreate =
    "アカウントを新しく作成しますか？\n（いいえ: 登録済みのアカウントでログイン）";
constexpr const char* kAskName = "プレイヤーネームを入力して下さい...\n(全角/半角合わせて7文字以内)\n\n";
constexpr const char* kAskMail = "メールアドレスを入力して下さい...\n";
constexpr const char* kAskMailAgain = "もう一度メールアドレスを入力して下さい...\n";
constexpr const char* kMailsDiffer = "入力されたメールアドレスが違います。\nご確認下さい。";
constexpr const char* kMailUsed = "このメールアドレスは既に登録済です。";
constexpr const char* kAskPassword = "パスワードを入力して下さい...（英数字6～20文字）\n";
constexpr const char* kPasswordLength = "パスワードは6文字以上20文字以下です。";
constexpr const char* kAskPasswordAgain = "もう一度パスワードを入力して下さい...\n";
constexpr const char* kPasswordsDiffer = "入力されたパスワードが違います。\nご確認下さい。";
constexpr const char* kRefused = "アカウントを認証しませんでした。\nインターネット対戦は使用できません。";
constexpr const char* kSaveFailed =
    "データの保存に失敗しました。\nゲームをProgram Files以下に保存していないかご確認下さい。\n(%s)";
constexpr const char* kRoomNotFound = "部屋が見つかりませんでした。:%d";
constexpr const char* kRoomSessionLost = "セッションが切断されています。\n再度ログインします……。";
constexpr const char* kAskRoomPassword = "パスワードを入力して下さい\n\n";
constexpr const char* kAskRankMatch = "ランクマッチで対戦しますか？\n（いいえ: フリー対戦）";
constexpr const char* kAskHostRoom = "部屋を作成しますか？\n（いいえ: 部屋の一覧から参加）";
constexpr const char* kAskRoomName = "部屋の名前を入力して下さい...\n\n";
constexpr const char* kAskNewRoomPassword = "部屋のパスワードを入力して下さい...\n(なしの場合は空欄のまま)\n\n";
}  // namespace INETTEXT

class CInternetMenu {
public:
    // Results of matchmaking.
    enum : int { MATCH_NONE = 0, MATCH_HOST = 1, MATCH_GUEST = 2, MATCH_SESSION_LOST = -2 };
    // Results of picking a room of the list.
    enum class RoomPick { Nothing, Join, Refresh, LoggedOut };

    CInternetMenu();
    ~CInternetMenu();

    // The transport requests go through; tests give a fake one. Without one
    // the service of the settings (address, certificates) is used.
    void SetTransport(std::shared_ptr<svc::ITransport> transport);
    svc::CSession& Session();
    bool LoggedIn() const;
    // Forgets the access token (the service answered 401).
    void Logout();

    // A session for Internet play: the account entry (creating an account or
    // logging in with one) when there is none yet, the login when the
    // password is not known (a restart). False when the player declined or
    // the service refused; the player was told why.
    bool EnsureSession();
    // The account creation dialogs, ending in the login. False when declined or failed.
    bool CreateAccount();
    // The login: askFirst asks for the mail address and the password first
    // (else the account record's are sent). Asks again after a refusal.
    bool Login(bool askFirst);

    // Matchmaking: the quiet update check, the port mapping (USE_UPNP), the
    // port listened on while the service tries it, then "/matchings/match".
    // MATCH_HOST, MATCH_GUEST (the save data's match record holds the host),
    // MATCH_SESSION_LOST (401, the token is forgotten) or MATCH_NONE.
    int Matchmake(bool askGuest, int ngMatchId);
    // "/rooms/index" into the save data's room list. The status (0 no answer).
    int RefreshRooms();
    // The room of a row: its host's address, port and the password typed for
    // it. Join: *address, *port, *password are set.
    RoomPick PickRoom(int row, std::string* address, int* port, std::string* password);
    // Asks for the name (and a password) of a free room to host. False when cancelled.
    bool AskRoom(std::string* name, std::string* password);

    // Each frame: a free room hosted from here is registered while its lobby
    // is open (again when its players change, and now and then), and deleted
    // when the lobby is left; a matching room is closed or left at the
    // service when its lobby goes.
    void Frame();
    // This machine's public address as the service sees it, asked once per
    // run ("" when the check failed; the player was told).
    std::string OwnAddress();
    // The free room this machine is about to host (its lobby is asked for).
    void HostingRoom(const std::string& name);
    // Host of a matching room: a user left its lobby.
    void Kick(int userId);

private:
    int WaitFor(const std::string& path, const std::string& params, const char* caption, int timeoutMs = 0);
    bool ReadAccountInput(bool* declined);
    void Say(const std::string& text);
    void RoomEdited(int status);
    void RoomRegistrationFrame();
    void MatchingRoomFrame();

    std::shared_ptr<svc::ITransport> transport_;
    std::shared_ptr<svc::CSession> session_;
    std::unique_ptr<svc::CMatchClient> client_;
    std::unique_ptr<svc::CMatchClient> room_;   // the room's registration and closing
    std::unique_ptr<svc::CMatchClient> kick_;
    bool serviceInstalled_ = false;
    std::string ownAddress_;
    // The free room hosted from here: its name, its id at the service, what
    // was last sent and when it is sent again (ms clock).
    std::string roomName_;
    int roomId_ = 0;
    bool roomRequest_ = false;      // a request of room_ runs
    bool roomEdit_ = false;         // ... and it is a registration
    bool roomLobbySeen_ = false;
    svc::CRoomRenewal renewal_;
    // The matching room of the last matchmaking, while its lobby is open.
    bool matchLobbySeen_ = false;
    bool matchStarted_ = false;
};

// The one of the process.
CInternetMenu& InternetMenu();
