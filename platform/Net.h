#pragma once
// Non-blocking TCP connection handles. One listening port at a time; every
// connection (accepted or connected) has a handle > 0. Newly accepted and
// newly lost connections are reported once each, in order, by
// GetNewAcceptNetWork and GetLostNetWork. Sends are queued and leave as fast
// as the peer takes them (never dropped or reordered); received bytes wait in
// a buffer until read, also after the connection was lost, until
// CloseNetWork. Closing a handle yourself reports no loss. Handles are never
// reused. No SDL: works without the library started.
#include <cstddef>
#include <string>

namespace plat {

struct IPv4 { unsigned char d[4]; };

int PreparationListenNetWork(int port);        // 0 ok, -1 failure
int StopListenNetWork();
// Connects (blocking for at most timeoutMs); handle > 0 or -1.
int ConnectNetWork(const IPv4& ip, int port, int timeoutMs = 3000);
int GetNewAcceptNetWork();                     // next newly accepted handle or -1
int GetLostNetWork();                          // next newly lost handle or -1
int GetNetWorkDataLength(int handle);          // bytes waiting, -1 if the handle is unknown
// Receives exactly len bytes if that many are waiting; 0 ok, -1 otherwise.
int NetWorkRecv(int handle, void* buf, int len);
int NetWorkRecvToPeek(int handle, void* buf, int len);
// Queues len bytes for sending; 0 ok, -1 on a lost or unknown handle.
int NetWorkSend(int handle, const void* buf, int len);
// Peer address (for a connected handle, the address connected to).
int GetNetWorkIP(int handle, IPv4* ip);
// Gives queued bytes up to 0.3 s to leave, then closes. 0 ok, -1 unknown handle.
int CloseNetWork(int handle);
// Moves queued bytes in both directions; called by every other net call and
// by the frame, so nothing needs to call it explicitly.
void PollNetWork();
// Parses "a.b.c.d" (also resolves host names); 0 ok, -1 failure.
int ParseIPv4(const std::string& text, IPv4* ip);

}  // namespace plat
