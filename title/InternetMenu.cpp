/*
 * Carries the player's account, matchmaking and room listing through the matchmaking service, all
 * through one shared menu object. `Session` builds one session and three clients on first use.
 * `client_` serves the requests the menu blocks on. `room_` carries room registration, polled by
 * `Frame` each network poll. `kick_` sends kicks nobody waits for. The first successful `Login`
 * installs the world's match service and the frame hook, so from then on `Frame` keeps the hosted
 * room's listing and the matching room at the service in step with the world's state.
 * `SetTransport` drops the session, clients and room state, but not those installed hooks.
 */
#include "title/InternetMenu.h"

#include "app/InternetPlay.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/AppHooks.h"
#include "app/Config.h"
#include "app/InternetPlay.h"
#include "app/SaveData.h"
#include "display/StdBox.h"
#include "net/Lobby.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "rules/World.h"
#include "service/AddressCheck.h"
#include "service/Endpoints.h"
#include "service/HttpTransport.h"
#include "service/MatchClient.h"
#include "service/NetMatchService.h"
#include "service/UpdateCheck.h"
#include "util/Sjis.h"

namespace {

// A free room is registered again this often (ms) while nothing changes.
// The player name keeps at most this many characters.
constexpr std::size_t kNameChars = 7;
// Both bounds are inclusive and count bytes, since `password.size()` is used: 6 to 20 bytes pass,
// 5 or 21 are refused.
constexpr std::size_t kPasswordMin = 6, kPasswordMax = 20;

// Turns a fixed-size character field of the save record into a string through the sjis helper.
std::string Field(const char* field, std::size_t size) { return sjis::FromField(field, size); }

// A text input; false when cancelled.
bool Ask(const char* prompt, std::string* out, bool singleByte) {
    // Any result of zero or more counts as accepted; only a negative result means the player
    // cancelled.
    return US::InputText(prompt, out, singleByte, false, 1.0) >= 0;
}

// The service's probe of the game port is over: stop listening and drop
// whatever it connected.
void StopPortProbe() {
    plat::StopListenNetWork();
    // Each accepted connection is closed, until the call returns no positive handle.
    for (int h = plat::GetNewAcceptNetWork(); h > 0; h = plat::GetNewAcceptNetWork()) plat::CloseNetWork(h);
    // Lost-connection notices are only drained; nothing is done with them.
    for (int h = plat::GetLostNetWork(); h > 0; h = plat::GetLostNetWork()) {
    }
}

}  // namespace

CInternetMenu& InternetMenu() {
    // Never destroyed: a request still running when the game ends (the
    // player closed the window during matchmaking) must not hold the exit
    // until the service answers.
    static CInternetMenu* menu = new CInternetMenu;
    return *menu;
}

CInternetMenu::CInternetMenu() = default;
CInternetMenu::~CInternetMenu() = default;

// With the session and clients gone, the next `Session` call builds them anew on the new
// transport. The cached own address and the hosted room's state are forgotten too.
// `serviceInstalled_` is not reset, so the hooks installed by an earlier login stay.
void CInternetMenu::SetTransport(std::shared_ptr<svc::ITransport> transport) {
    kick_.reset();
    room_.reset();
    client_.reset();
    session_.reset();
    ownAddress_.clear();
    transport_ = std::move(transport);
    roomName_.clear();
    roomId_ = 0;
    roomRequest_ = roomEdit_ = roomLobbySeen_ = matchLobbySeen_ = matchStarted_ = false;
}

// All three clients share this one session, so the token set at login applies to room edits and
// kicks as well. Without a transport set, the configured service transport is used.
svc::CSession& CInternetMenu::Session() {
    if (!session_) {
        if (!transport_) transport_ = ConfiguredServiceTransport();
        session_ = std::make_shared<svc::CSession>(transport_);
        client_ = std::make_unique<svc::CMatchClient>(session_);
        room_ = std::make_unique<svc::CMatchClient>(session_);
        kick_ = std::make_unique<svc::CMatchClient>(session_);
    }
    return *session_;
}

// Logged in means a session exists and holds a non-empty token; `Logout` only empties the token.
bool CInternetMenu::LoggedIn() const { return session_ && !session_->Token().empty(); }

void CInternetMenu::Logout() {
    if (session_) session_->SetToken("");
}

void CInternetMenu::Say(const std::string& text) { US::ShowMessageF("%s", text.c_str()); }

// The previous reply is cleared before the request starts, so `TakeReply` afterwards sees only
// this answer. A timeout of zero or less uses the default. Callers treat a status of 0 as no
// answer and end without a message of their own.
int CInternetMenu::WaitFor(const std::string& path, const std::string& params, const char* caption, int timeoutMs) {
    Session();
    client_->ClearReply();
    client_->Start(path, params, timeoutMs > 0 ? timeoutMs : svc::kRequestTimeoutMs);
    return client_->Wait(caption);
}

// A saved account with a password logs in without asking. A saved account without one opens the
// login form. Otherwise the player is offered a new account, and declining also leads to the login
// form.
bool CInternetMenu::EnsureSession() {
    if (LoggedIn()) return true;
    const AccountRecord& a = Save().Account;
    if (a.AccountPresent && a.Password[0] != '\0') return Login(false);
    if (a.AccountPresent) return Login(true);
    if (US::AskYesNo(INETTEXT::kAskCreate, 1.5, false)) return CreateAccount();
    return Login(true);
}

bool CInternetMenu::CreateAccount() {
    std::string name, mail, password;
    for (;;) {
        // 1. The player name.
        do {
            if (!Ask(INETTEXT::kAskName, &name, false)) {
                Say(INETTEXT::kRefused);
                return false;
            }
            // The name is cut to seven characters; an empty name is asked for again.
            name = sjis::CutToChars(name, kNameChars);
        } while (name.empty());
        // 2. The mail address, twice, not registered yet.
        for (;;) {
            std::string again;
            if (!Ask(INETTEXT::kAskMail, &mail, true) || !Ask(INETTEXT::kAskMailAgain, &again, true)) {
                Say(INETTEXT::kRefused);
                return false;
            }
            // An empty address or two differing entries asks for both again.
            if (mail != again || mail.empty()) {
                Say(INETTEXT::kMailsDiffer);
                continue;
            }
            const int status = WaitFor(svc::path::kCheckAccount, svc::CheckAccountParams(mail), svc::kCaptionConnecting);
            if (status == 0) return false;
            int used = -1;
            // A used flag other than 0 or 1 is treated like a service failure and reported as
            // status 500.
            if (status != 200 || !svc::ReadUsedFlag(client_->TakeReply(), &used) || (used != 0 && used != 1)) {
                Say(svc::StatusMessage(svc::Op::CheckAccount, 500));
                return false;
            }
            if (used == 0) break;
            Say(INETTEXT::kMailUsed);
        }
        // 3. The password, twice.
        for (;;) {
            std::string again;
            if (!Ask(INETTEXT::kAskPassword, &password, true)) {
                Say(INETTEXT::kRefused);
                return false;
            }
            // The length is checked before the repeat is asked for, so a bad length only asks for
            // the first entry again.
            if (password.size() < kPasswordMin || password.size() > kPasswordMax) {
                Say(INETTEXT::kPasswordLength);
                continue;
            }
            if (!Ask(INETTEXT::kAskPasswordAgain, &again, true)) {
                Say(INETTEXT::kRefused);
                return false;
            }
            if (password == again) break;
            Say(INETTEXT::kPasswordsDiffer);
        }
        // 4. Confirmation; "no" starts over from the name.
        const std::string confirm =
            "以下の通りで宜しいですか？\nUserName: " + name + "\nMail: " + mail + "\nPass: ****\n";
        // Answering no repeats all four steps from the name.
        if (US::AskYesNo(confirm, 1.5, false)) break;
    }
    // 5. The account at the service.
    const int status = WaitFor(svc::path::kAddUser, svc::AddUserParams(name, mail, password), svc::kCaptionConnecting);
    if (status == 0) return false;
    int userId = 0;
    if (status != 200) {
        Say(svc::StatusMessage(svc::Op::AddUser, status));
        return false;
    }
    // A 200 answer without a readable user id ends the creation, and nothing is stored in the save
    // record.
    if (!svc::ReadUserId(client_->TakeReply(), &userId)) {
        Say(svc::kMsgBadReply);
        return false;
    }
    // The new account, password included, goes into the save record so that `Login(false)` can
    // send it straight away.
    AccountRecord& a = Save().Account;
    a.UserId = userId;
    a.AccountPresent = 1;
    sjis::ToField(name, a.PlayerName, sizeof a.PlayerName);
    sjis::ToField(mail, a.Account, sizeof a.Account);
    sjis::ToField(password, a.Password, sizeof a.Password);
    // 6. The login with what was just registered.
    return Login(false);
}

bool CInternetMenu::ReadAccountInput(bool* declined) {
    // The account of the save file is filled in: after a restart only the
    // password is typed again.
    std::string mail = Field(Save().Account.Account, sizeof Save().Account.Account), password;
    // `declined` is set only when the player cancels the form.
    if (US::InputLogin(&mail, &password) < 0) {
        *declined = true;
        return false;
    }
    AccountRecord& a = Save().Account;
    sjis::ToField(mail, a.Account, sizeof a.Account);
    // Kept in memory only: the save file's password field is written empty.
    sjis::ToField(password, a.Password, sizeof a.Password);
    return true;
}

bool CInternetMenu::Login(bool askFirst) {
    Session();
    // The first round asks only when `askFirst` is true; every later round asks again.
    for (bool ask = askFirst;; ask = true) {
        if (ask) {
            bool declined = false;
            if (!ReadAccountInput(&declined)) {
                Say(INETTEXT::kRefused);
                return false;
            }
        }
        AccountRecord& a = Save().Account;
        const int status = WaitFor(svc::path::kLogin,
                                   svc::LoginParams(Field(a.Account, sizeof a.Account), Field(a.Password, sizeof a.Password)),
                                   svc::kCaptionLogin);
        if (status == 0) return false;
        // 500 and 503 end the login. Any other non-200 status shows its message and asks for the
        // account again.
        if (status == 500 || status == 503) {
            Say(svc::StatusMessage(svc::Op::Login, status));
            return false;
        }
        if (status != 200) {
            Say(svc::StatusMessage(svc::Op::Login, status));
            continue;
        }
        std::string token;
        int today = 0;
        // Values the login reply carries that cannot be read also lead back to the form.
        if (!svc::ReadLogin(client_->TakeReply(), Save(), &token, &today)) {
            Say(svc::kMsgLoginBadValues);
            continue;
        }
        session_->SetToken(token);
        a.AccountPresent = 1;
        // A failed save is only reported; the login still succeeds.
        if (Save().WriteSaveFile() != 0) US::ShowMessageF(INETTEXT::kSaveFailed, kSaveFileName);
        // Games started from here are registered and reported at the service.
        if (!serviceInstalled_) {
            serviceInstalled_ = true;
            InstallWorldMatchService(session_);
            // The host of a matching room tells the service who left it.
            if (auto* lobby = dynamic_cast<net::CLobby*>(World().Network()); lobby && !lobby->Hooks().kickMatchingUser)
                lobby->Hooks().kickMatchingUser = [](int userId) { InternetMenu().Kick(userId); };
            // The hosted room's registration goes on each frame, in the lobby and in the game.
            auto poll = Hooks().networkPoll;
            // The previous poll hook still runs first, and `Frame` runs after it.
            Hooks().networkPoll = [poll] {
                if (poll) poll();
                InternetMenu().Frame();
            };
        }
        Say(svc::kMsgLoginOk);
        return true;
    }
}

int CInternetMenu::Matchmake(bool askGuest, int ngMatchId) {
    Session();
    // 1. Only the newest client may match (a failed check counts as not newest).
    client_->StartGet(svc::path::kVersion);
    const int versionStatus = client_->Wait(svc::kCaptionConnecting);
    if (versionStatus == 0) return MATCH_NONE;
    int published = 0;
    // Anything other than `Newest` refuses matching, including a failed or unreadable version
    // check.
    if (svc::ReadVersionAnswer(versionStatus, client_->TakeBody(), &published) != svc::UpdateResult::Newest) {
        Say(svc::kMsgNotNewest);
        return MATCH_NONE;
    }
    // 2. The port on the router, and listened on while the service tries it.
    const int port = Cfg().UsingPortNumber;
    // Port mapping is tried only when the configuration enables it and the lobby offers the hook.
    if (auto* lobby = dynamic_cast<net::CLobby*>(World().Network()); Cfg().USE_UPNP && lobby && lobby->Hooks().mapPort)
        lobby->Hooks().mapPort(port);
    const bool listening = plat::PreparationListenNetWork(port) == 0;
    // The match record is cleared before the request, so `ReadMatch` fills a fresh one.
    Save().Match = MatchRecord{};
    // The guest role is asked for when the caller wants it or when the last match found the port
    // unreachable.
    const bool guest = askGuest || Save().Account.AskGuestRole != 0;
    const int status = WaitFor(svc::path::kMatch,
                               svc::MatchParams(session_->Token(), port, guest ? 1 : 0, 0, svc::kClientCrc,
                                                Cfg().FORCE_HOST, ngMatchId),
                               svc::kCaptionMatching, svc::kMatchTimeoutMs);
    // The probe is stopped whatever the status, including a timeout, but only if listening had
    // started.
    if (listening) StopPortProbe();
    if (status == 0) return MATCH_NONE;
    // 3. The answer.
    if (status != 200) {
        Say(svc::StatusMessage(svc::Op::Match, status));
        // 401 means the session is no longer valid: the token is dropped and the caller is told to
        // log in again.
        if (status == 401) {
            Logout();
            return MATCH_SESSION_LOST;
        }
        return MATCH_NONE;
    }
    int matchStatus = 0, listen = 0;
    if (!svc::ReadMatch(client_->TakeReply(), Save(), &matchStatus, &listen)) {
        Say(svc::kMsgBadReply);
        return MATCH_NONE;
    }
    // A port the service could not reach asks for the guest role next time.
    Save().Account.AskGuestRole = listen == 2 ? 1 : 0;
    // Only match states 1 and 2 go on; every other value is reported with the message for status
    // 210.
    if (matchStatus == 3 || (matchStatus != 1 && matchStatus != 2)) {
        Say(svc::StatusMessage(svc::Op::Match, 210));
        return MATCH_NONE;
    }
    // Reset so that `MatchingRoomFrame` waits for this match's lobby before it closes or leaves
    // anything.
    matchLobbySeen_ = false;
    return Save().Match.Guest ? MATCH_GUEST : MATCH_HOST;
}

int CInternetMenu::RefreshRooms() {
    // The return value is 0 for no answer, the HTTP status, or `kBadReply` when the list could not
    // be read.
    const int status = WaitFor(svc::path::kRoomIndex, svc::RoomIndexParams(Session().Token()), svc::kCaptionConnecting);
    if (status == 0) return 0;
    if (status != 200) {
        Say(svc::StatusMessage(svc::Op::RoomIndex, status));
        if (status == 401) Logout();
        return status;
    }
    if (!svc::ReadRoomList(client_->TakeRecords(), &Save().Rooms)) {
        Say(svc::kMsgBadReply);
        return svc::kBadReply;
    }
    return status;
}

CInternetMenu::RoomPick CInternetMenu::PickRoom(int row, std::string* address, int* port, std::string* password) {
    const auto& rooms = Save().Rooms.Rooms;
    // `row` indexes the last fetched room list; a row outside it picks nothing.
    if (row < 0 || row >= static_cast<int>(rooms.size())) return RoomPick::Nothing;
    int roomId = 0;
    if (!svc::ToInt(rooms[static_cast<std::size_t>(row)].at("room_id"), &roomId)) return RoomPick::Nothing;
    const int status =
        WaitFor(svc::path::kRoomInfo, svc::RoomInfoParams(Session().Token(), roomId), svc::kCaptionConnecting);
    if (status == 0) return RoomPick::Nothing;
    if (status == 400) {
        // 400 means the room is gone: the message shows the 1-based row, and the caller is told to
        // refresh the list.
        US::ShowMessageF(INETTEXT::kRoomNotFound, row + 1);
        return RoomPick::Refresh;
    }
    if (status == 401) {
        Say(INETTEXT::kRoomSessionLost);
        Logout();
        return RoomPick::LoggedOut;
    }
    if (status != 200) {
        Say(svc::StatusMessage(svc::Op::RoomInfo, status));
        return RoomPick::Nothing;
    }
    int privateFlag = 0;
    if (!svc::ReadRoomInfo(client_->TakeReply(), address, port, &privateFlag)) {
        Say(svc::kMsgBadReply);
        return RoomPick::Nothing;
    }
    password->clear();
    // A password is asked for only for a private room (flag 1); cancelling it joins nothing.
    if (privateFlag == 1 && US::InputText(INETTEXT::kAskRoomPassword, password, true, false, 1.0) < 0)
        return RoomPick::Nothing;
    return RoomPick::Join;
}

bool CInternetMenu::AskRoom(std::string* name, std::string* password) {
    do {
        if (!Ask(INETTEXT::kAskRoomName, name, false)) return false;
    } while (name->empty());
    // The room password may be left empty; only the name must not be.
    if (!Ask(INETTEXT::kAskNewRoomPassword, password, true)) return false;
    return true;
}

std::string CInternetMenu::OwnAddress() {
    // Only a non-empty address is cached, so after a failure the next call asks the service again.
    if (!ownAddress_.empty()) return ownAddress_;
    Session();
    client_->StartGet(svc::path::kAddressCheck);
    const int status = client_->Wait(svc::kCaptionConnecting);
    if (status == 0) return "";
    ownAddress_ = svc::ReadAddressAnswer(status, client_->TakeBody());
    if (ownAddress_.empty()) Say(svc::kMsgAddressFailed);
    return ownAddress_;
}

// With `roomId_` at 0, the next edit request carries id 0, and the `room_id` in its answer becomes
// the room's id.
void CInternetMenu::HostingRoom(const std::string& name) {
    roomName_ = name;
    roomId_ = 0;
    roomLobbySeen_ = false;
    renewal_.Reset();
}

void CInternetMenu::Frame() {
    if (!session_) return;
    // Only one room request runs at a time. While it is still running (`Poll` gives 0) the frame
    // does nothing else, so no new request can start over it. Only edit answers are read; delete
    // and leave answers are dropped.
    if (roomRequest_) {
        const int status = room_->Poll();
        if (status == 0) return;
        roomRequest_ = false;
        if (std::exchange(roomEdit_, false)) RoomEdited(status);
    }
    RoomRegistrationFrame();
    MatchingRoomFrame();
}

// A failure before the room has an id stops the listing. A failure after the room has one keeps
// the old id and is not reported.
void CInternetMenu::RoomEdited(int status) {
    int id = 0;
    if (roomName_.empty()) return;
    if (status == 200 && svc::IntOf(room_->TakeReply(), "room_id", &id) && id > 0) {
        roomId_ = id;
        World().RoomId = id;
        // The room's game is registered at the service when it starts.
        World().Registered = 1;
    } else if (roomId_ == 0) {
        // The room could not be listed: the lobby goes on unlisted.
        Say(svc::StatusMessage(svc::Op::RoomEdit, status == 200 ? svc::kBadReply : status));
        roomName_.clear();
    }
}

void CInternetMenu::RoomRegistrationFrame() {
    if (roomName_.empty() && roomId_ == 0) return;
    CWorld& w = World();
    // Hosting means the world runs a lobby or game as network host, outside a matching room.
    const bool hosting = w.State != 0 && w.Network() && w.Network()->IsHost() && !w.MatchingRoom;
    if (hosting) roomLobbySeen_ = true;
    if (!hosting) {
        // The lobby was left: the room goes from the list.
        if (!roomLobbySeen_) return;
        const std::string token = session_->Token();
        // The delete is sent only when the room has an id and the player is logged in; the local
        // state is cleared either way.
        if (roomId_ > 0 && !token.empty()) {
            room_->Start(svc::path::kRoomDelete, svc::RoomDeleteParams(token, roomId_));
            roomRequest_ = true;
        }
        roomName_.clear();
        roomId_ = 0;
        roomLobbySeen_ = false;
        return;
    }
    if (roomName_.empty()) return;
    // For example, an empty player list counts as 1, and a `PlayerCount` of 6 is sent as 4.
    const int count = std::max(static_cast<int>(w.Players.size()), 1);
    const int players = std::clamp(w.PlayerCount, 1, 4);
    if (!renewal_.Due(count, players, plat::GetNowCount())) return;
    room_->Start(svc::path::kRoomEdit, svc::RoomEditParams(session_->Token(), roomId_, count, roomName_,
                                                           w.PasswordRoom, players, Cfg().UsingPortNumber));
    roomRequest_ = roomEdit_ = true;
}

void CInternetMenu::MatchingRoomFrame() {
    const CWorld& w = World();
    const MatchRecord& m = Save().Match;
    // The matching room is handled only for a known match and when no room request is running.
    if (m.MatchId <= 0 || roomRequest_) return;
    if (w.State != 0 && w.MatchingRoom) {
        matchLobbySeen_ = true;
        // State 2 marks that the match's game started, which later decides whether a guest sends a
        // leave.
        if (w.State == 2) matchStarted_ = true;
        return;
    }
    // The rest runs once, on the first frame with state 0 after the matching lobby was seen.
    if (!matchLobbySeen_ || w.State != 0) return;
    matchLobbySeen_ = false;
    const std::string token = session_->Token();
    // The host closes its matching room; a guest whose game never started leaves it.
    if (!token.empty() && !m.Guest) {
        room_->Start(svc::path::kMatchDelete, svc::MatchIdParams(token, m.MatchId));
        roomRequest_ = true;
    } else if (!token.empty() && !matchStarted_) {
        room_->Start(svc::path::kMatchLeave, svc::MatchIdParams(token, m.MatchId));
        roomRequest_ = true;
    }
    matchStarted_ = false;
}

void CInternetMenu::Kick(int userId) {
    const int matchId = Save().Match.MatchId;
    // Nothing is sent without a session, a match, or a positive user id. `kick_` is its own
    // client, so a kick does not disturb `client_` or `room_`.
    if (!session_ || matchId <= 0 || userId <= 0) return;
    // Nobody waits for the answer: the next one starts when this one is done.
    kick_->Start(svc::path::kMatchKick, svc::MatchKickParams(session_->Token(), matchId, userId));
}
