/*
 * Saves, loads and removes the rejoin ticket as one text line: header, dotted host, port, seat and
 * a 16-digit hex token. Saving writes a temporary file beside the target and renames it over, so
 * the target is replaced in one step. Loading accepts the line only when every field parses and is
 * in range.
 */
#include "net/RejoinTicket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/System.h"

namespace net {

namespace {
constexpr const char* kHeader = "VMRJ1";
}

int SaveRejoinTicket(const RejoinTicket& t, const std::string& path) {
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%s %u.%u.%u.%u %d %d %016" PRIx64 "\n", kHeader, t.host.d[0],
                                t.host.d[1], t.host.d[2], t.host.d[3], t.port, t.seat, t.token);
    // Written beside and renamed over, readable by the owner only.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, line, static_cast<std::size_t>(n)) == n;
    // Close runs even after a failed write, and its own failure also fails the save.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed, and an earlier ticket at path stays as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        plat::LogPrintf("net: the rejoin ticket %s could not be written\n", path.c_str());
        return -1;
    }
    return 0;
}

int LoadRejoinTicket(RejoinTicket* t, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return -1;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return -1;
    char header[8] = {};
    unsigned a = 0, b = 0, c = 0, d = 0;
    RejoinTicket r;
    std::uint64_t token = 0;
    // "%7s" keeps the header within its 8 bytes. A ticket is rejected when the seat is outside
    // 1..4, the port is outside 1..65535 or the token is zero, and *t is written only on success.
    if (std::sscanf(line, "%7s %u.%u.%u.%u %d %d %" SCNx64, header, &a, &b, &c, &d, &r.port, &r.seat, &token) != 8 ||
        std::strcmp(header, kHeader) != 0 || a > 255 || b > 255 || c > 255 || d > 255 || r.port <= 0 ||
        r.port > 65535 || r.seat < 1 || r.seat > 4 || token == 0)
        return -1;
    // Each octet is parsed as unsigned and checked to be at most 255 before it is narrowed.
    r.host = plat::IPv4{{static_cast<unsigned char>(a), static_cast<unsigned char>(b), static_cast<unsigned char>(c),
                         static_cast<unsigned char>(d)}};
    r.token = token;
    *t = r;
    return 0;
}

// A failed unlink, such as when there is no ticket, is ignored.
void RemoveRejoinTicket(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace net
