#pragma once
// Non-blocking TCP connection handles. One listening port at a time; every
// connection (accepted or connected) has a handle > 0. Newly accepted and
// newly lost connections are reported once each, in order, by
// GetNewAcceptNetWork and GetLostNetWork. Sends are queued and leave as fast
// as the peer takes them (never dropped or reordered); received bytes wait in
// a buffer until read, also after the connection was lost, until
// CloseNetWork. Closing a handle yourself reports no loss. Handles are never
// reused. No SDL: works without the library started.
//
// No call waits for the network. A connection is started and then checked
// (CheckConnectNetWork); host names are resolved on a worker thread
// (StartResolveIPv4); a closed handle's queued bytes leave during the
// following polls. Every connection's buffers are bounded: a peer that stops
// reading (its send queue passes the limit) or floods us (its receive buffer
// passes the limit) is reported as lost and its buffers are freed.
#include <cstddef>
#include <string>

namespace plat {

struct IPv4 { unsigned char d[4]; };

// Per-connection buffer limits, in bytes.
constexpr std::size_t kNetSendLimitBytes = 4u << 20;
constexpr std::size_t kNetRecvLimitBytes = 4u << 20;
struct NetBufferLimits {
    std::size_t sendBytes = kNetSendLimitBytes;
    std::size_t recvBytes = kNetRecvLimitBytes;
};
// Replaces the limits (a zero field takes its default); tests make them small.
void SetNetWorkBufferLimits(const NetBufferLimits& limits);
NetBufferLimits GetNetWorkBufferLimits();

int PreparationListenNetWork(int port);        // 0 ok, -1 failure
int StopListenNetWork();

// Starts a connection without waiting: a handle > 0 whose connection is being
// made, or -1 when none can be started (bad port, no socket). Bytes sent on
// it meanwhile wait and leave once it is made. A connection that is refused
// or not made within timeoutMs (ms clock) fails: CheckConnectNetWork says so
// and it is reported by GetLostNetWork like a lost one. CloseNetWork cancels.
int StartConnectNetWork(const IPv4& ip, int port, int timeoutMs);
// 1 the connection was made (it may have been lost since: GetLostNetWork
// tells), 0 still being made, -1 failed, timed out or unknown handle.
int CheckConnectNetWork(int handle);
// Starts a connection and waits for it, at most timeoutMs; handle > 0 or -1.
// Only for local connections (the host's own), which are made at once.
int ConnectNetWork(const IPv4& ip, int port, int timeoutMs = 3000);

int GetNewAcceptNetWork();                     // next newly accepted handle or -1
int GetLostNetWork();                          // next newly lost handle or -1
int GetNetWorkDataLength(int handle);          // bytes waiting, -1 if the handle is unknown
// Receives exactly len bytes if that many are waiting; 0 ok, -1 otherwise.
int NetWorkRecv(int handle, void* buf, int len);
int NetWorkRecvToPeek(int handle, void* buf, int len);
// Queues len bytes for sending; 0 ok, -1 on a lost or unknown handle, or
// when the queue passes the send limit (the connection is then lost).
int NetWorkSend(int handle, const void* buf, int len);
// Bytes queued on a handle that have not left yet; -1 unknown handle.
int GetNetWorkSendLength(int handle);
// Peer address (for a connected handle, the address connected to).
int GetNetWorkIP(int handle, IPv4* ip);
// Closes at once; the bytes still queued leave during the following polls
// while the peer keeps taking them (given up after 2 s without progress, or
// 30 s in all). 0 ok, -1 unknown handle.
int CloseNetWork(int handle);
// Moves queued bytes in both directions with one wait-free poll over every
// socket (the listening one included); nothing is done when no socket is
// ready. Called by every other net call and by the frame, so nothing needs to
// call it explicitly.
void PollNetWork();

// Parses a numeric "a.b.c.d"; 0 ok, -1 failure. Never looks a name up.
int ParseIPv4(const std::string& text, IPv4* ip);
// Resolves an address: numeric ones at once, host names on a worker thread.
// A request id > 0, or -1 for an empty or overlong text.
int StartResolveIPv4(const std::string& text, int timeoutMs = 10000);
// 1 resolved (*ip set), 0 still resolving, -1 failed, timed out (ms clock)
// or unknown request. A finished request (1 or -1) is forgotten.
int CheckResolveIPv4(int request, IPv4* ip);
void CancelResolveIPv4(int request);

}  // namespace plat
