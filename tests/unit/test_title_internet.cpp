// Internet play from the title: the account dialogs and the login, the
// matchmaking answers, picking a room of the list, and a request left early
// when the window closes. A scripted player answers the dialogs; a scripted
// service answers the requests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FakeService.h"
#include "TestSupport.h"
#include "app/AppHooks.h"
#include "app/Config.h"
#include "app/SaveData.h"
#include "rules/FixedNetwork.h"
#include "rules/MatchService.h"
#include "rules/World.h"
#include "service/AddressCheck.h"
#include "service/Endpoints.h"
#include "service/MatchClient.h"
#include "title/InternetMenu.h"
#include "util/Sjis.h"

namespace {

using svc::path::kAddUser;
using svc::path::kCheckAccount;
using svc::path::kLogin;
using svc::path::kMatch;
using svc::path::kRoomInfo;
using svc::path::kVersion;

const std::string kLoginReply =
    "access_token=TOKEN\nuser_id=42\nrank_id=3\nname=%E3%81%BF%E3%81%AA\nrank_name=Bronze\ntitle=null\n"
    "exp=10\nnext_exp=100\nwins=2\ndemotion_count=0\ntoday=5\n";
const std::string kMatchHost =
    "status=1\nlisten_check=1\nmatch_id=7\ncard_set_id=2\nname=Set\nremain=0\nused_count=4\n"
    "common1=18\ncommon2=19\ncommon3=20\ncommon4=21\ncommon5=22\ncommon6=23\ncommon7=24\ncommon8=25\ncommon9=26\n"
    "common10=27\n";

class InternetMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureHeadlessLibrary(); }

    void SetUp() override {
        previousSave_ = BindSave(&save_);
        savedHooks_ = Hooks();
        savedConfig_ = Cfg();
        Cfg().USE_UPNP = 0;
        Cfg().UsingPortNumber = 0;   // the port probe takes any free port
        // The save file is written into a folder of the test's own.
        dir_ = std::filesystem::temp_directory_path() / ("vm_inet_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        service_ = std::make_shared<CScriptedService>();
        menu_ = std::make_unique<CInternetMenu>();
        menu_->SetTransport(service_);
    }
    void TearDown() override {
        menu_.reset();
        svc::SetWaitHooks({});
        World().SetMatchService(std::make_unique<CNoMatchService>());
        std::filesystem::current_path(cwd_);
        std::filesystem::remove_all(dir_);
        Hooks() = savedHooks_;
        Cfg() = savedConfig_;
        BindSave(previousSave_);
    }

    // Logged in without dialogs.
    void LoggedIn() {
        service_->Answer(kLogin, 200, kLoginReply);
        sjis::ToField("a@b.c", save_.Account.Account, sizeof save_.Account.Account);
        sjis::ToField("secret1", save_.Account.Password, sizeof save_.Account.Password);
        save_.Account.AccountPresent = 1;
        CScriptedPlayer player;
        ASSERT_TRUE(menu_->Login(false));
    }

    CSaveData save_;
    CSaveData* previousSave_ = nullptr;
    AppHooks savedHooks_;
    CConfig savedConfig_;
    std::filesystem::path dir_, cwd_;
    std::shared_ptr<CScriptedService> service_;
    std::unique_ptr<CInternetMenu> menu_;
};

// The whole creation: a long name is cut to seven characters, different
// mail addresses and a registered one are asked again, a short password and
// different passwords too; the account is added, logged in ("null" title),
// and the save file keeps no password.
TEST_F(InternetMenuTest, AccountCreationAsksAgainUntilEverythingFitsThenLogsIn) {
    service_->Answer(kCheckAccount, 200, "used_flag=1\n");
    service_->Answer(kCheckAccount, 200, "used_flag=0\n");
    service_->Answer(kAddUser, 200, "user_id=42\n");
    service_->Answer(kLogin, 200, kLoginReply);
    CScriptedPlayer player;
    player.Yes()                                   // create an account
        .Text("ヴェルモラの騎士たち")               // ten characters
        .Text("x@y.z").Text("x@y.q")               // different
        .Text("used@y.z").Text("used@y.z")         // registered already
        .Text("new&1=@y.z").Text("new&1=@y.z")
        .Text("short")                             // five characters
        .Text("pass word%1").Text("pass word%2")   // different
        .Text("pass word%1").Text("pass word%1")
        .Yes();                                    // confirmed
    ASSERT_TRUE(menu_->EnsureSession());
    EXPECT_EQ(player.unexpected, 0);

    using namespace INETTEXT;
    EXPECT_EQ(player.messages, (std::vector<std::string>{kMailsDiffer, kMailUsed, kPasswordLength, kPasswordsDiffer,
                                                         svc::kMsgLoginOk}));
    EXPECT_EQ(player.prompts.at(1), kAskName);
    EXPECT_EQ(player.prompts.back(),
              "以下の通りで宜しいですか？\nUserName: ヴェルモラの騎\nMail: new&1=@y.z\nPass: ****\n");
    EXPECT_EQ(service_->FormsTo(kCheckAccount),
              (std::vector<std::string>{"account=used%40y.z", "account=new%261%3D%40y.z"}));
    EXPECT_EQ(service_->FormsTo(kAddUser).at(0),
              svc::AddUserParams("ヴェルモラの騎", "new&1=@y.z", "pass word%1"));
    EXPECT_EQ(service_->FormsTo(kLogin).at(0), svc::LoginParams("new&1=@y.z", "pass word%1"));

    EXPECT_TRUE(menu_->LoggedIn());
    EXPECT_EQ(menu_->Session().Token(), "TOKEN");
    const AccountRecord& a = save_.Account;
    EXPECT_EQ(a.AccountPresent, 1);
    EXPECT_EQ(a.UserId, 42);
    EXPECT_EQ(sjis::FromField(a.title, sizeof a.title), "無名の従者");
    std::ifstream file(kSaveFileName, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), kSaveFileSize);
    EXPECT_EQ(bytes.substr(164, 32), std::string(32, '\0')) << "the password stays out of the file";
    EXPECT_EQ(bytes.find("pass word"), std::string::npos);
}

// The service's answers to the check and to adding end the creation with
// their messages; a player who cancels is told Internet play stays closed.
TEST_F(InternetMenuTest, AccountCreationStopsOnTheServiceAnswersAndOnCancel) {
    struct Case {
        int checkStatus, addStatus;
        std::string message;
    } cases[] = {
        {500, 200, svc::StatusMessage(svc::Op::CheckAccount, 500)},
        {200, 400, "アカウントの登録に失敗しました: 入力値エラー"},
        {200, 500, svc::StatusMessage(svc::Op::CheckAccount, 500)},
        {200, 503, "サーバと接続できませんでした。(503)\nサーバメンテナンス中です。\n後ほど改めてお試し下さい。"},
    };
    for (const Case& c : cases) {
        service_ = std::make_shared<CScriptedService>();
        menu_->SetTransport(service_);
        service_->Answer(kCheckAccount, c.checkStatus, "used_flag=0\n");
        service_->Answer(kAddUser, c.addStatus, "user_id=1\n");
        CScriptedPlayer player;
        player.Text("Name").Text("m@x").Text("m@x").Text("secret1").Text("secret1").Yes();
        EXPECT_FALSE(menu_->CreateAccount()) << c.message;
        EXPECT_EQ(player.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(service_->FormsTo(kLogin).empty());
        EXPECT_EQ(save_.Account.AccountPresent, 0);
    }
    CScriptedPlayer player;
    player.Text("Name").Cancel(US::Ask::Text);
    EXPECT_FALSE(menu_->CreateAccount());
    EXPECT_EQ(player.messages, std::vector<std::string>{INETTEXT::kRefused});
}

// A refused login asks again, a reply with a non-integer asks again, a
// cancelled input ends with the refusal; 500 stops at once.
TEST_F(InternetMenuTest, LoginAsksAgainAfterARefusalUntilItSucceedsOrIsCancelled) {
    service_->Answer(kLogin, 403, "");
    service_->Answer(kLogin, 200, "access_token=T\nuser_id=x\n");
    service_->Answer(kLogin, 200, kLoginReply);
    {
        CScriptedPlayer player;
        player.No().Login("a@b.c", "wrong1").Login("a@b.c", "right12").Login("a@b.c", "right12");
        ASSERT_TRUE(menu_->EnsureSession());
        EXPECT_EQ(player.messages,
                  (std::vector<std::string>{svc::StatusMessage(svc::Op::Login, 403), svc::kMsgLoginBadValues,
                                            svc::kMsgLoginOk}));
        EXPECT_EQ(service_->FormsTo(kLogin).at(0), svc::LoginParams("a@b.c", "wrong1"));
        EXPECT_EQ(sjis::FromField(save_.Account.title, sizeof save_.Account.title), "無名の従者");
    }
    menu_->Logout();
    {
        // After a restart the password is typed again; cancelling closes Internet play.
        std::memset(save_.Account.Password, 0, sizeof save_.Account.Password);
        CScriptedPlayer player;
        player.Cancel(US::Ask::Login);
        EXPECT_FALSE(menu_->EnsureSession());
        EXPECT_EQ(player.messages, std::vector<std::string>{INETTEXT::kRefused});
    }
    {
        service_->Answer(kLogin, 500, "");
        CScriptedPlayer player;
        player.Login("a@b.c", "right12");
        EXPECT_FALSE(menu_->EnsureSession());
        EXPECT_EQ(player.messages, std::vector<std::string>{svc::StatusMessage(svc::Op::Login, 500)});
        EXPECT_EQ(player.unexpected, 0);
    }
}

// The answers of matchmaking: host, guest (with the host's address), nobody
// found, the session lost, an error; the update check comes first; the
// guest role and the avoided match are sent.
TEST_F(InternetMenuTest, MatchmakingAnswers) {
    LoggedIn();
    struct Case {
        int status;
        std::string body;
        int result;
        std::string message;
    } cases[] = {
        {200, kMatchHost, CInternetMenu::MATCH_HOST, ""},
        {200, "status=2\nlisten_check=2\nmatch_id=8\ncard_set_id=2\nname=S\nhost_ip=10.0.0.5\nhost_port=12901\n"
              "remain=0\nused_count=2\ncommon1=1\ncommon2=1\ncommon3=1\ncommon4=1\ncommon5=1\ncommon6=1\ncommon7=1\n"
              "common8=1\ncommon9=1\ncommon10=1\n",
         CInternetMenu::MATCH_GUEST, ""},
        {200, "status=3\n", CInternetMenu::MATCH_NONE, svc::StatusMessage(svc::Op::Match, 210)},
        {210, "", CInternetMenu::MATCH_NONE, "対戦相手が見つかりませんでした。\n暫く時間をおいてお試し下さい。"},
        {400, "", CInternetMenu::MATCH_NONE, "マッチングエラーがおきました。(400)\nバージョンが最新か確認して下さい。"},
        {500, "", CInternetMenu::MATCH_NONE, svc::StatusMessage(svc::Op::Match, 500)},
        {401, "", CInternetMenu::MATCH_SESSION_LOST, "セッションが切断されています。\n再度ログインして下さい。"},
    };
    service_->Answer(kVersion, 200, "1047");
    for (const Case& c : cases) {
        service_->Answer(kMatch, c.status, c.body);
        CScriptedPlayer player;
        EXPECT_EQ(menu_->Matchmake(false, 0), c.result) << c.status << c.body;
        EXPECT_EQ(player.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    EXPECT_FALSE(menu_->LoggedIn()) << "401 forgets the session";
    const auto forms = service_->FormsTo(kMatch);
    EXPECT_EQ(forms.at(0), svc::MatchParams("TOKEN", Cfg().UsingPortNumber, 0, 0, svc::kClientCrc, 0, 0));
    // The guest's port was unreachable: the next matchmaking asks for the guest role.
    EXPECT_NE(forms.at(2).find("client=1"), std::string::npos);
    EXPECT_EQ(save_.Match.MatchId, 0);

    LoggedIn();
    service_->Answer(kMatch, 200, kMatchHost);
    EXPECT_EQ(menu_->Matchmake(true, 8), CInternetMenu::MATCH_HOST);
    EXPECT_NE(service_->FormsTo(kMatch).back().find("&ng_match_id=8"), std::string::npos);
    EXPECT_EQ(save_.Match.MatchId, 7);
    EXPECT_EQ(save_.Match.Common[9], 27);

    // A newer client published: no matchmaking.
    service_->Answer(kVersion, 200, "1050");
    const std::size_t before = service_->FormsTo(kMatch).size();
    CScriptedPlayer player;
    EXPECT_EQ(menu_->Matchmake(false, 0), CInternetMenu::MATCH_NONE);
    EXPECT_EQ(player.messages, std::vector<std::string>{svc::kMsgNotNewest});
    EXPECT_EQ(service_->FormsTo(kMatch).size(), before);
}

// Picking a room: gone (400, the row's number, then a refresh), the session
// lost (401), a password room asks the password, an open room does not.
TEST_F(InternetMenuTest, PickingARoomOfTheList) {
    LoggedIn();
    save_.Rooms.Rooms = {{{"room_id", "5"}, {"name", "A"}}, {{"room_id", "9"}, {"name", "B"}}};
    struct Case {
        int status;
        std::string body;
        CInternetMenu::RoomPick pick;
        std::string message;
    } cases[] = {
        {400, "", CInternetMenu::RoomPick::Refresh, "部屋が見つかりませんでした。:2"},
        {500, "", CInternetMenu::RoomPick::Nothing, svc::StatusMessage(svc::Op::RoomInfo, 500)},
        {200, "host_ip=10.1.2.3\nhost_port=12900\nprivate_flag=1\n", CInternetMenu::RoomPick::Join, ""},
        {200, "host_ip=10.1.2.4\nhost_port=12901\nprivate_flag=0\n", CInternetMenu::RoomPick::Join, ""},
        {200, "host_ip=10.1.2.4\nhost_port=x\nprivate_flag=0\n", CInternetMenu::RoomPick::Nothing, svc::kMsgBadReply},
        {401, "", CInternetMenu::RoomPick::LoggedOut, INETTEXT::kRoomSessionLost},
    };
    std::string address, password;
    int port = 0;
    for (const Case& c : cases) {
        service_->Answer(kRoomInfo, c.status, c.body);
        CScriptedPlayer player;
        player.Text("p&ss");
        EXPECT_EQ(menu_->PickRoom(1, &address, &port, &password), c.pick) << c.status << c.body;
        EXPECT_EQ(player.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        const bool asked = !player.prompts.empty();
        EXPECT_EQ(asked, c.body.find("private_flag=1") != std::string::npos) << c.body;
        if (asked) EXPECT_EQ(player.prompts[0], INETTEXT::kAskRoomPassword);
    }
    EXPECT_EQ(service_->FormsTo(kRoomInfo).at(0), svc::RoomInfoParams("TOKEN", 9));
    EXPECT_EQ(address, "10.1.2.4");
    EXPECT_EQ(port, 12901);
    EXPECT_EQ(password, "");
    EXPECT_FALSE(menu_->LoggedIn());
    EXPECT_EQ(menu_->PickRoom(2, &address, &port, &password), CInternetMenu::RoomPick::Nothing) << "no such row";
}

// A closed window ends a request early: no message, nothing stored, the
// request is simply not answered.
TEST_F(InternetMenuTest, AClosedWindowLeavesEveryRequestEarly) {
    svc::SetWaitHooks({[](const std::string&) {}, [] {}, [](const std::function<bool()>&) { return false; }});
    service_->delayMs = 100;   // the window closes before any answer
    service_->Answer(kLogin, 200, kLoginReply);
    service_->Answer(kRoomInfo, 200, "host_ip=1.2.3.4\nhost_port=1\nprivate_flag=0\n");
    service_->Answer(kVersion, 200, "1047");
    service_->Answer(kCheckAccount, 200, "used_flag=0\n");
    CScriptedPlayer player;
    player.Login("a@b.c", "secret1");
    EXPECT_FALSE(menu_->Login(true));
    EXPECT_FALSE(menu_->LoggedIn());
    EXPECT_EQ(save_.Account.AccountPresent, 0);
    player.Text("N").Text("m@x").Text("m@x");
    EXPECT_FALSE(menu_->CreateAccount());
    EXPECT_EQ(menu_->Matchmake(false, 0), CInternetMenu::MATCH_NONE);
    save_.Rooms.Rooms = {{{"room_id", "5"}, {"name", "A"}}};
    std::string address, password;
    int port = 0;
    EXPECT_EQ(menu_->PickRoom(0, &address, &port, &password), CInternetMenu::RoomPick::Nothing);
    EXPECT_EQ(menu_->RefreshRooms(), 0);
    EXPECT_TRUE(player.messages.empty());
    EXPECT_EQ(player.unexpected, 0);
    EXPECT_TRUE(service_->FormsTo(kAddUser).empty());
}

// The own-address check: asked once per run, a bad answer said and not kept.
TEST_F(InternetMenuTest, OwnAddressIsAskedOnceAndAFailureIsSaid) {
    service_->Answer(svc::path::kAddressCheck, 200, "<html>");
    service_->Answer(svc::path::kAddressCheck, 200, "203.0.113.7\n");
    CScriptedPlayer player;
    EXPECT_EQ(menu_->OwnAddress(), "");
    EXPECT_EQ(player.messages, std::vector<std::string>{svc::kMsgAddressFailed});
    EXPECT_EQ(menu_->OwnAddress(), "203.0.113.7");
    EXPECT_EQ(menu_->OwnAddress(), "203.0.113.7");
    EXPECT_EQ(service_->FormsTo(svc::path::kAddressCheck).size(), 2u);
}

// Frames until the service was asked count times at path.
bool AskedTimes(CInternetMenu& menu, CScriptedService& service, const std::string& path, std::size_t count) {
    for (int k = 0; k < 400; ++k) {
        menu.Frame();
        if (service.FormsTo(path).size() >= count) {
            for (int settle = 0; settle < 20; ++settle) {   // its answer taken
                menu.Frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A free room hosted from the title: listed once its lobby is open, listed
// again when its players change, taken off the list when the lobby goes; a
// refused listing is said once and the lobby goes on unlisted. A matching
// room is closed by its host, left by a guest whose game never started.
TEST_F(InternetMenuTest, HostedRoomsFollowTheirLobbyAtTheService) {
    LoggedIn();
    CWorld& w = World();
    w.Reset();
    w.SetNetwork(std::make_unique<CFixedNetwork>(CFixedNetwork::Answers{true, true}));
    service_->Answer(svc::path::kRoomEdit, 200, "room_id=12\n");
    service_->Answer(svc::path::kRoomDelete, 200, "");
    menu_->HostingRoom("R&D");
    menu_->Frame();
    EXPECT_TRUE(service_->FormsTo(svc::path::kRoomEdit).empty()) << "no lobby yet";
    w.State = 1;
    w.PlayerCount = 4;
    ASSERT_TRUE(AskedTimes(*menu_, *service_, svc::path::kRoomEdit, 1));
    EXPECT_EQ(w.RoomId, 12);
    EXPECT_EQ(w.Registered, 1);
    w.PlayerCount = 3;
    ASSERT_TRUE(AskedTimes(*menu_, *service_, svc::path::kRoomEdit, 2));
    EXPECT_EQ(service_->FormsTo(svc::path::kRoomEdit).at(1),
              svc::RoomEditParams("TOKEN", 12, 1, "R&D", 0, 3, Cfg().UsingPortNumber));
    w.State = 0;
    ASSERT_TRUE(AskedTimes(*menu_, *service_, svc::path::kRoomDelete, 1));
    EXPECT_EQ(service_->FormsTo(svc::path::kRoomDelete).at(0), svc::RoomDeleteParams("TOKEN", 12));
    EXPECT_EQ(service_->FormsTo(svc::path::kRoomEdit).size(), 2u);

    {
        service_->Answer(svc::path::kRoomEdit, 500, "");
        CScriptedPlayer player;
        menu_->HostingRoom("X");
        w.State = 1;
        ASSERT_TRUE(AskedTimes(*menu_, *service_, svc::path::kRoomEdit, 3));
        w.PlayerCount = 2;
        for (int k = 0; k < 20; ++k) menu_->Frame();
        EXPECT_EQ(player.messages, std::vector<std::string>{svc::StatusMessage(svc::Op::RoomEdit, 500)});
        EXPECT_EQ(service_->FormsTo(svc::path::kRoomEdit).size(), 3u) << "an unlisted room is not sent again";
        w.State = 0;
    }

    struct Case {
        int guest;
        int lastState;   // the world's state before the lobby went
        const char* path;
    } cases[] = {{0, 2, svc::path::kMatchDelete}, {1, 1, svc::path::kMatchLeave}, {1, 2, nullptr}};
    service_->Answer(svc::path::kMatchDelete, 200, "");
    service_->Answer(svc::path::kMatchLeave, 200, "");
    for (const Case& c : cases) {
        const std::size_t before = service_->Sent().size();
        save_.Match.MatchId = 7;
        save_.Match.Guest = c.guest;
        w.MatchingRoom = 1;
        w.State = c.lastState;
        menu_->Frame();
        w.State = 0;
        menu_->Frame();
        for (int k = 0; k < 40; ++k) {
            menu_->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const auto sent = service_->Sent();
        if (!c.path) {
            EXPECT_EQ(sent.size(), before) << "a guest whose game was played leaves nothing";
            continue;
        }
        ASSERT_EQ(sent.size(), before + 1) << c.path;
        EXPECT_EQ(sent.back(), (std::pair<std::string, std::string>{c.path, svc::MatchIdParams("TOKEN", 7)}));
    }
    w.SetNetwork(nullptr);
    w.Reset();
}

}  // namespace
