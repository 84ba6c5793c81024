/*
 * Runs the router mapping off the main thread. Map starts one worker that stores its outcome in
 * result_ under mutex_, Poll waits for the done flag, and Finish joins the worker and takes the
 * result. Unmap finishes pending work before deleting the mapping, and failures are logged and may
 * switch automatic opening off through the settings' callbacks.
 */
#include "net/PortMapping.h"

#include <utility>

#include "platform/System.h"

namespace net {

const char* const kPortMappingQuestion =
    "ポートの開閉に失敗しました。\nファイアウォールの設定が必要か、ルータが対応していません。\n\n"
    "自動ポート解放をOFFにしますか？";

const char* PortMappingCaption(plat::UpnpStatus status) {
    switch (status) {
    case plat::UpnpStatus::NoLibrary: return "CoCreateInstance";
    case plat::UpnpStatus::NoGateway: return "get_StaticPortMappingCollection";
    default: return "PortGating";
    }
}

CPortMapper::CPortMapper(PortMapperSettings settings) : settings_(std::move(settings)) {}

CPortMapper::~CPortMapper() {
    if (worker_.joinable()) worker_.join();
}

void CPortMapper::Map(int port, const std::string& fallbackAddress) {
    // A second Map while the port is mapped or a worker is unjoined does nothing.
    if (mapped_ || worker_.joinable()) return;
    port_ = port;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        result_ = Result{};
    }
    const std::string url = settings_.descriptionUrl;
    const int discoverMs = settings_.discoverMs;
    plat::LogPrintf("upnp: mapping TCP port %d%s\n", port, url.empty() ? "" : (" at " + url).c_str());
    try {
        worker_ = std::thread([this, url, discoverMs, port, fallbackAddress] {
            Result r;
            r.status = plat::UpnpFindGateway(url, discoverMs, &r.gateway, &r.detail);
            if (r.status == plat::UpnpStatus::Ok) {
                // A gateway reporting no LAN address gets fallbackAddress, which then also becomes
                // the mapping's target.
                if (r.gateway.lanAddress.empty()) r.gateway.lanAddress = fallbackAddress;
                r.status = plat::UpnpAddTcpMapping(r.gateway, port, r.gateway.lanAddress, "VellmoraPC", &r.detail);
            }
            r.done = true;
            std::lock_guard<std::mutex> lock(mutex_);
            result_ = std::move(r);
        });
    } catch (const std::system_error& e) {
        Failed("map", plat::UpnpStatus::NoLibrary, std::string("no thread: ") + e.what());
    }
}

bool CPortMapper::Poll() {
    if (!worker_.joinable()) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The worker sets done as its last step, so the join in Finish only waits for the thread
        // to return.
        if (!result_.done) return false;
    }
    Finish();
    return true;
}

// Joins the finished (or finishing) worker and applies its result.
void CPortMapper::Finish() {
    worker_.join();
    Result r;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        r = std::move(result_);
        result_ = Result{};
    }
    // A failed result leaves mapped_ false and the worker joined, so a later Map may try again.
    if (r.status != plat::UpnpStatus::Ok) return Failed("map", r.status, r.detail);
    mapped_ = true;
    gateway_ = r.gateway;
    plat::LogPrintf("upnp: mapped TCP port %d to %s\n", port_, gateway_.lanAddress.c_str());
}

void CPortMapper::Unmap() {
    if (worker_.joinable()) Finish();
    if (!mapped_) return;
    // mapped_ is cleared before the delete, so a failed removal is not retried.
    mapped_ = false;
    std::string detail;
    const plat::UpnpStatus status = plat::UpnpDeleteTcpMapping(gateway_, port_, &detail);
    if (status != plat::UpnpStatus::Ok) return Failed("unmap", status, detail);
    plat::LogPrintf("upnp: removed the mapping of TCP port %d\n", port_);
}

void CPortMapper::Failed(const char* what, plat::UpnpStatus status, const std::string& detail) {
    const char* caption = PortMappingCaption(status);
    plat::LogPrintf("upnp: %s of TCP port %d failed at %s: %s\n", what, port_, caption, detail.c_str());
    // Both callbacks are optional: without ask nothing is asked, and nothing is switched off.
    if (settings_.ask && settings_.ask(caption, kPortMappingQuestion) && settings_.disable) {
        settings_.disable();
        plat::LogPrintf("upnp: automatic port opening switched off\n");
    }
}

}  // namespace net
