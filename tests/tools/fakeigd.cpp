// A fake UPnP Internet gateway for the end-to-end tests (see FakeIgd.h).
//
//   vm_fakeigd [--port N] [--refuse]
//
// Prints "fakeigd url=http://127.0.0.1:N/rootDesc.xml" once it listens, then
// one line per action it was asked ("AddPortMapping TCP 12345 -> ... ok");
// runs until SIGTERM or SIGINT, then prints "fakeigd mappings=N" (the
// mappings still held).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "FakeIgd.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    bool refuse = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--refuse") == 0) {
            refuse = true;
        } else {
            std::fprintf(stderr, "usage: vm_fakeigd [--port N] [--refuse]\n");
            return 2;
        }
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    fakeigd::FakeIgd igd;
    igd.SetRefuse(refuse);
    igd.SetEcho([](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    if (igd.Start(port) != 0) {
        std::fprintf(stderr, "vm_fakeigd: cannot listen on port %d\n", port);
        return 1;
    }
    std::printf("fakeigd url=%s\n", igd.Url().c_str());
    std::fflush(stdout);
    while (!g_stop) usleep(50 * 1000);
    igd.Stop();
    std::printf("fakeigd mappings=%zu\n", igd.Mappings().size());
    return 0;
}
