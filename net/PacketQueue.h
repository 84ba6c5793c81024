#pragma once
// The receive queue: a ring of {source handle, packet} entries that starts
// with room for 8 and grows by half whenever it is full. Steady play never
// allocates.
#include <cstdint>
#include <vector>

#include "net/Packet.h"

namespace net {

struct QueuedPacket {
    std::int32_t handle = 0;
    Packet packet;
};
static_assert(sizeof(QueuedPacket) == 272, "a queue entry is the handle and the packet");

class PacketQueue {
public:
    PacketQueue();
    void Push(int handle, const Packet& p);
    bool Empty() const { return count_ == 0; }
    int Size() const { return count_; }
    int Capacity() const { return static_cast<int>(ring_.size()); }
    // The front entry; only valid while not empty.
    const QueuedPacket& Front() const { return ring_[head_]; }
    QueuedPacket& Front() { return ring_[head_]; }
    void Pop();
    void Clear();
    // Entries that came from `from` name `to` instead (a peer that came back
    // on a new connection keeps what it sent before the break).
    void RenameHandle(int from, int to);

private:
    void Grow();

    std::vector<QueuedPacket> ring_;
    int head_ = 0;
    int count_ = 0;
};

}  // namespace net
