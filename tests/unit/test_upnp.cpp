// The host's LAN address and the router port mapping, against a fake UPnP
// gateway on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FakeIgd.h"
#include "app/Config.h"
#include "app/IniFile.h"
#include "net/PortMapping.h"
#include "platform/LocalAddress.h"
#include "platform/Net.h"

namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

plat::InterfaceAddress If(const char* name, std::uint32_t ip, bool up = true, bool loopback = false) {
    plat::InterfaceAddress a;
    a.name = name;
    a.ipv4 = ip;
    a.up = up;
    a.loopback = loopback;
    return a;
}

TEST(LanAddress, ChoosesTheFirstUpPrivateAddressElseAnyOtherElseLoopback) {
    const auto lo = If("lo", Ip(127, 0, 0, 1), true, true);
    struct Case {
        const char* why;
        std::vector<plat::InterfaceAddress> interfaces;
        const char* want;
    };
    const Case cases[] = {
        {"no interface", {}, "127.0.0.1"},
        {"loopback only", {lo}, "127.0.0.1"},
        {"an interface that is down", {lo, If("eth0", Ip(192, 168, 1, 20), false)}, "127.0.0.1"},
        {"one LAN interface", {lo, If("eth0", Ip(192, 168, 1, 20))}, "192.168.1.20"},
        {"private before public", {If("ppp0", Ip(203, 0, 113, 5)), If("wlan0", Ip(10, 0, 0, 7))}, "10.0.0.7"},
        {"the first private one", {If("eth0", Ip(172, 17, 0, 1)), If("eth1", Ip(192, 168, 0, 3))}, "172.17.0.1"},
        {"172.32/16 is not private", {If("a", Ip(172, 32, 0, 1)), If("b", Ip(172, 31, 255, 254))}, "172.31.255.254"},
        {"public when nothing private", {lo, If("eth0", Ip(192, 168, 1, 2), false), If("eth1", Ip(198, 51, 100, 9))},
         "198.51.100.9"},
        {"link-local last", {If("eth0", Ip(169, 254, 3, 3)), If("eth1", Ip(198, 51, 100, 9))}, "198.51.100.9"},
        {"link-local rather than nothing", {lo, If("eth0", Ip(169, 254, 3, 3))}, "169.254.3.3"},
        {"a loopback-flagged interface", {If("lo2", Ip(10, 1, 1, 1), true, true)}, "127.0.0.1"},
        {"127/8 on another interface", {If("dummy", Ip(127, 0, 1, 1))}, "127.0.0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::ChooseLanAddress(c.interfaces), c.want) << c.why;

    // This machine's own choice is an address a guest can type.
    plat::IPv4 ip{};
    EXPECT_EQ(plat::ParseIPv4(plat::LanAddress(), &ip), 0) << plat::LanAddress();
}

// A mapper pointed at a fake gateway; every question is recorded and
// answered with answer_. Yes switches USE_UPNP off in a settings file of its own.
class PortMapping : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(igd_.Start(0), 0);
        char tmpl[] = "/tmp/vm_upnp_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        config_.IniFilePath = (dir_ / "Vellmorapc.ini").string();
        std::ofstream(config_.IniFilePath) << "[USER]\r\nUSE_UPNP=1\r\n";
        config_.USE_UPNP = 1;
    }
    void TearDown() override {
        igd_.Stop();
        std::filesystem::remove_all(dir_);
    }

    std::unique_ptr<net::CPortMapper> Mapper(const std::string& url) {
        net::PortMapperSettings s;
        s.descriptionUrl = url;
        s.ask = [this](const std::string& caption, const std::string& text) {
            captions_.push_back(caption);
            EXPECT_EQ(text, net::kPortMappingQuestion);
            return answer_;
        };
        s.disable = [this] { config_.DisableUpnp(); };
        return std::make_unique<net::CPortMapper>(std::move(s));
    }
    // Runs "frames" until the request on its way is applied (a bound, not a timing check).
    static void Settle(net::CPortMapper& m) {
        for (int i = 0; i < 2000 && !m.Poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(m.Busy());
    }
    int IniUpnp() const { return ini::ReadInt(config_.IniFilePath, "USER", "USE_UPNP", -1); }

    fakeigd::FakeIgd igd_;
    std::filesystem::path dir_;
    CConfig config_;
    std::vector<std::string> captions_;
    bool answer_ = true;
};

TEST_F(PortMapping, MapsOnceAndRemovesTheMapping) {
    auto m = Mapper(igd_.Url());
    m->Map(23456, "10.9.8.7");
    m->Map(23456, "10.9.8.7");   // still on its way: nothing more
    EXPECT_FALSE(m->Mapped());   // the result waits for the frame that applies it
    Settle(*m);
    ASSERT_TRUE(m->Mapped());
    m->Map(23456, "10.9.8.7");   // mapped: nothing more
    EXPECT_FALSE(m->Busy());
    EXPECT_EQ(igd_.Count("AddPortMapping"), 1);
    // The router maps the port to the address this machine has on the way to it.
    EXPECT_EQ(igd_.Mappings(), (std::map<std::string, std::string>{{"TCP 23456", "127.0.0.1:23456 VellmoraPC"}}));
    EXPECT_EQ(igd_.Count("GetSpecificPortMappingEntry TCP 23456 ok"), 1);

    m->Unmap();
    m->Unmap();
    EXPECT_FALSE(m->Mapped());
    EXPECT_TRUE(igd_.Mappings().empty());
    EXPECT_EQ(igd_.Count("DeletePortMapping TCP 23456 ok"), 1);
    EXPECT_EQ(igd_.Count("DeletePortMapping"), 1);
    EXPECT_TRUE(captions_.empty());
    EXPECT_EQ(IniUpnp(), 1);
}

// The application ends while the mapping is on its way: the exit waits for it
// and removes it.
TEST_F(PortMapping, UnmapWaitsForTheMappingOnItsWay) {
    auto m = Mapper(igd_.Url());
    m->Map(23457, "10.9.8.7");
    m->Unmap();
    EXPECT_FALSE(m->Busy());
    EXPECT_EQ(igd_.Count("AddPortMapping TCP 23457"), 1);
    EXPECT_EQ(igd_.Count("DeletePortMapping TCP 23457 ok"), 1);
    EXPECT_TRUE(igd_.Mappings().empty());
}

// A failure asks whether to switch the automatic port opening off, with the
// failed step as the caption; yes writes USE_UPNP=0, no keeps it and a later
// hosting tries again.
TEST_F(PortMapping, FailureAsksAndYesSwitchesUpnpOff) {
    igd_.SetRefuse(true);
    const std::string closed = "http://127.0.0.1:1/rootDesc.xml";   // nobody answers there
    struct Case {
        std::string url;
        bool answer;
        const char* caption;
        int upnpAfter;
    };
    const Case cases[] = {
        {igd_.Url(), false, "PortGating", 1},
        {closed, false, "get_StaticPortMappingCollection", 1},
        {closed, true, "get_StaticPortMappingCollection", 0},
        {igd_.Url(), true, "PortGating", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + (c.answer ? " yes" : " no"));
        std::ofstream(config_.IniFilePath) << "[USER]\r\nUSE_UPNP=1\r\n";
        config_.USE_UPNP = 1;
        captions_.clear();
        answer_ = c.answer;
        auto m = Mapper(c.url);
        m->Map(23458, "10.9.8.7");
        Settle(*m);
        EXPECT_FALSE(m->Mapped());
        EXPECT_EQ(captions_, std::vector<std::string>{c.caption});
        EXPECT_EQ(config_.USE_UPNP, c.upnpAfter);
        EXPECT_EQ(IniUpnp(), c.upnpAfter);
        m->Unmap();   // nothing was mapped: nothing to remove, nothing asked
        EXPECT_EQ(captions_.size(), 1u);
    }
    EXPECT_EQ(igd_.Count("AddPortMapping TCP 23458 -> 127.0.0.1:23458 VellmoraPC refused"), 2);
    EXPECT_EQ(igd_.Count("DeletePortMapping"), 0);
    EXPECT_TRUE(igd_.Mappings().empty());

    // The router accepts again: a new hosting in the same run maps.
    igd_.SetRefuse(false);
    auto m = Mapper(igd_.Url());
    m->Map(23458, "10.9.8.7");
    Settle(*m);
    EXPECT_TRUE(m->Mapped());
    m->Unmap();
}

}  // namespace
