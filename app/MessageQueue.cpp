/*
 * Keeps the four record queues on growable rings and, on the main queue, lets the gate judge each
 * front before a consumer sees it. Posts pass the gate's Accepts, the per-frame Age moves delayed
 * records into their queue and runs out fronts, and every look or take on the main queue first
 * settles the front: the gate may refill it, drop what it refuses and mark what it admits.
 * frontAdmitted_ is cleared whenever another record may have become the front, so the next look
 * judges it.
 */
#include "app/MessageQueue.h"

namespace {
thread_local CMessageQueues* t_queues = nullptr;
}

// A thread with no bound set shares one static set, built on first use.
CMessageQueues& Queues() {
    if (t_queues != nullptr) return *t_queues;
    static CMessageQueues queues;
    return queues;
}

// The caller keeps the returned set to restore it after its game, so nested binds can be undone in
// order.
CMessageQueues* BindQueues(CMessageQueues* queues) {
    CMessageQueues* was = t_queues;
    t_queues = queues;
    return was;
}

// Copies record by record in order; clear keeps this ring's buffer, so assigning into a ring that
// already has room allocates only when the source holds more.
EvRing& EvRing::operator=(const EvRing& o) {
    if (this == &o) return *this;
    clear();
    for (const EvPack& r : o) push_back(r);
    return *this;
}

// Copies the records in queue order, which is why head_ restarts at 0: a full ring of 16 with head
// 10 moves slots 10..15 and 0..9 into slots 0..15 of a 32-slot buffer, mask 31.
void EvRing::Grow() {
    const std::size_t cap = capacity();
    const std::size_t bigger = cap == 0 ? 16 : cap * 2;
    std::unique_ptr<EvPack[]> next(new EvPack[bigger]);
    for (std::size_t i = 0; i < count_; ++i) next[i] = (*this)[i];
    buf_ = std::move(next);
    mask_ = bigger - 1;
    head_ = 0;
}

// Shifts every later record one place toward the front, so the cost grows with the records behind
// i; an index past the end does nothing.
void EvRing::erase_at(std::size_t i) {
    if (i >= count_) return;
    for (std::size_t k = i; k + 1 < count_; ++k) (*this)[k] = (*this)[k + 1];
    --count_;
    if (count_ == 0) head_ = 0;
}

namespace {
bool ValidQueue(int queue) { return queue >= kMainQueue && queue <= kViewDelayed; }
bool Queueable(int kind) { return kind < evpack::kKindLimit; }
// One frame off a lifetime; true when it has run out.
bool Expire(EvPack& r) {
    // A lifetime of 3 runs out on the third call (3 to 2, 2 to 1, then expired); zero or a
    // negative one runs out on the first.
    if (r.Lifetime <= 1) {
        r.Lifetime = 0;
        return true;
    }
    --r.Lifetime;
    return false;
}
}  // namespace

void CMessageQueues::Post(int kind, int v0, int v1, int v2, int lifetime) {
    if (!Queueable(kind)) return;
    EvPack r;
    r.Kind = kind;
    r.Value[0] = v0;
    r.Value[1] = v1;
    r.Value[2] = v2;
    r.Lifetime = lifetime;
    if (gate_ != nullptr && !gate_->Accepts(r)) return;
    q_[kMainQueue].push_back(r);
    // Only a record that became the front needs a new judgement; one queued behind an existing
    // front leaves the verdict alone.
    if (q_[kMainQueue].size() == 1) frontAdmitted_ = false;
}

void CMessageQueues::PostRecord(int queue, const EvPack& record) {
    if (!ValidQueue(queue) || !Queueable(record.Kind)) return;
    // Only records bound for the main pair pass the gate; the view queues take them freely.
    if (gate_ != nullptr && (queue == kMainQueue || queue == kMainDelayed) && !gate_->Accepts(record)) return;
    q_[queue].push_back(record);
    if (queue == kMainQueue && q_[queue].size() == 1) frontAdmitted_ = false;
}

void CMessageQueues::PostView(int kind, int v0, int v1, int v2) {
    if (!Queueable(kind)) return;
    EvPack r;
    r.Kind = kind;
    r.Value[0] = v0;
    r.Value[1] = v1;
    r.Value[2] = v2;
    r.Lifetime = evpack::kDefaultLifetime;
    q_[kViewQueue].push_back(r);
}

void CMessageQueues::PostDelayed(int kind, int v0, int v1, int delay) {
    if (!Queueable(kind)) return;
    EvPack r;
    r.Kind = kind;
    r.Value[0] = v0;
    r.Value[1] = v1;
    r.Value[2] = -1;
    // In the delayed queue Lifetime counts the frames until release; Age gives the record a full
    // lifetime when it moves on.
    r.Lifetime = delay;
    if (gate_ != nullptr && !gate_->Accepts(r)) return;
    q_[kMainDelayed].push_back(r);
}

void CMessageQueues::SettleFront(int queue, int kind) {
    if (queue != kMainQueue || gate_ == nullptr) return;
    // Refilled before any judging, so a replay's next record can be the front that is judged.
    gate_->Refill(*this);
    auto& q = q_[kMainQueue];
    // While judging is held, only a take of the front's own kind goes on: a look (kind -1), an
    // empty queue or a front of another kind returns with the front unjudged.
    if (hold_ > 0 && (kind < 0 || q.empty() || q.front().Kind != kind)) return;
    // A front is judged once: nothing changes the game before it leaves.
    while (!q.empty() && !frontAdmitted_) {
        if (gate_->Admit(q.front())) {
            frontAdmitted_ = true;
            break;
        }
        // A refused front is dropped and reported as taken, then refilled, and the loop judges
        // whatever is now at the front.
        const EvPack dropped = q.front();
        q.pop_front();
        gate_->Taken(dropped);
        gate_->Refill(*this);
    }
}

void CMessageQueues::TakenFromMain(int queue, const EvPack& record) {
    if (queue != kMainQueue) return;
    // The next record is now the front and has not been judged.
    frontAdmitted_ = false;
    if (gate_ != nullptr) gate_->Taken(record);
}

const EvPack* CMessageQueues::PeekUnjudged(int queue) const {
    if (!ValidQueue(queue) || q_[queue].empty()) return nullptr;
    return &q_[queue].front();
}

const EvPack* CMessageQueues::Front(int queue) {
    if (!ValidQueue(queue)) return nullptr;
    SettleFront(queue, -1);
    return q_[queue].empty() ? nullptr : &q_[queue].front();
}

int CMessageQueues::TakeValue(int queue, int kind, bool peekOnly) {
    // A peek settles as a look (-1), so under a hold it judges nothing; a result of 0 cannot be
    // told from a front whose Value[0] is 0.
    if (ValidQueue(queue)) SettleFront(queue, peekOnly ? -1 : kind);
    if (!ValidQueue(queue) || q_[queue].empty() || q_[queue].front().Kind != kind) return 0;
    const int value = q_[queue].front().Value[0];
    if (!peekOnly) {
        const EvPack taken = q_[queue].front();
        q_[queue].pop_front();
        TakenFromMain(queue, taken);
    }
    return value;
}

bool CMessageQueues::Take(int queue, int kind, EvPack* out) {
    if (ValidQueue(queue)) SettleFront(queue, kind);
    if (!ValidQueue(queue) || q_[queue].empty() || q_[queue].front().Kind != kind) return false;
    if (out != nullptr) {
        // Everything after the kind: Sender, Text, Value and Lifetime.
        const EvPack& f = q_[queue].front();
        out->Sender = f.Sender;
        std::memcpy(out->Text, f.Text, sizeof out->Text);
        std::memcpy(out->Value, f.Value, sizeof out->Value);
        out->Lifetime = f.Lifetime;
    }
    const EvPack taken = q_[queue].front();
    q_[queue].pop_front();
    TakenFromMain(queue, taken);
    return true;
}

bool CMessageQueues::TakeFirst(int queue, int kind, EvPack* out) {
    if (!ValidQueue(queue)) return false;
    // The front is settled first, then the first record of the kind anywhere in the queue is
    // taken, even one behind a front of another kind.
    SettleFront(queue, kind);
    EvRing& q = q_[queue];
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (q[i].Kind != kind) continue;
        const EvPack taken = q[i];
        if (out != nullptr) *out = taken;
        q.erase_at(i);
        TakenFromMain(queue, taken);
        return true;
    }
    return false;
}

bool CMessageQueues::Contains(int kind) const {
    // Reads the main queue as it stands, without asking the gate.
    for (const EvPack& r : q_[kMainQueue])
        if (r.Kind == kind) return true;
    return false;
}

void CMessageQueues::Clear(int queue) {
    if (!ValidQueue(queue)) return;
    q_[queue].clear();
    if (queue == kMainQueue) frontAdmitted_ = false;
}

void CMessageQueues::RemoveIf(int queue, bool (*drop)(const EvPack&)) {
    if (!ValidQueue(queue)) return;
    EvRing& q = q_[queue];
    EvRing kept;
    for (const EvPack& r : q)
        if (!drop(r)) kept.push_back(r);
    // The verdict is kept only when the old front survives into the kept records; q.empty() is
    // tested before drop so an empty queue never reads its front.
    if (queue == kMainQueue && (kept.empty() || q.empty() || drop(q.front()))) frontAdmitted_ = false;
    // EvRing's operator= reuses q's buffer.
    q = kept;
}

void CMessageQueues::Age(int pair) {
    if (pair != kMainPair && pair != kViewPair) return;
    EvRing& main = q_[pair == kMainPair ? kMainQueue : kViewQueue];
    EvRing& delayed = q_[pair == kMainPair ? kMainDelayed : kViewDelayed];
    // Only the delayed queue's front counts down, so a delayed record behind another starts its
    // count when the one before it is released.
    if (!delayed.empty()) {
        EvPack& f = delayed.front();
        if (Expire(f)) {
            f.Lifetime = evpack::kDefaultLifetime;
            // A moved record gets a full lifetime; if it lands in an empty queue it is the front
            // and ages once more in this same call.
            main.push_back(f);
            if (pair == kMainPair && main.size() == 1) frontAdmitted_ = false;
            delayed.pop_front();
        }
    }
    if (!main.empty()) {
        // Game records wait until they are applied; the gate says which.
        if (pair == kMainPair && gate_ != nullptr && !gate_->Ages(main.front())) return;
        // A front nobody took within its lifetime is dropped; the record behind it becomes the
        // front and is judged afresh.
        if (Expire(main.front())) {
            main.pop_front();
            if (pair == kMainPair) frontAdmitted_ = false;
        }
    }
}
