#pragma once
// The game port on the router: a TCP mapping external port = internal port
// made when a network lobby is hosted and removed when the application ends.
//
// Finding the router and asking it take seconds, and the main thread never
// waits for the network: Map starts the work on a thread of its own, which
// touches nothing but its result; Poll, once a frame on the main thread,
// takes the finished result and, after a failure, asks whether to switch the
// automatic port opening off. Unmap (at exit) waits for running work and
// removes the mapping; every request is bounded by the UPnP client's timeouts.
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Upnp.h"

namespace net {

// The question after a failed mapping, and the caption that names the step
// that failed.
extern const char* const kPortMappingQuestion;
const char* PortMappingCaption(plat::UpnpStatus status);

struct PortMapperSettings {
    // The router's description address ("http://host:port/desc.xml"); empty:
    // discovery on the local network.
    std::string descriptionUrl;
    int discoverMs = 2000;
    // Yes/No question (caption, text); true for yes.
    std::function<bool(const std::string& caption, const std::string& text)> ask;
    // Switches the automatic port opening off (in memory and in the settings file).
    std::function<void()> disable;
};

class CPortMapper {
public:
    explicit CPortMapper(PortMapperSettings settings);
    ~CPortMapper();
    CPortMapper(const CPortMapper&) = delete;
    CPortMapper& operator=(const CPortMapper&) = delete;

    // Maps the port to this machine (fallbackAddress when the way to the
    // router names no address). Nothing when the port is mapped or a
    // request is on its way.
    void Map(int port, const std::string& fallbackAddress);
    // Main thread, every frame: applies a finished request. True when one was applied.
    bool Poll();
    // Waits for a running request, then removes the mapping when one was made.
    void Unmap();

    bool Mapped() const { return mapped_; }
    bool Busy() const { return worker_.joinable(); }
    int MappedPort() const { return mapped_ ? port_ : 0; }

private:
    struct Result {
        bool done = false;
        plat::UpnpStatus status = plat::UpnpStatus::Ok;
        plat::UpnpGateway gateway;
        std::string detail;
    };
    void Finish();
    void Failed(const char* what, plat::UpnpStatus status, const std::string& detail);

    PortMapperSettings settings_;
    std::thread worker_;
    std::mutex mutex_;
    Result result_;            // written by the worker, under mutex_
    bool mapped_ = false;
    int port_ = 0;
    plat::UpnpGateway gateway_;   // of the mapping made
};

}  // namespace net
