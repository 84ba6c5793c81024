#pragma once
// The gate of a running game on the main queue (app/MessageQueue.h).
//
// It checks every game record where it is about to be applied (rules/
// EventCheck.h) and drops, counts and logs one the game does not allow; it
// keeps game records from running out by the local clock; and it keeps the
// game's replay: every game record in the order this machine applied or
// dropped it. In a replay it is also where the game's records come from: it
// feeds them to the queue one at a time, in their order, and takes no game
// record from anywhere else.
#include <cstddef>
#include <vector>

#include "app/MessageQueue.h"
#include "record/Replay.h"

class CWorld;

class CGameGate final : public IRecordGate {
public:
    explicit CGameGate(CWorld& world) : world_(world) {}

    bool Admit(const EvPack& front) override;
    bool Ages(const EvPack& record) const override;
    void Taken(const EvPack& record) override;
    bool Accepts(const EvPack& record) const override;
    void Refill(CMessageQueues& queues) override;

    // A new game: its start record and seats open the recording.
    void BeginRecording(const EvPack& start, std::vector<ReplaySeat> seats);
    const GameReplay& Recording() const { return recording_; }

    // Replays `records` (until Stop): the game's records come only from them.
    void Feed(std::vector<EvPack> records);
    void Stop();
    bool Replaying() const { return replaying_; }
    // Every fed record has been applied (or dropped).
    bool FeedDone() const { return replaying_ && next_ >= feed_.size() && !pending_; }

private:
    CWorld& world_;
    GameReplay recording_;
    std::vector<EvPack> feed_;
    std::size_t next_ = 0;
    bool replaying_ = false;
    bool feeding_ = false;
    bool pending_ = false;   // a fed record waits in the queue
    bool dropping_ = false;  // Admit refused the front: the next Taken is its drop
};
