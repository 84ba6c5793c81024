// The ticket a guest keeps for coming back to its seat: what is saved reads
// back the same, only its owner may read it, and a damaged or foreign file
// is no ticket.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "net/RejoinTicket.h"

namespace {
std::string TicketPath() { return (std::filesystem::temp_directory_path() / "vm_rejoin_ticket_test.dat").string(); }
}  // namespace

TEST(RejoinTicket, SavedReadsBackOwnerOnly) {
    const std::string path = TicketPath();
    net::RejoinTicket t;
    t.host = plat::IPv4{{192, 168, 1, 20}};
    t.port = 12900;
    t.seat = 3;
    t.token = 0xfedcba9876543210ULL;
    ASSERT_EQ(net::SaveRejoinTicket(t, path), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    net::RejoinTicket back;
    ASSERT_EQ(net::LoadRejoinTicket(&back, path), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.host.d), 4), std::string("\xc0\xa8\x01\x14", 4));
    EXPECT_EQ(back.port, 12900);
    EXPECT_EQ(back.seat, 3);
    EXPECT_EQ(back.token, t.token);
    net::RemoveRejoinTicket(path);
    EXPECT_EQ(net::LoadRejoinTicket(&back, path), -1);
}

TEST(RejoinTicket, DamagedFilesAreNoTicket) {
    const std::string path = TicketPath();
    const char* cases[] = {
        "",
        "VMRJ1 127.0.0.1 12900 3\n",                      // no token
        "VMRJ2 127.0.0.1 12900 3 00000000000000ff\n",     // another layout
        "VMRJ1 127.0.0.300 12900 3 00000000000000ff\n",   // no address
        "VMRJ1 127.0.0.1 70000 3 00000000000000ff\n",     // no port
        "VMRJ1 127.0.0.1 12900 5 00000000000000ff\n",     // no seat
        "VMRJ1 127.0.0.1 12900 3 0000000000000000\n",     // a zero token
    };
    for (const char* text : cases) {
        { std::ofstream(path, std::ios::trunc) << text; }
        net::RejoinTicket t;
        t.seat = 7;
        EXPECT_EQ(net::LoadRejoinTicket(&t, path), -1) << text;
        EXPECT_EQ(t.seat, 7) << "a refused ticket changes nothing: " << text;
    }
    std::filesystem::remove(path);
}
