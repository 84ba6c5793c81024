/*
 * Parses the configured service address into scheme, host, port and base path, then sends one
 * request per call through cpp-httplib. Any address error is captured once at construction and
 * returned by every Send without a connection attempt. Post and Get both go through Send, which
 * builds a fresh client each time. Send applies the certificate store and timeouts, caps the reply
 * size while receiving, and reports kNoConnection with a log message whenever no answer arrives.
 */
#include "service/HttpTransport.h"

#include <httplib.h>
#include <openssl/x509.h>

#include <cctype>
#include <cstdlib>

#include "service/ReplyFormat.h"

namespace svc {

namespace {

// Compared against the host after brackets are stripped and the text is lowercased.
bool LocalHost(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool ParseServiceAddress(const ServiceSettings& settings, ServiceAddress* out, std::string* error) {
    const std::string& url = settings.url;
    const std::size_t sep = url.find("://");
    // The comma expression stores the message and then returns false.
    if (sep == std::string::npos) return *error = "the service address lacks http:// or https://", false;
    const std::string scheme = Lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return *error = "the service address is not http or https", false;
    out->https = scheme == "https";
    std::string rest = url.substr(sep + 3);
    const std::size_t slash = rest.find('/');
    out->basePath = slash == std::string::npos ? "" : rest.substr(slash);
    while (!out->basePath.empty() && out->basePath.back() == '/') out->basePath.pop_back();
    // When there is no slash, slash is npos, so the whole remainder is kept as host and port.
    rest = rest.substr(0, slash);
    if (rest.find('@') != std::string::npos) return *error = "the service address holds a user name", false;
    out->port = out->https ? 443 : 80;
    // "[v6 address]" keeps its colons; the port follows the bracket.
    const std::size_t bracket = rest.rfind(']');
    const std::size_t colon = rest.rfind(':');
    // Only a colon after the closing bracket starts a port. "[::1]:8080" gives port 8080, while in
    // "[::1]" the last colon is inside the brackets, so the default port stays.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const std::string port = rest.substr(colon + 1);
        char* end = nullptr;
        const long p = std::strtol(port.c_str(), &end, 10);
        // The port text must be all digits with nothing after them, for example "80x" fails, and
        // must lie within 1..65535.
        if (port.empty() || *end != 0 || p < 1 || p > 65535) return *error = "the service port is not 1..65535", false;
        out->port = static_cast<int>(p);
        rest = rest.substr(0, colon);
    }
    // Brackets are stripped only when something lies between them; "[]" stays as it is and then
    // fails the character check.
    if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']') rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) return *error = "the service address names no host", false;
    for (unsigned char c : rest)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return *error = "the service host name holds a bad character", false;
    out->host = Lower(rest);
    // Plain HTTP is allowed only for the loopback names, unless allowPlainHttp is set in the
    // settings.
    if (!out->https && !LocalHost(out->host) && !settings.allowPlainHttp)
        return *error = "plain HTTP is used only for a service on this machine (SERVICE_ALLOW_HTTP allows it)", false;
    return true;
}

CHttpTransport::CHttpTransport(ServiceSettings settings) : settings_(std::move(settings)) {
    // The fallback message guarantees a failed parse always leaves addressError_ non-empty, since
    // Send uses its emptiness as the success test.
    if (!ParseServiceAddress(settings_, &address_, &addressError_) && addressError_.empty())
        addressError_ = "bad service address";
}

HttpResult CHttpTransport::Post(const std::string& path, const std::string& form, int timeoutMs) {
    return Send("POST", path, &form, timeoutMs);
}

HttpResult CHttpTransport::Get(const std::string& path, int timeoutMs) { return Send("GET", path, nullptr, timeoutMs); }

HttpResult CHttpTransport::Send(const char* method, const std::string& path, const std::string* form, int timeoutMs) {
    HttpResult result;
    // Starting at kNoConnection makes every early return report the service as unreachable.
    result.status = kNoConnection;
    if (!addressError_.empty()) {
        result.error = addressError_;
        return result;
    }
    std::unique_ptr<httplib::ClientImpl> client;
    if (address_.https) {
        auto ssl = std::make_unique<httplib::SSLClient>(address_.host, address_.port);
        ssl->enable_server_certificate_verification(true);
        // The system's trusted certificates, and the extra file when named.
        X509_STORE* store = X509_STORE_new();
        if (store) {
            X509_STORE_set_default_paths(store);
            if (!settings_.caFile.empty() && X509_STORE_load_locations(store, settings_.caFile.c_str(), nullptr) != 1) {
                X509_STORE_free(store);
                result.error = "the trusted certificate file could not be read: " + settings_.caFile;
                return result;
            }
            ssl->set_ca_cert_store(store);
        }
        client = std::move(ssl);
    } else {
        client = std::make_unique<httplib::ClientImpl>(address_.host, address_.port);
    }
    const int connectMs = settings_.connectTimeoutMs;
    // Milliseconds are split into seconds and microseconds, so 2500 becomes (2, 500000).
    client->set_connection_timeout(connectMs / 1000, (connectMs % 1000) * 1000);
    client->set_read_timeout(timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    client->set_write_timeout(10, 0);
    client->set_keep_alive(false);
    // Redirects are not followed, so a 3xx reply comes back as its own status.
    client->set_follow_location(false);

    httplib::Request req;
    req.method = method;
    req.path = address_.basePath + path;
    if (form) {
        req.body = *form;
        req.set_header("Content-Type", "application/x-www-form-urlencoded");
    }
    std::string body;
    bool tooLong = false;
    // The body is collected here rather than from res. Returning false once kMaxReplyBytes would
    // be exceeded aborts the transfer, which makes send fail, and tooLong then selects the error
    // message.
    req.content_receiver = [&](const char* data, std::size_t length, uint64_t, uint64_t) {
        if (body.size() + length > kMaxReplyBytes) {
            tooLong = true;
            return false;
        }
        body.append(data, length);
        return true;
    };
    httplib::Response res;
    httplib::Error err = httplib::Error::Success;
    if (!client->send(req, res, err)) {
        result.error = tooLong ? "the reply is too long" : "no answer: " + httplib::to_string(err);
        // A failed certificate check is added to the message so it can be told apart from other
        // connection failures.
        if (address_.https) {
            if (auto* ssl = dynamic_cast<httplib::SSLClient*>(client.get()); ssl && ssl->get_openssl_verify_result() != X509_V_OK)
                result.error += " (the service's certificate is not trusted)";
        }
        return result;
    }
    result.status = res.status;
    result.body = std::move(body);
    return result;
}

}  // namespace svc
