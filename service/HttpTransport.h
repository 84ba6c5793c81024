#pragma once
// The HTTP connection to the matching service. HTTPS verifies the service's
// certificate against the system's trusted certificates and, when a setting
// names one, an extra file of trusted certificates. Plain HTTP is used only
// for a service on this machine (127.0.0.1, localhost) unless a setting
// allows it elsewhere.
#include <cstddef>
#include <memory>
#include <string>

namespace svc {

struct ServiceSettings {
    std::string url;               // "https://host[:port]" or "http://..."
    std::string caFile;            // extra trusted certificates (PEM), "" none
    bool allowPlainHttp = false;   // plain HTTP to another machine
    int connectTimeoutMs = 5000;
};

// Where the service is, read from its address.
struct ServiceAddress {
    bool https = false;
    std::string host;
    int port = 0;
    std::string basePath;          // "" or "/prefix" without the trailing "/"
};
// False (and *error) for an address that is not "http(s)://host[:port][/path]"
// or is plain HTTP to another machine without the setting.
bool ParseServiceAddress(const ServiceSettings& settings, ServiceAddress* out, std::string* error);

struct HttpResult {
    int status = 0;                // HTTP status; kNoConnection when none came
    std::string body;
    std::string error;             // what went wrong, for the log; never holds parameters
};

// The status of a request that got no answer (no connection, a timeout, a
// refused certificate, a body over the limit): the service could not be reached.
constexpr int kNoConnection = 500;

class ITransport {
public:
    virtual ~ITransport() = default;
    // POST path with an application/x-www-form-urlencoded body (the
    // parameters stay out of URLs and logs); waits at most timeoutMs for the answer.
    virtual HttpResult Post(const std::string& path, const std::string& form, int timeoutMs) = 0;
    virtual HttpResult Get(const std::string& path, int timeoutMs) = 0;
};

class CHttpTransport : public ITransport {
public:
    explicit CHttpTransport(ServiceSettings settings);
    HttpResult Post(const std::string& path, const std::string& form, int timeoutMs) override;
    HttpResult Get(const std::string& path, int timeoutMs) override;

private:
    HttpResult Send(const char* method, const std::string& path, const std::string* form, int timeoutMs);
    ServiceSettings settings_;
    ServiceAddress address_;
    std::string addressError_;
};

}  // namespace svc
