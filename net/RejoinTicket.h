#pragma once
// The ticket a guest keeps in its game folder while it plays a game whose
// host lets players come back (Rejoin.dat): the host's address and port, the
// seat and its token. A machine started again with the same folder that
// joins the same host asks for that seat back with it. Removed when the game
// ends or is left. The token is the seat's proof: the file is readable by its
// owner only.
#include <cstdint>
#include <string>

#include "platform/Net.h"

namespace net {

struct RejoinTicket {
    plat::IPv4 host{};
    int port = 0;
    int seat = 0;
    std::uint64_t token = 0;
};

inline constexpr const char* kRejoinTicketPath = "Rejoin.dat";

// 0, or -1 (with a line in the log) when the file cannot be written.
int SaveRejoinTicket(const RejoinTicket& t, const std::string& path = kRejoinTicketPath);
// 0 with the ticket, -1 when there is none or it is damaged.
int LoadRejoinTicket(RejoinTicket* t, const std::string& path = kRejoinTicketPath);
void RemoveRejoinTicket(const std::string& path = kRejoinTicketPath);

}  // namespace net
