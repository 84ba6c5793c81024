/*
 * Finds an Internet gateway over UPnP with miniupnpc and opens or closes TCP port mappings on it.
 * UpnpFindGateway either reads a known device description URL or runs multicast discovery. It then
 * copies the control URL, the service type and the local address into a UpnpGateway record.
 * UpnpAddTcpMapping and UpnpDeleteTcpMapping take only that record, so a gateway must be found
 * before any mapping call. Every function reports through a UpnpStatus and writes a readable
 * reason into an optional detail string.
 */
#include "platform/Upnp.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <cstring>
#include <string>

namespace plat {

namespace {

// Builds "step: code" and adds the library's text for the code only when strupnperror returns one;
// for example step "AddPortMapping" with code -3 gives "AddPortMapping: -3" plus any text.
std::string ErrorText(const char* step, int code) {
    const char* text = strupnperror(code);
    return std::string(step) + ": " + std::to_string(code) + (text ? std::string(" ") + text : std::string());
}

// Keeps what the later requests need from the library's gateway records.
UpnpStatus TakeGateway(UPNPUrls* urls, const IGDdatas& data, const char* lanAddress, UpnpGateway* gateway,
                       std::string* detail) {
    // A gateway is usable only with a nonempty control URL and service type, because every later
    // command sends both.
    const bool usable = urls->controlURL && urls->controlURL[0] && data.first.servicetype[0];
    if (usable) {
        gateway->controlUrl = urls->controlURL;
        gateway->serviceType = data.first.servicetype;
        gateway->lanAddress = lanAddress;
    } else {
        *detail = "the device offers no WAN connection service";
    }
    // The URL records are freed on both paths, so a caller must not free them again after this
    // call.
    FreeUPNPUrls(urls);
    return usable ? UpnpStatus::Ok : UpnpStatus::NoGateway;
}

}  // namespace

UpnpStatus UpnpFindGateway(const std::string& descriptionUrl, int discoverMs, UpnpGateway* gateway,
                           std::string* detail) {
    std::string ignored;
    // Callers may pass a null detail; messages then go to a local string that is discarded.
    if (!detail) detail = &ignored;
    UPNPUrls urls{};
    IGDdatas data{};
    char lan[64] = "";
    // A known description URL skips discovery completely.
    if (!descriptionUrl.empty()) {
        if (UPNP_GetIGDFromUrl(descriptionUrl.c_str(), &urls, &data, lan, sizeof lan) != 1) {
            *detail = "no device description at " + descriptionUrl;
            return UpnpStatus::NoGateway;
        }
        return TakeGateway(&urls, data, lan, gateway, detail);
    }
    int error = UPNPDISCOVER_SUCCESS;
    // Waits discoverMs milliseconds for answers on any local port, over IPv4, with a multicast TTL
    // of 2.
    UPNPDev* devices = upnpDiscover(discoverMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices) {
        // A null list with an error code means discovery could not run at all; a null list without
        // one only means no device replied.
        if (error != UPNPDISCOVER_SUCCESS) {
            *detail = "discovery could not start (" + std::to_string(error) + ")";
            return UpnpStatus::NoLibrary;
        }
        *detail = "no UPnP device answered";
        return UpnpStatus::NoGateway;
    }
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
    freeUPNPDevlist(devices);
    // 1: a connected gateway; 2: a gateway whose outside line is down (the
    // mapping still holds once it is up); 3: some other UPnP device.
    if (found != 1 && found != 2) {
        // A result of 0 means no device was taken, so only nonzero results leave URL records to
        // free.
        if (found != 0) FreeUPNPUrls(&urls);
        *detail = "no Internet gateway among the UPnP devices";
        return UpnpStatus::NoGateway;
    }
    return TakeGateway(&urls, data, lan, gateway, detail);
}

UpnpStatus UpnpAddTcpMapping(const UpnpGateway& gateway, int port, const std::string& internalClient,
                             const std::string& description, std::string* detail) {
    std::string ignored;
    if (!detail) detail = &ignored;
    // The same number is used for the external and the internal port.
    const std::string p = std::to_string(port);
    const char* url = gateway.controlUrl.c_str();
    const char* service = gateway.serviceType.c_str();
    // A null remote host matches any sender, and a lease of "0" asks for a mapping with no expiry.
    int r = UPNP_AddPortMapping(url, service, p.c_str(), p.c_str(), internalClient.c_str(), description.c_str(),
                                "TCP", nullptr, "0");
    if (r != UPNPCOMMAND_SUCCESS) {
        *detail = ErrorText("AddPortMapping", r);
        return UpnpStatus::Failed;
    }
    char client[40] = "", inPort[8] = "", desc[96] = "", enabled[8] = "", lease[16] = "";
    // Reads the entry back, because a router can accept the request and still keep the port mapped
    // elsewhere.
    r = UPNP_GetSpecificPortMappingEntry(url, service, p.c_str(), "TCP", nullptr, client, inPort, desc, enabled, lease);
    if (r != UPNPCOMMAND_SUCCESS) {
        *detail = ErrorText("GetSpecificPortMappingEntry", r);
        return UpnpStatus::Failed;
    }
    // For example, asking for port 5000 for client A when the router holds B:5000 fails with "the
    // router maps the port to B:5000".
    if (internalClient != client || p != inPort) {
        *detail = "the router maps the port to " + std::string(client) + ":" + inPort;
        return UpnpStatus::Failed;
    }
    return UpnpStatus::Ok;
}

UpnpStatus UpnpDeleteTcpMapping(const UpnpGateway& gateway, int port, std::string* detail) {
    const std::string p = std::to_string(port);
    const int r = UPNP_DeletePortMapping(gateway.controlUrl.c_str(), gateway.serviceType.c_str(), p.c_str(), "TCP",
                                         nullptr);
    if (r == UPNPCOMMAND_SUCCESS) return UpnpStatus::Ok;
    if (detail) *detail = ErrorText("DeletePortMapping", r);
    return UpnpStatus::Failed;
}

}  // namespace plat
