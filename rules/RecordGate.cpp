#include "rules/RecordGate.h"

#include <algorithm>
#include <iterator>

#include "platform/System.h"
#include "rules/Battle.h"
#include "rules/EventCheck.h"
#include "rules/EventKinds.h"
#include "rules/World.h"

bool CGameGate::Admit(const EvPack& front) {
    // Whom the host asks is the gate's own record: applied here, in its place.
    if (front.Kind == EVKIND::SEATS_ASKED) {
        if (front.Sender == 0 || front.Sender == -1)
            for (int s = 1; s <= 4; ++s)
                if (front.Value[s] != 0) world_.AskedSeats[s] = front.Value[s];
        dropping_ = true;
        return false;
    }
    if (front.Sender == 0 || front.Sender == -1) return true;
    const EventKindInfo* row = FindEventKind(front.Kind);
    if (row == nullptr || !IsGameRecord(*row) || world_.State != 2 || !world_.Battle) return true;
    const EvFault f = CheckGameRecord(world_, front, false);
    if (f == EvFault::None) return true;
    dropping_ = true;
    CBattle& b = *world_.Battle;
    ++b.DroppedEvents;
    // Each dropped record is logged once; a flood is only counted.
    if (b.DroppedEvents <= 64)
        plat::LogPrintf("game: dropped %s (kind %d) from seat %d in round %d: %s\n", row->name, front.Kind, front.Sender,
                        b.RoundCounter, EvFaultName(f));
    return false;
}

bool CGameGate::Ages(const EvPack& record) const {
    // Once the game is over nothing applies game records any more: what is
    // left runs out, and the results and the way back are not held up.
    return !IsGameKind(record.Kind) || world_.State != 2 || !world_.Battle || world_.Battle->State == 2;
}

void CGameGate::Taken(const EvPack& record) {
    const bool dropped = dropping_;
    dropping_ = false;
    if (!IsGameKind(record.Kind)) return;
    // Applied (not dropped): an answer closes its seat's question, and the
    // end of a turn closes every question of that turn.
    if (!dropped && world_.Battle) {
        const EventKindInfo* row = FindEventKind(record.Kind);
        if (record.Kind == EVKIND::END_TURN) {
            std::fill(std::begin(world_.AskedSeats), std::end(world_.AskedSeats), 0);
        } else if (row->scope == EvScope::Answer) {
            const int seat = ActingSeat(*world_.Battle, record);
            if (seat >= 1 && seat <= 4) world_.AskedSeats[seat] = 0;
        }
    }
    if (replaying_ && pending_) pending_ = false;
    if (world_.State == 2 && recording_.Records.size() < replay::kMaxRecords && !IsQuestionToSeat(record.Kind))
        recording_.Records.push_back(record);
}

bool CGameGate::Accepts(const EvPack& record) const {
    return !replaying_ || feeding_ || !IsGameKind(record.Kind);
}

void CGameGate::Refill(CMessageQueues& queues) {
    if (!replaying_ || pending_ || next_ >= feed_.size()) return;
    feeding_ = true;
    queues.PostRecord(kMainQueue, feed_[next_++]);
    feeding_ = false;
    pending_ = true;
}

void CGameGate::BeginRecording(const EvPack& start, std::vector<ReplaySeat> seats) {
    // The records' room of the last game is kept: a game takes a few thousand.
    std::vector<EvPack> room = std::move(recording_.Records);
    room.clear();
    recording_ = GameReplay{};
    recording_.Records = std::move(room);
    recording_.Records.reserve(2048);
    recording_.Start = start;
    recording_.Seats = std::move(seats);
}

void CGameGate::Feed(std::vector<EvPack> records) {
    feed_ = std::move(records);
    next_ = 0;
    pending_ = false;
    replaying_ = true;
}

void CGameGate::Stop() {
    feed_.clear();
    next_ = 0;
    pending_ = false;
    replaying_ = false;
}
