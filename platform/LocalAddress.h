#pragma once
// The address this machine has on its local network, as guests on the same
// network reach it. No SDL.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// One IPv4 address of a network interface.
struct InterfaceAddress {
    std::string name;
    std::uint32_t ipv4 = 0;   // host order: 192.168.1.2 is 0xC0A80102
    bool up = false;
    bool loopback = false;
};

// The IPv4 addresses of this machine's interfaces, in the system's order.
std::vector<InterfaceAddress> ListInterfaceAddresses();

// The address to give to guests, "a.b.c.d": the first interface that is up
// and not a loopback, taking a private address (10/8, 172.16/12, 192.168/16)
// before any other and a link-local one (169.254/16) last; "127.0.0.1" when
// there is none.
std::string ChooseLanAddress(const std::vector<InterfaceAddress>& interfaces);

// ChooseLanAddress of this machine's interfaces.
std::string LanAddress();

// "a.b.c.d" of a host-order address.
std::string FormatIPv4(std::uint32_t ipv4);

}  // namespace plat
