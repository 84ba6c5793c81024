#pragma once
// A small UPnP Internet gateway for the port-mapping tests, on 127.0.0.1:
// it serves its device description and the WANIPConnection actions
// AddPortMapping, DeletePortMapping, GetSpecificPortMappingEntry (and
// GetStatusInfo, GetExternalIPAddress), keeps the mappings it was given and
// logs every action as one line ("AddPortMapping TCP 12345 -> 10.0.0.2:12345
// VellmoraPC ok"). Told to refuse, it answers AddPortMapping with the UPnP
// error 501 (action failed).
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakeigd {

class FakeIgd {
public:
    FakeIgd() = default;
    ~FakeIgd() { Stop(); }
    FakeIgd(const FakeIgd&) = delete;
    FakeIgd& operator=(const FakeIgd&) = delete;

    // Listens on 127.0.0.1:port (0: any free port). 0 on success.
    int Start(int port);
    void Stop();
    int Port() const { return port_; }
    // The description address a client is pointed at.
    std::string Url() const;

    void SetRefuse(bool refuse) { refuse_ = refuse; }
    // Each log line is also handed to this (set before Start).
    void SetEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }

    std::vector<std::string> Log() const;
    // How many log lines begin with the text.
    int Count(const std::string& prefix) const;
    // The mappings held now: "TCP 12345" -> "10.0.0.2:12345 VellmoraPC".
    std::map<std::string, std::string> Mappings() const;

private:
    struct Mapping { std::string client, port, description; };
    void Serve();
    void Handle(int fd);
    std::string Answer(const std::string& path, const std::string& soapAction, const std::string& body);
    void Note(const std::string& line);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> refuse_{false};
    std::function<void(const std::string&)> echo_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::map<std::string, Mapping> mappings_;
};

}  // namespace fakeigd
