#pragma once
// Port mapping on the router through UPnP (miniupnpc). Every call here
// blocks on the network (discovery up to its timeout, each request up to the
// library's socket timeouts): run them off the main thread. No SDL.
#include <string>

namespace plat {

enum class UpnpStatus {
    Ok,
    NoLibrary,   // the UPnP client could not start (no socket, no memory)
    NoGateway,   // no router that offers port mapping was found
    Failed,      // the router refused or did not answer a request
};

// The router's port-mapping service, as found.
struct UpnpGateway {
    std::string controlUrl;
    std::string serviceType;
    std::string lanAddress;   // this machine's address on the way to the router
};

// Finds the router: from its description address when one is given (no
// discovery), else by discovery on the local network, waiting at most
// discoverMs. *detail: what went wrong, for the log.
UpnpStatus UpnpFindGateway(const std::string& descriptionUrl, int discoverMs, UpnpGateway* gateway,
                           std::string* detail);
// Maps TCP port -> internalClient:port with the description, then reads the
// mapping back to check that the router holds it.
UpnpStatus UpnpAddTcpMapping(const UpnpGateway& gateway, int port, const std::string& internalClient,
                             const std::string& description, std::string* detail);
// Removes the TCP mapping of the port.
UpnpStatus UpnpDeleteTcpMapping(const UpnpGateway& gateway, int port, std::string* detail);

}  // namespace plat
