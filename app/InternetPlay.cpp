/*
 * Runs the online part of a session as a stage machine. The caller invokes Step each frame; each
 * stage starts one request on client_, and the next Step polls it, stores the reply in the save
 * data and starts the next request, until Step returns Host, Join or Failed. A rank match goes
 * through login, version check and matchmaking, after which a guest waits briefly before joining.
 * A named room checks its own address and hosts; otherwise the room list and room info name the
 * host to join. Afterwards HostFrame keeps a named room registered, JoinFailed retries
 * matchmaking, and Leave removes the room or the match.
 */
#include "app/InternetPlay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/Config.h"
#include "app/SaveData.h"
#include "net/NetSession.h"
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

// A free room is registered again this often (ms) while nothing changes
// (the service forgets a room whose host was silent for three minutes).
// Matchmaking runs at most this often when assigned hosts cannot be joined.
constexpr int kMatchTries = 3;
// A guest of a match joins its host this long (ms) after the match was made.
constexpr int kJoinDelayMs = 1500;

// Each message is one flushed line, so a reader of the output sees it at once.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A message of the service's answers on one line.
// The game's message, and what went wrong underneath when there is more to say.
std::string WithError(const std::string& message, const std::string& error) {
    // "login failed" with the error "timeout" gives "login failed (timeout)".
    return error.empty() ? message : message + " (" + error + ")";
}

std::string OneLine(std::string text) {
    // Each newline becomes a backslash and an n. The search resumes at the replacement, which
    // holds no newline, so the loop ends.
    for (std::size_t k = 0; (k = text.find('\n', k)) != std::string::npos;) text.replace(k, 1, "\\n");
    return text;
}


int GamePort(const AppOptions& o) { return o.port > 0 ? o.port : Cfg().UsingPortNumber; }

}  // namespace

CInternetPlay::CInternetPlay(const AppOptions& options) : options_(options) {
    // All three clients share one session, so the token set at login serves each of them. Separate
    // clients let a room registration or a kick run while another request is pending.
    session_ = std::make_shared<svc::CSession>(ConfiguredServiceTransport(options.serviceUrl));
    client_ = std::make_unique<svc::CMatchClient>(session_);
    room_ = std::make_unique<svc::CMatchClient>(session_);
    kick_ = std::make_unique<svc::CMatchClient>(session_);
    InstallWorldMatchService(session_);
}

std::shared_ptr<svc::ITransport> ConfiguredServiceTransport(const std::string& url) {
    svc::ServiceSettings settings;
    // An empty URL falls back to the configured address. The CA file and the plain-HTTP permission
    // always come from the configuration.
    settings.url = url.empty() ? Cfg().SERVICE_URL : url;
    settings.caFile = Cfg().SERVICE_CA_FILE;
    settings.allowPlainHttp = Cfg().SERVICE_ALLOW_HTTP != 0;
    return std::make_shared<svc::CHttpTransport>(settings);
}

void InstallWorldMatchService(const std::shared_ptr<svc::CSession>& session) {
    // The lambda reads the world and the save data each time it is called, so it reports the host
    // role, room and match id of that moment.
    World().SetMatchService(std::make_unique<svc::CNetMatchService>(session, [] {
        svc::GameContext c;
        CWorld& w = World();
        c.host = w.Network() && w.Network()->IsHost();
        c.matching = w.MatchingRoom != 0;
        c.roomId = w.RoomId;
        c.matchId = Save().Match.MatchId;
        return c;
    }));
}

CInternetPlay::~CInternetPlay() {
    // Listening that StartMatch opened and the Match stage has not yet ended is stopped here.
    if (listening_) plat::StopListenNetWork();
}

CInternetPlay::Result CInternetPlay::Fail(const std::string& why) {
    Say("service_error " + OneLine(why));
    stage_ = Stage::Failed;
    return Result::Failed;
}

void CInternetPlay::StartLogin() {
    client_->Start(svc::path::kLogin, svc::LoginParams(options_.account, password_));
    stage_ = Stage::Login;
}

void CInternetPlay::StartMatch() {
    // The service tries the game port while it matches: listen on it meanwhile.
    const int port = GamePort(options_);
    // The port is mapped when USE_UPNP is on and mapPort is set. listening_ records whether
    // opening the port worked.
    if (Cfg().USE_UPNP && mapPort) mapPort(port);
    listening_ = plat::PreparationListenNetWork(port) == 0;
    // The match record is cleared so a failed request leaves no stale host address. ngMatchId_
    // carries the match id that JoinFailed could not join.
    Save().Match = MatchRecord{};
    client_->ClearReply();
    client_->Start(svc::path::kMatch,
                   svc::MatchParams(session_->Token(), port, Save().Account.AskGuestRole ? 1 : 0, 0, svc::kClientCrc,
                                    Cfg().FORCE_HOST, ngMatchId_),
                   svc::kMatchTimeoutMs);
    stage_ = Stage::Match;
}

CInternetPlay::Result CInternetPlay::Step() {
    // Lobby and Failed end the flow. JoinDelay and Begin make no request, and every other stage
    // polls client_ for the request it started; a status of 0 means that request is still running.
    if (stage_ == Stage::Failed) return Result::Failed;
    if (stage_ == Stage::Lobby) return Result::Working;
    if (stage_ == Stage::JoinDelay) {
        // Stays in JoinDelay until the clock reaches joinAtMs_, then hands over the join once.
        if (plat::GetNowCount() - joinAtMs_ < 0) return Result::Working;
        stage_ = Stage::Lobby;
        return Result::Join;
    }
    if (stage_ == Stage::Begin) {
        std::ifstream in(options_.passwordFile, std::ios::binary);
        // Only the first line of the password file is used; a trailing CR from a CR LF file is
        // dropped.
        if (!in || !std::getline(in, password_)) return Fail("the password file cannot be read");
        if (!password_.empty() && password_.back() == '\r') password_.pop_back();
        AccountRecord& a = Save().Account;
        sjis::ToField(options_.account, a.Account, sizeof a.Account);
        // The password stays in memory only: the save file's field is written empty.
        sjis::ToField(password_, a.Password, sizeof a.Password);
        if (!options_.createAccount.empty()) {
            client_->Start(svc::path::kCheckAccount, svc::CheckAccountParams(options_.account));
            stage_ = Stage::CheckAccount;
        } else {
            StartLogin();
        }
        return Result::Working;
    }
    const int status = client_->Poll();
    if (status == 0) return Result::Working;
    const svc::ReplyMap reply = client_->TakeReply();
    const std::string error = client_->LastError();
    switch (stage_) {
    case Stage::CheckAccount: {
        int used = 0;
        // Any failure here is reported with the message for status 500, whatever the real status.
        // A used flag of 1 means the account exists, so login follows. Otherwise the account is
        // created with the name cut to seven characters.
        if (status != 200 || !svc::ReadUsedFlag(reply, &used))
            return Fail(WithError(svc::StatusMessage(svc::Op::CheckAccount, 500), error));
        if (used == 1) {
            StartLogin();
        } else {
            client_->Start(svc::path::kAddUser,
                           svc::AddUserParams(sjis::CutToChars(options_.createAccount, 7), options_.account, password_));
            stage_ = Stage::AddUser;
        }
        return Result::Working;
    }
    case Stage::AddUser: {
        int userId = 0;
        if (status != 200) return Fail(WithError(svc::StatusMessage(svc::Op::AddUser, status), error));
        if (!svc::ReadUserId(reply, &userId)) return Fail(WithError(svc::kMsgBadReply, error));
        Save().Account.UserId = userId;
        Save().Account.AccountPresent = 1;
        Say("account created user=" + std::to_string(userId));
        StartLogin();
        return Result::Working;
    }
    case Stage::Login: {
        if (status != 200) return Fail(WithError(svc::StatusMessage(svc::Op::Login, status), error));
        std::string token;
        int today = 0;
        if (!svc::ReadLogin(reply, Save(), &token, &today)) return Fail(svc::kMsgLoginBadValues);
        session_->SetToken(token);
        Save().Account.AccountPresent = 1;
        // A failed save is reported, but the login goes on.
        if (Save().WriteSaveFile() != 0) Say("service_error the save file could not be written");
        const AccountRecord& a = Save().Account;
        Say("login ok user=" + std::to_string(a.UserId) + " name=" + sjis::FromField(a.PlayerName, sizeof a.PlayerName) +
            " rank=" + std::to_string(a.rank_id) + " rate=" + std::to_string(a.exp) + "/" + std::to_string(a.next_exp) +
            " title=" + sjis::FromField(a.title, sizeof a.title));
        // A rank match checks the version before matching. A named room learns its address and
        // then hosts. Otherwise the room list is fetched to find the room to join.
        if (options_.rankMatch) {
            client_->StartGet(svc::path::kVersion);
            stage_ = Stage::Version;
        } else if (!options_.room.empty()) {
            // The host's invitation line carries its public address.
            client_->StartGet(svc::path::kAddressCheck);
            stage_ = Stage::Address;
        } else {
            client_->Start(svc::path::kRoomIndex, svc::RoomIndexParams(session_->Token()));
            stage_ = Stage::RoomIndex;
        }
        return Result::Working;
    }
    case Stage::Version: {
        int published = 0;
        // Only the newest version goes on to matching; a failed check and an available update both
        // end the flow.
        switch (svc::ReadVersionAnswer(status, client_->TakeBody(), &published)) {
        case svc::UpdateResult::Failed: return Fail(svc::kMsgUpdateFailed);
        case svc::UpdateResult::UpdateAvailable: return Fail(svc::kMsgNotNewest);
        case svc::UpdateResult::Newest: break;
        }
        StartMatch();
        return Result::Working;
    }
    case Stage::Address: {
        ownAddress_ = svc::ReadAddressAnswer(status, client_->TakeBody());
        // An unknown address is only reported; hosting goes ahead.
        Say(ownAddress_.empty() ? "message " + OneLine(svc::kMsgAddressFailed) : "address ip=" + ownAddress_);
        stage_ = Stage::Lobby;
        return Result::Host;
    }
    case Stage::Match: {
        if (listening_) {
            // The service's probe of the port is of no further use: its
            // connections go before the lobby listens again.
            plat::StopListenNetWork();
            // Accepted connections are closed and loss notices drained until none are left, so
            // none of the probe's connections reach the lobby.
            for (int h; (h = plat::GetNewAcceptNetWork()) > 0;) plat::CloseNetWork(h);
            while (plat::GetLostNetWork() > 0) {
            }
        }
        listening_ = false;
        int matchStatus = 0, listen = 0;
        // The reply is parsed only on status 200. Match status 3 fails with the message for status
        // 210, and every other non-200 status fails with its own message.
        if (status == 200 && !svc::ReadMatch(reply, Save(), &matchStatus, &listen))
            return Fail(WithError(svc::kMsgBadReply, error));
        if (status == 200 && matchStatus == 3) return Fail(svc::StatusMessage(svc::Op::Match, 210));
        if (status != 200) return Fail(WithError(svc::StatusMessage(svc::Op::Match, status), error));
        // A port the service could not reach asks for the guest role next time.
        Save().Account.AskGuestRole = listen == 2 ? 1 : 0;
        const MatchRecord& m = Save().Match;
        Say(std::string("match ") + (m.Guest ? "guest" : "host") + " id=" + std::to_string(m.MatchId) +
            " players=" + std::to_string(m.UsedCount) + " set=" + std::to_string(m.CardSetId));
        if (!m.Guest) {
            stage_ = Stage::Lobby;
            return Result::Host;
        }
        char ip[32];
        // The host's address is built from its four bytes, each printed in decimal and joined by
        // dots.
        std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", m.HostIp[0], m.HostIp[1], m.HostIp[2], m.HostIp[3]);
        joinAddress_ = ip;
        joinPort_ = m.HostPort;
        // The host learns of the match at the same moment and needs a little
        // while to open its room (a connection to its port before that would
        // meet the end of its port check).
        joinAtMs_ = plat::GetNowCount() + kJoinDelayMs;
        stage_ = Stage::JoinDelay;
        return Result::Working;
    }
    case Stage::RoomIndex: {
        if (status != 200) return Fail(WithError(svc::StatusMessage(svc::Op::RoomIndex, status), error));
        if (!svc::ReadRoomList(client_->TakeRecords(), &Save().Rooms))
            return Fail(WithError(svc::kMsgBadReply, error));
        for (const auto& room : Save().Rooms.Rooms) {
            // Rooms are matched by exact name, and the first hit is used.
            if (room.at("name") != options_.joinRoom) continue;
            roomId_ = std::stoi(room.at("room_id"));
            Say("room found id=" + room.at("room_id") + " count=" + room.at("count"));
            client_->Start(svc::path::kRoomInfo, svc::RoomInfoParams(session_->Token(), roomId_));
            stage_ = Stage::RoomInfo;
            return Result::Working;
        }
        return Fail("the room \"" + options_.joinRoom + "\" is not in the room list");
    }
    case Stage::RoomInfo: {
        if (status != 200) return Fail(WithError(svc::StatusMessage(svc::Op::RoomInfo, status), error));
        int privateFlag = 0;
        if (!svc::ReadRoomInfo(reply, &joinAddress_, &joinPort_, &privateFlag))
            return Fail(WithError(svc::kMsgBadReply, error));
        stage_ = Stage::Lobby;
        return Result::Join;
    }
    default:
        return Result::Working;
    }
}

int CInternetPlay::LobbyFlags() const { return options_.rankMatch ? net::kLobbyMatching : 0; }

int CInternetPlay::Players() const {
    // Free play takes the option, or 2 when it is not positive. A rank match takes the match's
    // player count when it is 2 to 4, otherwise 4, so a count of 0 gives 4.
    if (!options_.rankMatch) return options_.players > 0 ? options_.players : 2;
    const int n = Save().Match.UsedCount;
    return n >= 2 && n <= 4 ? n : 4;
}

void CInternetPlay::JoinFailed() {
    // Free play gives up at once. A rank match counts failures: since matchTries_ is raised before
    // the compare with kMatchTries, the first two failures start a new match and the third fails.
    if (!options_.rankMatch || ++matchTries_ >= kMatchTries) {
        Fail("the host could not be joined");
        return;
    }
    Say("match retry ng_match_id=" + std::to_string(Save().Match.MatchId));
    ngMatchId_ = Save().Match.MatchId;
    StartMatch();
}

void CInternetPlay::HostFrame() {
    // Runs only for a host of a named room that has not left.
    if (options_.room.empty() || left_) return;
    CWorld& w = World();
    if (roomRequest_) {
        const int status = room_->Poll();
        if (status == 0) return;
        roomRequest_ = false;
        int id = 0;
        // A failure before the first registration stops registering for good through left_. After
        // a registration, the next renewal is postponed and the old room id kept.
        if (status != 200 || !svc::IntOf(room_->TakeReply(), "room_id", &id)) {
            // The registration stops; the lobby goes on.
            Say("service_error " + OneLine(svc::StatusMessage(svc::Op::RoomEdit, status == 200 ? svc::kBadReply : status)));
            left_ = roomId_ == 0;
            renewal_.Postpone(plat::GetNowCount());
            return;
        }
        if (roomId_ == 0) Say("room registered id=" + std::to_string(id) + " name=" + options_.room);
        roomId_ = id;
        w.RoomId = id;
        // A registered free room's game is registered at the service when it starts.
        w.Registered = 1;
    }
    if (w.State == 0 || !w.Network()) return;
    const int count = static_cast<int>(w.Players.size());
    const int players = w.PlayerCount;
    // renewal_ decides from the player count, the player limit and the clock when to register
    // again. The count is sent as at least 1 and the limit clamped to 1..4.
    if (!renewal_.Due(count, players, plat::GetNowCount())) return;
    room_->Start(svc::path::kRoomEdit, svc::RoomEditParams(session_->Token(), roomId_, std::max(count, 1), options_.room,
                                                           w.PasswordRoom, std::clamp(players, 1, 4),
                                                           GamePort(options_)));
    roomRequest_ = true;
}

void CInternetPlay::Leave() {
    // A second call after everything was left does nothing. The service requests below block in
    // Wait.
    if (left_ && roomId_ == 0) return;
    const bool host = World().Network() && World().Network()->IsHost();
    const std::string token = session_->Token();
    left_ = true;
    // Without a login token, nothing is sent to the service; the object is only marked as left.
    if (token.empty()) return;
    if (!options_.room.empty() && roomId_ > 0) {
        room_->Start(svc::path::kRoomDelete, svc::RoomDeleteParams(token, roomId_));
        const int status = room_->Wait(svc::kCaptionConnecting);
        Say("room deleted id=" + std::to_string(roomId_) + " status=" + std::to_string(status));
        roomId_ = 0;
    } else if (options_.rankMatch && Save().Match.MatchId > 0) {
        // The host deletes its match. A guest leaves it only before the game started, which is
        // world state 2; a guest of a started game sends nothing.
        const bool started = World().State == 2;
        if (host) {
            room_->Start(svc::path::kMatchDelete, svc::MatchIdParams(token, Save().Match.MatchId));
            room_->Wait(svc::kCaptionConnecting);
        } else if (!started) {
            room_->Start(svc::path::kMatchLeave, svc::MatchIdParams(token, Save().Match.MatchId));
            room_->Wait(svc::kCaptionConnecting);
        }
    }
}

void CInternetPlay::Kick(int userId) {
    // Only rank-match kicks with a match id and a positive user id are sent, and the reply is not
    // polled here.
    if (!options_.rankMatch || Save().Match.MatchId <= 0 || userId <= 0) return;
    kick_->Start(svc::path::kMatchKick, svc::MatchKickParams(session_->Token(), Save().Match.MatchId, userId));
}
