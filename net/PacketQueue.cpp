/*
 * Implements the receive ring. Entries occupy count_ slots starting at head_ and wrap modulo the
 * capacity, and Grow unrolls them to the front of a larger buffer before Push writes past a full
 * ring.
 */
#include "net/PacketQueue.h"

namespace net {

namespace {
constexpr int kInitialCapacity = 8;
}

PacketQueue::PacketQueue() : ring_(kInitialCapacity) {}

void PacketQueue::Grow() {
    const int cap = Capacity();
    // Capacity grows by half (8, 12, 18), and the oldest entry lands at index 0 so the order is
    // kept.
    std::vector<QueuedPacket> bigger(static_cast<std::size_t>(cap + cap / 2));
    for (int i = 0; i < count_; ++i) bigger[static_cast<std::size_t>(i)] = ring_[static_cast<std::size_t>((head_ + i) % cap)];
    ring_.swap(bigger);
    head_ = 0;
}

void PacketQueue::Push(int handle, const Packet& p) {
    if (count_ == Capacity()) Grow();
    QueuedPacket& e = ring_[static_cast<std::size_t>((head_ + count_) % Capacity())];
    e.handle = handle;
    e.packet = p;
    ++count_;
}

void PacketQueue::Pop() {
    if (count_ == 0) return;
    head_ = (head_ + 1) % Capacity();
    --count_;
}

void PacketQueue::RenameHandle(int from, int to) {
    for (int i = 0; i < count_; ++i) {
        QueuedPacket& e = ring_[static_cast<std::size_t>((head_ + i) % Capacity())];
        if (e.handle == from) e.handle = to;
    }
}

void PacketQueue::Clear() {
    head_ = 0;
    count_ = 0;
}

}  // namespace net
