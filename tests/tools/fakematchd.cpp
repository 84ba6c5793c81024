// A misbehaving matching service for the end-to-end tests of the game's
// service client.
//
//   vm_fakematchd --mode MODE
//
// Listens on a free port of 127.0.0.1 and prints "fakematchd port=N". Every
// request is answered according to MODE:
//   timeout        never answers (the connection stays open)
//   500, 503       that status with an empty body
//   garbage        200 with an HTML page
//   nonint         200 with a login reply whose "exp" is not an integer
//   huge           200 with a body of 4 MB
//   match-garbage  a good login and version, then garbage for matchmaking
// Prints one line per request ("request PATH"); runs until killed.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char* kLogin =
    "access_token=tok\nuser_id=1\nrank_id=1\nname=fake\nrank_name=r\ntitle=null\nexp=0\nnext_exp=100\nwins=0\n"
    "demotion_count=0\ntoday=1\n";

}  // namespace

int main(int argc, char** argv) {
    std::string mode;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mode") == 0) mode = argv[++i];
    httplib::Server server;
    auto answer = [mode](const httplib::Request& req, httplib::Response& res) {
        std::printf("request %s\n", req.path.c_str());
        std::fflush(stdout);
        if (mode == "timeout") {
            std::this_thread::sleep_for(std::chrono::seconds(120));
        } else if (mode == "500" || mode == "503") {
            res.status = std::stoi(mode);
        } else if (mode == "garbage") {
            res.set_content("<html><body>It works!</body></html>", "text/html");
        } else if (mode == "nonint") {
            std::string body = kLogin;
            body.replace(body.find("exp=0"), 5, "exp=1.5");
            res.set_content(body, "text/plain");
        } else if (mode == "huge") {
            res.set_content(std::string(4 << 20, 'a'), "text/plain");
        } else if (mode == "match-garbage") {
            if (req.path == "/auth/login") res.set_content(kLogin, "text/plain");
            else if (req.path == "/patchversion_webt.txt") res.set_content("1047", "text/plain");
            else res.set_content("status=1\nmatch_id=%%%\n", "text/plain");
        }
    };
    server.Get(".*", answer);
    server.Post(".*", answer);
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::printf("fakematchd port=%d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
