// A misbehaving guest for the end-to-end tests. It joins a host at
// 127.0.0.1:PORT, takes a seat and gets ready like any guest; once the game
// has started it sends, for SECONDS, sealed packets with random kinds, values
// and texts under its own seat (now and then under another sender), then
// closes its connection. Every machine must stay up, drop or apply what it
// gets the same way, and finish the game with a computer player on the seat.
// Every other packet is a forged game request: a use, a purchase, the end of
// a phase, a turn or the game for another seat or at a price below the pile's,
// refereed requests it has no attack for, answers nobody asked for and
// answers out of range.
//
//   vm_badpeer PORT SEED SECONDS
//
// Prints "badpeer seat=N sent=M" at the end; exit 1 when it never got a seat
// or the game never started.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "net/Packet.h"
#include "net/PacketKinds.h"

namespace {

using Clock = std::chrono::steady_clock;

bool SendAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendPacket(int fd, net::Packet p) {
    net::Seal(&p);
    return SendAll(fd, &p, sizeof p);
}

net::Packet Simple(int kind, int sender) {
    net::Packet p;
    p.Kind = kind;
    p.Sender = sender;
    return p;
}

// A well-formed request that no honest machine of this seat would send now.
template <typename Pick>
net::Packet Forged(Pick& pick, int seat) {
    const int other = seat == 1 ? 2 : 1;
    net::Packet p;
    p.Sender = seat;
    const int serial = pick(1, 150);
    switch (pick(0, 11)) {
        case 0: p.Kind = 10; p.Value[0] = other; p.Value[1] = serial; p.Value[2] = pick(-1, 5); break;  // use another's card
        case 1: p.Kind = 12; p.Value[0] = other; p.Value[1] = pick(0, 19); p.Value[2] = pick(0, 6); break;  // buy for another
        case 2: p.Kind = 12; p.Value[0] = seat; p.Value[1] = pick(8, 12); p.Value[2] = 1; break;  // below the price
        case 3: p.Kind = 16; p.Value[0] = pick(0, 1); p.Value[1] = other; break;                  // another's phase
        case 4: p.Kind = 17; p.Value[0] = other; p.Value[1] = pick(0, 2); break;                  // another's turn
        case 5: p.Kind = 18; p.Value[0] = pick(0, 1) ? seat : other; break;                       // the end of the game
        case 6: p.Kind = 68; p.Value[0] = other; p.Value[1] = pick(1, 3); break;                  // forced choice
        case 7: p.Kind = 59; p.Value[0] = other; break;                                           // curse reveal
        case 8: p.Kind = 66; p.Value[0] = seat; p.Value[1] = 0; p.Value[2] = pick(37, 45); break; // defence query
        case 9: p.Kind = 69; p.Value[0] = pick(0, 1) ? seat : other; break;                       // choice done
        case 10: p.Kind = 60; p.Value[0] = seat; p.Value[1] = pick(-3, 3); break;                 // curse answer
        default:                                                                                  // defence answer
            p.Kind = 67;
            p.Value[24] = pick(0, 1) ? pick(-5, -1) : pick(2, 3) + (pick(0, 1) << 2);
            p.Value[25] = pick(0, 1) ? seat : other;
            p.Value[26] = pick(-1, 8);
            break;
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vm_badpeer PORT SEED SECONDS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    const double seconds = std::atof(argv[3]);

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "badpeer: cannot connect to port %d\n", port);
        return 1;
    }
    net::Packet entry = Simple(net::kind::kEntry, 9);
    std::snprintf(entry.Text, 32, "%s", "Bad");
    entry.Value[0] = net::kProtocolVersion;
    SendPacket(fd, entry);
    SendPacket(fd, Simple(net::kind::kTakeSeat, 9));

    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int seat = 9;
    bool started = false;
    long long sent = 0;
    std::string in;
    Clock::time_point startedAt{};
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, started ? 0 : 20) > 0) {
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;  // the host closed
            in.append(buf, static_cast<std::size_t>(n));
            while (in.size() >= sizeof(net::Packet)) {
                net::Packet p;
                std::memcpy(&p, in.data(), sizeof p);
                in.erase(0, sizeof p);
                if (p.Kind == net::kind::kSeatGranted && seat == 9) {
                    seat = p.Value[0];
                    SendPacket(fd, Simple(net::kind::kReady, seat));
                }
                if (p.Kind == net::kind::kStartGame && !started) {
                    started = true;
                    startedAt = Clock::now();
                }
            }
        }
        if (!started) {
            if (Clock::now() > giveUp) break;
            continue;
        }
        if (std::chrono::duration<double>(Clock::now() - startedAt).count() > seconds) break;
        net::Packet p;
        if (sent % 2 == 0) {
            p = Forged(pick, seat);
        } else {
            p.Kind = pick(0, 9) < 9 ? pick(1, 72) : pick(-5, 200);
            p.Sender = pick(0, 19) < 19 ? seat : pick(-2, 10);
            for (std::int32_t& v : p.Value) {
                const int c = pick(0, 9);
                v = c < 4 ? pick(-2, 5) : c < 8 ? pick(0, 300) : static_cast<std::int32_t>(rng());
            }
            const int textLength = pick(0, 128);
            for (int i = 0; i < textLength; ++i) p.Text[i] = static_cast<char>(pick(0, 255));
        }
        if (!SendPacket(fd, p)) break;
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd);
    std::printf("badpeer seat=%d sent=%lld\n", seat, sent);
    return started ? 0 : 1;
}
