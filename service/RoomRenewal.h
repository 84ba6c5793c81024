#pragma once
// When a hosted free room's registration goes to the service again: at once
// when the seats taken or the number of players changed, otherwise once a
// minute, so that the service keeps the room listed.
namespace svc {

class CRoomRenewal {
public:
    static constexpr int kIntervalMs = 60000;

    // True when a registration is due now (it then counts as sent).
    bool Due(int count, int players, int nowMs) {
        if (sentCount_ >= 0 && nowMs - renewAtMs_ < 0 && count == sentCount_ && players == sentPlayers_) return false;
        sentCount_ = count;
        sentPlayers_ = players;
        renewAtMs_ = nowMs + kIntervalMs;
        return true;
    }
    // A refused registration is tried again only after the interval.
    void Postpone(int nowMs) { renewAtMs_ = nowMs + kIntervalMs; }
    // The next registration goes at once (a new room).
    void Reset() { sentCount_ = sentPlayers_ = -1; }

private:
    int sentCount_ = -1, sentPlayers_ = -1;
    int renewAtMs_ = 0;
};

}  // namespace svc
