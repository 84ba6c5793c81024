#include "FakeIgd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace fakeigd {

namespace {

constexpr const char* kService = "urn:schemas-upnp-org:service:WANIPConnection:1";

const char* const kDescription =
    "<?xml version=\"1.0\"?>\r\n"
    "<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major><minor>0</minor></specVersion>"
    "<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
    "<friendlyName>Fake gateway</friendlyName><UDN>uuid:fake-igd</UDN>"
    "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
    "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/ctl/CmnIfCfg</controlURL>"
    "<eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL></service></serviceList>"
    "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
    "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ctl/IPConn</controlURL>"
    "<eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>"
    "</device></deviceList></device></deviceList></device></root>\r\n";

// The text of <name>...</name> in a SOAP body ("" when missing).
std::string Arg(const std::string& body, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const auto a = body.find(open);
    if (a == std::string::npos) return "";
    const auto b = body.find(close, a + open.size());
    return b == std::string::npos ? "" : body.substr(a + open.size(), b - a - open.size());
}

std::string Envelope(const std::string& inner) {
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           inner + "</s:Body></s:Envelope>\r\n";
}

std::string Response(const std::string& action, const std::string& values) {
    return Envelope("<u:" + action + "Response xmlns:u=\"" + kService + "\">" + values + "</u:" + action +
                    "Response>");
}

std::string Fault(int code, const char* text) {
    return Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                    "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                    std::to_string(code) + "</errorCode><errorDescription>" + text +
                    "</errorDescription></UPnPError></detail></s:Fault>");
}

void SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

int FakeIgd::Start(int port) {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return -1;
    const int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return -1;
    }
    port_ = ntohs(addr.sin_port);
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return 0;
}

void FakeIgd::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

std::string FakeIgd::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/rootDesc.xml"; }

std::vector<std::string> FakeIgd::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

int FakeIgd::Count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : log_) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

std::map<std::string, std::string> FakeIgd::Mappings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, std::string> out;
    for (const auto& [key, m] : mappings_) out[key] = m.client + ":" + m.port + " " + m.description;
    return out;
}

void FakeIgd::Note(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(line);
    }
    if (echo_) echo_(line);
}

void FakeIgd::Serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        Handle(fd);
        close(fd);
    }
}

// One request per connection: the head, then the body of Content-Length bytes.
void FakeIgd::Handle(int fd) {
    std::string in;
    std::size_t headEnd = std::string::npos, want = 0;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        in.append(buf, static_cast<std::size_t>(n));
        if (in.size() > (1u << 20)) return;
        if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
            std::string head = in.substr(0, headEnd);
            for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto cl = head.find("content-length:");
            if (cl != std::string::npos) want = std::strtoul(head.c_str() + cl + 15, nullptr, 10);
        }
        if (headEnd != std::string::npos && in.size() >= headEnd + 4 + want) break;
    }
    const std::string head = in.substr(0, headEnd);
    const auto sp = head.find(' ');
    const auto sp2 = head.find(' ', sp + 1);
    const std::string path = sp == std::string::npos ? "" : head.substr(sp + 1, sp2 - sp - 1);
    std::string action;
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto sa = lower.find("soapaction:");
    if (sa != std::string::npos) {
        const auto hash = head.find('#', sa);
        const auto eol = head.find("\r\n", sa);
        if (hash != std::string::npos && hash < eol) action = head.substr(hash + 1, eol - hash - 1);
        while (!action.empty() && (action.back() == '"' || action.back() == ' ')) action.pop_back();
    }
    const std::string body = Answer(path, action, in.substr(headEnd + 4));
    const bool fault = body.find("<s:Fault>") != std::string::npos;
    const bool found = !body.empty();
    const std::string status = !found ? "404 Not Found" : fault ? "500 Internal Server Error" : "200 OK";
    SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\nServer: fakeigd UPnP/1.1\r\n\r\n" + body);
}

std::string FakeIgd::Answer(const std::string& path, const std::string& action, const std::string& body) {
    if (path == "/rootDesc.xml") {
        Note("GET " + path);
        return kDescription;
    }
    if (path != "/ctl/IPConn") {
        Note("unknown " + path);
        return "";
    }
    const std::string key = Arg(body, "NewProtocol") + " " + Arg(body, "NewExternalPort");
    std::lock_guard<std::mutex> lock(mutex_);
    auto log = [this](const std::string& line) {
        log_.push_back(line);
        if (echo_) echo_(line);
    };
    if (action == "AddPortMapping") {
        Mapping m{Arg(body, "NewInternalClient"), Arg(body, "NewInternalPort"), Arg(body, "NewPortMappingDescription")};
        const std::string line = "AddPortMapping " + key + " -> " + m.client + ":" + m.port + " " + m.description;
        if (refuse_) {
            log(line + " refused");
            return Fault(501, "Action Failed");
        }
        mappings_[key] = m;
        log(line + " ok");
        return Response(action, "");
    }
    if (action == "DeletePortMapping" || action == "GetSpecificPortMappingEntry") {
        const auto it = mappings_.find(key);
        log(action + " " + key + (it == mappings_.end() ? " none" : " ok"));
        if (it == mappings_.end()) return Fault(714, "NoSuchEntryInArray");
        if (action == "DeletePortMapping") {
            mappings_.erase(it);
            return Response(action, "");
        }
        return Response(action, "<NewInternalPort>" + it->second.port + "</NewInternalPort><NewInternalClient>" +
                                    it->second.client + "</NewInternalClient><NewEnabled>1</NewEnabled>"
                                    "<NewPortMappingDescription>" + it->second.description +
                                    "</NewPortMappingDescription><NewLeaseDuration>0</NewLeaseDuration>");
    }
    log(action);
    if (action == "GetStatusInfo")
        return Response(action, "<NewConnectionStatus>Connected</NewConnectionStatus>"
                                "<NewLastConnectionError>ERROR_NONE</NewLastConnectionError><NewUptime>1</NewUptime>");
    if (action == "GetExternalIPAddress")
        return Response(action, "<NewExternalIPAddress>203.0.113.7</NewExternalIPAddress>");
    return Fault(401, "Invalid Action");
}

}  // namespace fakeigd
