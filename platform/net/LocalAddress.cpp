/*
 * Lists the machine's IPv4 interface addresses with getifaddrs and picks one to hand out as the
 * LAN address. Private ranges are preferred, then other routable addresses, then link-local, with
 * loopback text as the fallback. Selection takes the list as an argument, and LanAddress joins
 * listing and choosing.
 */
#include "platform/LocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>

namespace plat {

namespace {

// Lower is better; -1: not an address to give out.
int Rank(const InterfaceAddress& a) {
    if (!a.up || a.loopback || a.ipv4 == 0) return -1;
    const std::uint32_t ip = a.ipv4;
    // 127.x is rejected even when the interface lacks the loopback flag.
    if ((ip >> 24) == 127) return -1;
    if ((ip >> 24) == 10 || (ip >> 20) == 0xAC1 || (ip >> 16) == 0xC0A8) return 0;   // private ranges
    if ((ip >> 16) == 0xA9FE) return 2;                                              // link-local
    return 1;
}

}  // namespace

std::string FormatIPv4(std::uint32_t ip) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (ip >> 24) & 255u, (ip >> 16) & 255u, (ip >> 8) & 255u, ip & 255u);
    return text;
}

std::vector<InterfaceAddress> ListInterfaceAddresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress a;
        a.name = i->ifa_name ? i->ifa_name : "";
        // Converted to host order so Rank's shifts read the first octet from the top bits.
        a.ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        a.up = (i->ifa_flags & IFF_UP) != 0;
        a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(a);
    }
    freeifaddrs(list);
    return out;
}

std::string ChooseLanAddress(const std::vector<InterfaceAddress>& interfaces) {
    const InterfaceAddress* best = nullptr;
    // Starting at 3 exceeds every valid rank, and the strict comparison keeps the first of equal
    // rank.
    int bestRank = 3;
    for (const InterfaceAddress& a : interfaces) {
        const int rank = Rank(a);
        if (rank >= 0 && rank < bestRank) best = &a, bestRank = rank;
    }
    return best ? FormatIPv4(best->ipv4) : std::string("127.0.0.1");
}

std::string LanAddress() { return ChooseLanAddress(ListInterfaceAddresses()); }

}  // namespace plat
