#pragma once
// What the title scene, the command line and the game end need from network
// play beyond what the rules see (rules/Network.h): creating, joining and
// leaving a lobby, the host's result notice, and the counters of the
// connection. The world holds the session as its INetwork.
#include <string>

#include "net/Connection.h"
#include "rules/Network.h"

namespace net {

// Flags of a lobby creation (main-queue message 8, Value[0]) and of a join.
enum LobbyFlags : int { kLobbyLocalOnly = 2, kLobbyMatching = 4 };

class INetSession : public INetwork {
public:
    // Opens a lobby as host (what main-queue message 8 does). roomName and
    // password are UTF-8; an empty room name gives "<own name>の部屋".
    // 0, or -1 after the failure report (message 9 with -1 is posted).
    virtual int CreateLobby(int flags, const std::string& roomName, const std::string& password) = 0;
    // Connects to a host and asks to enter. address is "a.b.c.d" or a host
    // name. 0, or -1 after "接続に失敗しました。" (quietly with kLobbyMatching).
    virtual int JoinLobby(const std::string& address, int port, int flags, const std::string& password) = 0;
    // Host: the game ended (also noticed by itself when the battle finishes).
    virtual void GameEnded() = 0;
    // Guest: the host was lost during an unfinished game and this machine left
    // it (until the next lobby).
    virtual bool HostLost() const = 0;
    // Guest: why it last lost its host or was sent away ("" while it has
    // not): "closed" (the connection broke), "silent" (nothing heard for the
    // timeout), "garbage" (faulty packets), "refused" (a refusal or a kick).
    virtual std::string LeaveReason() const = 0;

    virtual CConnection& Connection() = 0;
    const NetCounters& Counters() { return Connection().Counters(); }
};

}  // namespace net
