#pragma once
// Internet play driven from the command line (--rank-match, --room,
// --join-room): the session at the matching service (logging in, creating
// the account first when asked), then matchmaking or the free room list,
// leading to a lobby this machine hosts or joins. While a free room is
// hosted it stays registered at the service; it is deleted when the host
// leaves. Every step is a background request polled once per frame.
#include <functional>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "service/RoomRenewal.h"

namespace svc {
class CSession;
class ITransport;
class CMatchClient;
}  // namespace svc

// The games of this run are registered and reported at the service through
// this session: the world's match service asks the lobby what the game is.
void InstallWorldMatchService(const std::shared_ptr<svc::CSession>& session);
// The service's transport as the settings give it (SERVICE_URL unless `url`
// names another, SERVICE_CA_FILE, SERVICE_ALLOW_HTTP).
std::shared_ptr<svc::ITransport> ConfiguredServiceTransport(const std::string& url = "");

class CInternetPlay {
public:
    enum class Result { Working, Host, Join, Failed };

    explicit CInternetPlay(const AppOptions& options);
    ~CInternetPlay();

    // Before the lobby: one step of the session; Host or Join once the lobby is due.
    Result Step();
    // What the lobby is: the flags of CreateLobby/JoinLobby, the room's name
    // (host), the host's address (guest), the players the game starts with.
    int LobbyFlags() const;
    const std::string& RoomName() const { return options_.room; }
    const std::string& JoinAddress() const { return joinAddress_; }
    int JoinPort() const { return joinPort_; }
    int Players() const;
    // The public address the service saw ("" before the address check or when it failed).
    const std::string& OwnAddress() const { return ownAddress_; }
    // The assigned host could not be joined: matchmaking runs again avoiding it.
    void JoinFailed();
    // Each frame while this machine hosts the lobby or plays: the free room's
    // registration and its renewal.
    void HostFrame();
    // Leaving: the host deletes its room or match at the service, a guest of
    // a matching room that did not start leaves it. Waits for the answer.
    void Leave();
    // Maps the game port on the router before matchmaking (USE_UPNP).
    std::function<void(int port)> mapPort;
    // Host of a matching room: a user left the lobby ("/matchings/kick").
    void Kick(int userId);

private:
    enum class Stage { Begin, CheckAccount, AddUser, Login, Version, Address, Match, JoinDelay, RoomIndex, RoomInfo, Lobby, Failed };
    Result Fail(const std::string& why);
    void StartLogin();
    void StartMatch();

    AppOptions options_;
    std::shared_ptr<svc::CSession> session_;
    std::unique_ptr<svc::CMatchClient> client_;
    std::unique_ptr<svc::CMatchClient> room_;   // the free room's registration
    std::unique_ptr<svc::CMatchClient> kick_;
    Stage stage_ = Stage::Begin;
    std::string password_;
    std::string joinAddress_;
    int joinPort_ = 0;
    int joinAtMs_ = 0;
    std::string ownAddress_;
    int ngMatchId_ = 0;
    int matchTries_ = 0;
    bool listening_ = false;
    // The free room's registration: id at the service, what was last sent,
    // when it is renewed (ms clock).
    int roomId_ = 0;
    svc::CRoomRenewal renewal_;
    bool roomRequest_ = false;
    bool left_ = false;
};
