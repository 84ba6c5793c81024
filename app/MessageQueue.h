#pragma once
// The four message queues: main, its delayed queue, view, its delayed queue.
// Only the front record is ever looked at; a consumer takes it if its kind is
// the one it expects, and a front that nobody takes within its Lifetime is
// dropped by the per-frame ageing.
//
// While a game runs, a gate watches the main queue's front: every record that
// changes the game is checked where it is about to be applied (the same check
// on every machine, since every machine applies the same records in the same
// order), a record the game does not allow is dropped there, and game records
// never age: they wait, in order, until they are applied. Only screen and menu
// records run out by the local frame clock.
#include <cstddef>
#include <iterator>
#include <memory>

#include "app/EvPack.h"

class CMessageQueues;

// A first-in first-out ring of records: a power-of-two buffer that doubles
// when full and keeps its room when emptied, so a game in its steady state
// posts and takes without allocating. Read like a sequence (size, [i], front,
// back, iteration from the front).
class EvRing {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EvPack;
        using difference_type = std::ptrdiff_t;
        using pointer = const EvPack*;
        using reference = const EvPack&;
        const_iterator() = default;
        const_iterator(const EvRing* ring, std::size_t i) : ring_(ring), i_(i) {}
        reference operator*() const { return (*ring_)[i_]; }
        pointer operator->() const { return &(*ring_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++i_;
            return was;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_ && ring_ == o.ring_; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        const EvRing* ring_ = nullptr;
        std::size_t i_ = 0;
    };

    EvRing() = default;
    EvRing(const EvRing& o) { *this = o; }
    EvRing& operator=(const EvRing& o);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::size_t capacity() const { return mask_ + (buf_ ? 1 : 0); }
    const EvPack& operator[](std::size_t i) const { return buf_[(head_ + i) & mask_]; }
    EvPack& operator[](std::size_t i) { return buf_[(head_ + i) & mask_]; }
    const EvPack& front() const { return buf_[head_]; }
    EvPack& front() { return buf_[head_]; }
    const EvPack& back() const { return (*this)[count_ - 1]; }
    EvPack& back() { return (*this)[count_ - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }

    void push_back(const EvPack& r) {
        if (count_ == capacity()) Grow();
        buf_[(head_ + count_) & mask_] = r;
        ++count_;
    }
    void pop_front() {
        if (count_ == 0) return;
        head_ = (head_ + 1) & mask_;
        --count_;
    }
    // Removes the i-th record; the ones behind it keep their order.
    void erase_at(std::size_t i);
    void clear() {
        head_ = 0;
        count_ = 0;
    }

private:
    void Grow();

    std::unique_ptr<EvPack[]> buf_;
    std::size_t mask_ = 0;   // capacity - 1 once there is a buffer
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

class IRecordGate {
public:
    virtual ~IRecordGate() = default;
    // Whether the main queue's front may be applied now; false drops it.
    virtual bool Admit(const EvPack& front) = 0;
    // Whether a record runs out by the local clock (screen and menu records).
    virtual bool Ages(const EvPack& record) const = 0;
    // A main-queue record left the queue to be applied (or was dropped by Admit).
    virtual void Taken(const EvPack& record) { (void)record; }
    // Whether a record may be posted to the main queue or its delayed queue
    // (a replay puts the game's records in itself).
    virtual bool Accepts(const EvPack& record) const {
        (void)record;
        return true;
    }
    // Before the main queue's front is looked at: a replay adds its next record.
    virtual void Refill(CMessageQueues& queues) { (void)queues; }
};

enum QueueId { kMainQueue = 0, kMainDelayed = 1, kViewQueue = 2, kViewDelayed = 3 };
enum QueuePair { kMainPair = 0, kViewPair = 1 };

class CMessageQueues {
public:
    // Main queue record with Value[0..2] = v0..v2.
    void Post(int kind, int v0 = 0, int v1 = 0, int v2 = 0, int lifetime = evpack::kDefaultLifetime);
    void PostRecord(int queue, const EvPack& record);
    void PostView(int kind, int v0 = 0, int v1 = 0, int v2 = 0);
    // Delayed main record: Value = {v0, v1, -1}, released after `delay` frames at the front.
    void PostDelayed(int kind, int v0, int v1, int delay);
    // Front's Value[0] when the front has this kind (removed unless peekOnly); else 0.
    int TakeValue(int queue, int kind, bool peekOnly = false);
    // Copies Sender..Lifetime of a matching front to out and removes it.
    bool Take(int queue, int kind, EvPack* out);
    // The same for the first record of the kind anywhere in the queue.
    bool TakeFirst(int queue, int kind, EvPack* out);
    bool Contains(int kind) const;                 // any record of the main queue
    void Clear(int queue);
    // Removes every record of a queue that `drop` names (the rest keep their order).
    void RemoveIf(int queue, bool (*drop)(const EvPack&));
    void Age(int pair);
    const EvRing& Queue(int queue) const { return q_[queue]; }
    bool Empty(int queue) const { return q_[queue].empty(); }
    // The front record; on the main queue only one the gate admits.
    const EvPack* Front(int queue);
    // The front record as it waits, not yet judged by the gate (a consumer
    // that looks whether the front is of its kind before it takes it).
    const EvPack* PeekUnjudged(int queue) const;

    // The gate of the running game (nullptr: none).
    void SetGate(IRecordGate* gate) { gate_ = gate; }
    IRecordGate* Gate() const { return gate_; }

    // While a record is half applied (a cut-in plays its frames inside the
    // end of a turn), the records behind it belong to a game state that does
    // not exist yet: looks at the front judge nothing, and a record is only
    // judged by a consumer that takes its very kind.
    void HoldJudging() { ++hold_; }
    void ReleaseJudging() {
        if (hold_ > 0) --hold_;
    }
    bool JudgingHeld() const { return hold_ > 0; }

private:
    // Drops main-queue fronts that the gate refuses; `kind` is the kind a
    // consumer takes (-1: a look at the front).
    void SettleFront(int queue, int kind);
    void TakenFromMain(int queue, const EvPack& record);

    EvRing q_[4];
    IRecordGate* gate_ = nullptr;
    int hold_ = 0;
    bool frontAdmitted_ = false;   // the gate admitted the main queue's present front
};

// Holds the gate's judging for a scope (see CMessageQueues::HoldJudging).
class JudgingHold {
public:
    explicit JudgingHold(CMessageQueues& q) : q_(q) { q_.HoldJudging(); }
    ~JudgingHold() { q_.ReleaseJudging(); }
    JudgingHold(const JudgingHold&) = delete;
    JudgingHold& operator=(const JudgingHold&) = delete;

private:
    CMessageQueues& q_;
};

// The queues of the game bound to this thread (rules/Game.h), else the
// application's own.
CMessageQueues& Queues();
// Binds this thread's queues (nullptr: the application's); returns the previous.
CMessageQueues* BindQueues(CMessageQueues* queues);
