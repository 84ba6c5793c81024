// The title scene and its menu, the versus lobby screen over the real
// local-only lobby, and the input scripts of end-to-end runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include "FakeService.h"
#include "TestSupport.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHooks.h"
#include "app/Config.h"
#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/IniFile.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "app/ScriptedInput.h"
#include "display/Indicators.h"
#include "display/StdBox.h"
#include "net/Lobby.h"
#include "rules/CardData.h"
#include "platform/Clock.h"
#include "platform/InputDevice.h"
#include "platform/FileReader.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "rules/MatchService.h"
#include "rules/World.h"
#include "rules/FixedNetwork.h"
#include "app/ProgressRecorder.h"
#include "app/SaveData.h"
#include "service/Endpoints.h"
#include "title/ConfigScreen.h"
#include "title/InternetMenu.h"
#include "title/LobbyBoard.h"
#include "title/RecordsScreen.h"
#include "util/Sjis.h"
#include "title/VersusLobby.h"
#include "title/scTitle.h"

namespace {

std::vector<std::string> g_boxes;
bool CaptureBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return true;
}

// The title scene in the real frame: the scene manager holds it, the world
// runs a real lobby (a local-only lobby connects to itself on a free port),
// and input goes through the platform's injection like the --input scripts.
class TitleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureHeadlessLibrary(); }

    void SetUp() override {
        g_boxes.clear();
        plat::SetMessageBoxHook(&CaptureBox);
        plat::SetLogEnabled(false);
        CSceneManager& sm = Scenes();
        savedOverlay_ = sm.Overlay;
        savedScene_ = std::move(sm.Scene);
        savedHasScene_ = sm.HasScene;
        savedHooks_ = Hooks();
        // Random input reaches the configuration screen: every setting comes
        // back after the test, and no settings file is written meanwhile.
        savedConfig_ = Cfg();
        Cfg().IniFilePath.clear();
        Cfg().USE_UPNP = 0;
        Cfg().UsingPortNumber = 21000 + static_cast<int>(plat::EffectRandom().Uniform(20000));

        GameApp& app = App();
        app.Options = AppOptions{};
        app.Options.headless = true;
        app.Mode = 0;   // no scene switch: the game scene is not part of these tests
        app.QuitLock = 0;
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        Input().Reset();
        World().Reset();
        World().SupplyDataBase.clear();
        for (int s = 0; s < 3; ++s) {
            SupplySet set;
            set.Name = "セット" + std::to_string(s + 1);
            for (int i = 0; i < 10; ++i) set.Card[i] = static_cast<std::int16_t>(18 + s * 10 + i);
            World().SupplyDataBase.push_back(set);
        }
        // The start record deals from the card master: the plain data file.
        savedCards_ = World().CardData;
        if (World().CardData.empty()) {
            std::string error;
            EXPECT_EQ(ReadCardMaster(VM_SOURCE_DIR "/data/CardDataMaster.csv", World().CardData, &error), 0) << error;
        }
        World().SetNetwork(std::make_unique<net::CLobby>(World(), Queues()));
        Hooks() = AppHooks{};
        Hooks().worldUpdate = [] { World().Update(); };
        Hooks().networkPoll = [] { World().NetworkService(); };

        sm.Overlay = std::make_shared<CDisplayObject>();
        sm.Scene = std::make_unique<scTitle>();
        sm.Scene->Initialize();
        sm.HasScene = true;
        MouseAt(100, 100);
        Frames(1);
        Input().MouseUsedLast = false;
    }

    void TearDown() override {
        for (int key : held_) plat::InjectKey(key, false);
        plat::InjectMouse(100, 100, 0);
        CSceneManager& sm = Scenes();
        sm.Scene.reset();
        if (World().Network()) World().Network()->Close();
        World().Reset();
        World().SetNetwork(nullptr);
        World().CardData = savedCards_;
        sm.Overlay = savedOverlay_;
        sm.Scene = std::move(savedScene_);
        sm.HasScene = savedHasScene_;
        Hooks() = savedHooks_;
        Cfg() = savedConfig_;
        Cfg().ApplyVolumes();
        Input().SetInvertLeftRight(Cfg().InvertLeftRight != 0);
        if (App().WindowScale != 1.0f) App().SetWindowScale(0);
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        plat::SetMessageBoxHook(nullptr);
        plat::SetLogEnabled(true);
    }

    scTitle& Title() { return *static_cast<scTitle*>(Scenes().Scene.get()); }
    OVersusLobby& Lobby() { return static_cast<OVersusLobby&>(Title().Root->Child(TITLE::DEPTH_LOBBY)); }
    OTitleMenu& Menu() { return static_cast<OTitleMenu&>(Title().Root->Child(TITLE::DEPTH_MENU)); }

    // Whole frames of the application: input, scene, world, network.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            App().RunFrameStep();
            App().Update();
            App().Render();
        }
    }
    void MouseAt(int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
        plat::InjectMouse(x, y, 0);
    }
    // Down in one frame, up in the next: the click counts in the second.
    void Click(int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
        plat::InjectMouse(x, y, plat::kMouseLeft);
        Frames(1);
        plat::InjectMouse(x, y, 0);
        Frames(1);
    }
    void Tap(int key) {
        held_.push_back(key);
        plat::InjectKey(key, true);
        Frames(1);
        plat::InjectKey(key, false);
        Frames(1);
    }
    // Past the title picture onto the main menu.
    void ToMenu() {
        Frames(31);
        Tap(plat::key::Z);
        ASSERT_EQ(Title().TitleState, TITLE::STATE_MENU);
    }
    // Frames until the condition holds (the lobby talks to itself over TCP).
    bool Until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
            plat::SleepMs(1);
        }
        return done();
    }
    // Menu -> versus page -> offline: the lobby screen over a seated, ready local player.
    void ToOfflineLobby() {
        ToMenu();
        Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
        ASSERT_EQ(Title().Page, 2);
        Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 3);
        ASSERT_TRUE(Until([&] {
            const CWorld& w = World();
            return Title().TitleState == TITLE::STATE_LOBBY && w.Players.size() == 1 && w.Players[0]->Ready;
        })) << "state " << Title().TitleState << " players " << World().Players.size();
    }

    int mouseX_ = 0, mouseY_ = 0;
    std::vector<int> held_;
    std::shared_ptr<CDisplayObject> savedOverlay_;
    std::unique_ptr<IView> savedScene_;
    bool savedHasScene_ = false;
    AppHooks savedHooks_;
    CardTable savedCards_;
    CConfig savedConfig_;
};

TEST_F(TitleTest, DecideLeavesThePictureOnlyAfterThirtyFrames) {
    Tap(plat::key::Z);
    Frames(10);
    Click(512, 300);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_PICTURE);
    Frames(20);
    Click(512, 300);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    EXPECT_EQ(Title().Page, 1);
    EXPECT_EQ(Title().Cursor, 2);
    EXPECT_TRUE(Menu().Active);
    // The click that left the picture did not also act on the menu.
    EXPECT_TRUE(Queues().Queue(kMainQueue).empty());
}

TEST_F(TitleTest, CursorKeysWrapWithinThePageAndRowZeroOfPageTwoIsNeverTaken) {
    ToMenu();
    // Page 1: Up from row 2 goes 1, 0, then wraps to 4.
    std::vector<int> rows;
    for (int i = 0; i < 3; ++i) {
        Tap(plat::key::Up);
        rows.push_back(Title().Cursor);
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 4}));
    EXPECT_EQ(Title().Choice, 4);

    // Page 2 by the versus item; holding Down repeats after 20 frames and
    // cycles 2, 3, 4, 1, 2, ...
    Tap(plat::key::Up);
    Tap(plat::key::Up);
    Tap(plat::key::Up);
    ASSERT_EQ(Title().Cursor, 1);
    Tap(plat::key::Return);
    ASSERT_EQ(Title().Page, 2);
    EXPECT_EQ(Title().Cursor, 1);
    EXPECT_EQ(Title().Choice, 6);
    held_.push_back(plat::key::Down);
    plat::InjectKey(plat::key::Down, true);
    rows.clear();
    for (int i = 0; i < 26; ++i) {
        Frames(1);
        if (rows.empty() || rows.back() != Title().Cursor) rows.push_back(Title().Cursor);
    }
    plat::InjectKey(plat::key::Down, false);
    Frames(1);
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 4, 1, 2, 3, 4}));

    // Cancel goes back to page 1 on the versus item.
    Tap(plat::key::X);
    EXPECT_EQ(Title().Page, 1);
    EXPECT_EQ(Title().Cursor, 1);
}

TEST_F(TitleTest, HintShowsWelcomeWhileTheMouseRestsOnTheLeftHalf) {
    ToMenu();
    MouseAt(300, 300);
    Frames(2);
    Tap(plat::key::Down);
    EXPECT_EQ(Title().Cursor, 3);
    EXPECT_EQ(Menu().HintItem(), -1);
    // On the menu's half the mouse picks the row, and the hint follows it.
    MouseAt(700, TITLE::kRowCentre + TITLE::kRowPitch * 4);
    Frames(2);
    EXPECT_EQ(Title().Cursor, 4);
    EXPECT_EQ(Menu().HintItem(), TITLE::ITEM_QUIT);
    EXPECT_STREQ(TitleHint(TITLE::ITEM_QUIT), "ゲームを終了するよ。%また遊んでね！");
}

TEST_F(TitleTest, TheCampaignItemAsksForTheCampaign) {
    ToMenu();
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 2);   // the campaign
    EXPECT_TRUE(Queues().Contains(TITLE::MSG_CAMPAIGN));
    EXPECT_EQ(US::SimpleDialogDepth(), 0);
}

// Internet play in a test: a save data of its own, written into a folder of
// its own, and a scripted service behind the title's session.
struct InternetSandbox {
    InternetSandbox()
        : previous(BindSave(&save)), cwd(std::filesystem::current_path()),
          dir(std::filesystem::temp_directory_path() / ("vm_title_inet_" + std::to_string(::getpid()))),
          service(std::make_shared<CScriptedService>()) {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        InternetMenu().SetTransport(service);
        service->Answer(svc::path::kLogin, 200,
                        "access_token=T\nuser_id=4\nrank_id=1\nname=N\nrank_name=R\ntitle=t\nexp=0\nnext_exp=1\n"
                        "wins=0\ndemotion_count=0\ntoday=1\n");
        service->Answer(svc::path::kVersion, 200, "1047");
    }
    ~InternetSandbox() {
        if (World().Network()) World().Network()->Close();
        InternetMenu().SetTransport(nullptr);
        World().SetMatchService(std::make_unique<CNoMatchService>());
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(dir);
        BindSave(previous);
    }
    CSaveData save;
    CSaveData* previous;
    std::filesystem::path cwd, dir;
    std::shared_ptr<CScriptedService> service;
};

// The answer of a match made, after its role and id.
const char* kMatchCommon =
    "card_set_id=2\nname=Set\nremain=0\nused_count=2\ncommon1=18\ncommon2=19\ncommon3=20\ncommon4=21\n"
    "common5=22\ncommon6=23\ncommon7=24\ncommon8=25\ncommon9=26\ncommon10=27\n";

// The Internet item: the login first, then the room list (its requests, the
// back message) and the matchmaking pop-up whose host answer asks for a
// matching room; a player who gives no account stays on the menu.
TEST_F(TitleTest, TheInternetItemLogsInThenOpensTheRoomListOrTheMatchmakingPopup) {
    InternetSandbox sandbox;
    CSaveData& save = sandbox.save;
    auto& service = sandbox.service;
    service->Answer(svc::path::kRoomIndex, 200,
                    "room_id=3\ncount=1\nplayers=4\nrank_range=0\nhost_rank_order=0\nprivate_flag=0\n"
                    "watch_flag=0\nplay_flag=1\nname=R%26D\n\n");
    service->Answer(svc::path::kRoomInfo, 400, "");
    service->Answer(svc::path::kMatch, 200, std::string("status=1\nmatch_id=7\n") + kMatchCommon);
    ToMenu();
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
    ASSERT_EQ(Title().Page, 2);
    const int internetY = TITLE::kRowCentre + TITLE::kRowPitch * 2;
    {
        CScriptedPlayer player;   // declines the account: Internet play stays closed
        player.No().Cancel(US::Ask::Login);
        Click(780, internetY);
        EXPECT_EQ(player.messages, std::vector<std::string>{INETTEXT::kRefused});
        EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    }
    {
        CScriptedPlayer player;
        player.No().Login("a@b.c", "secret1").No().No();   // log in, free play, the room list
        Click(780, internetY);
        EXPECT_EQ(player.unexpected, 0);
        EXPECT_EQ(Title().TitleState, TITLE::STATE_BOARD);
        ASSERT_EQ(save.Rooms.Rooms.size(), 1u);
        EXPECT_EQ(save.Rooms.Rooms[0].at("name"), "R&D");
        // A room that has gone: its message, then the list again.
        Queues().Post(BOARDMSG::JOIN_ROW, 0, 0, 0);
        Frames(2);
        EXPECT_EQ(player.messages.back(), "部屋が見つかりませんでした。:1");
        EXPECT_EQ(service->FormsTo(svc::path::kRoomIndex).size(), 2u);
        EXPECT_EQ(World().State, 0);
        Queues().Post(BOARDMSG::BACK, 0, 0, 0);
        Frames(2);
        EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    }
    {
        // A room of one's own: its name and no password; listed once its lobby is open.
        service->Answer(svc::path::kAddressCheck, 200, "203.0.113.7");
        service->Answer(svc::path::kRoomEdit, 200, "room_id=5\n");
        CScriptedPlayer player;
        player.No().Yes().Text("R&D 部屋").Text("");
        Click(780, internetY);
        EXPECT_EQ(player.unexpected, 0);
        ASSERT_TRUE(Until([&] {
            InternetMenu().Frame();
            return Title().TitleState == TITLE::STATE_LOBBY && World().RoomId == 5;
        }));
        EXPECT_EQ(sjis::FromField(World().RoomName, sizeof World().RoomName), "R&D 部屋");
        EXPECT_EQ(World().MatchingRoom, 0);
        EXPECT_EQ(service->FormsTo(svc::path::kRoomEdit).at(0),
                  svc::RoomEditParams("T", 0, 1, "R&D 部屋", 0, World().PlayerCount, Cfg().UsingPortNumber));
        Tap(plat::key::Escape);
        ASSERT_TRUE(Until([&] { return Title().TitleState == TITLE::STATE_MENU; }));
        Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
        ASSERT_EQ(Title().Page, 2);
    }
    {
        CScriptedPlayer player;
        player.Yes();   // rank match: the pop-up
        Click(780, internetY);
        ASSERT_EQ(Title().MatchKind, 1);
        MouseAt(100, 100);
        Frames(1);
        Tap(plat::key::Down);
        EXPECT_EQ(Title().MatchKind, 2);
        Tap(plat::key::Up);
        Tap(plat::key::Z);
        EXPECT_EQ(service->FormsTo(svc::path::kMatch).size(), 1u);
        EXPECT_TRUE(Until([&] { return Title().TitleState == TITLE::STATE_LOBBY; }));
        EXPECT_EQ(World().MatchingRoom, 1);
        EXPECT_EQ(World().MarketIds[9], 27);
    }
}

// A guest whose assigned host cannot be reached asks for a match again,
// avoiding that one, and hosts the room the service gives it then.
TEST_F(TitleTest, AGuestWhoseHostIsUnreachableMatchesAgainAvoidingIt) {
    InternetSandbox sandbox;
    CSaveData& save = sandbox.save;
    auto& service = sandbox.service;
    save.Account.AccountPresent = 1;
    std::snprintf(save.Account.Account, sizeof save.Account.Account, "a@b.c");
    std::snprintf(save.Account.Password, sizeof save.Account.Password, "secret1");
    // Nobody listens on the port next to the game's.
    service->Answer(svc::path::kMatch, 200,
                    "status=2\nmatch_id=8\nhost_ip=127.0.0.1\nhost_port=" +
                        std::to_string(Cfg().UsingPortNumber + 1) + "\n" + kMatchCommon);
    service->Answer(svc::path::kMatch, 200, std::string("status=1\nmatch_id=9\n") + kMatchCommon);
    ToMenu();
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
    {
        CScriptedPlayer player;
        player.Yes();   // rank match
        Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 2);
        ASSERT_EQ(Title().MatchKind, 1);
        MouseAt(100, 100);
        Frames(1);
        Tap(plat::key::Z);
        EXPECT_EQ(player.unexpected, 0);
    }
    const auto forms = service->FormsTo(svc::path::kMatch);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].find("ng_match_id"), std::string::npos);
    EXPECT_NE(forms[1].find("&ng_match_id=8"), std::string::npos);
    EXPECT_TRUE(Until([&] { return Title().TitleState == TITLE::STATE_LOBBY; }));
    EXPECT_TRUE(World().Network() && World().Network()->IsHost());
    EXPECT_EQ(World().MatchingRoom, 1);
}

TEST_F(TitleTest, QuitItemPostsTheQuitRequest) {
    ToMenu();
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 4);
    // The next frame's service would take it and end the program.
    const EvPack* front = Queues().Front(kMainQueue);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Kind, 6);
    EXPECT_EQ(front->Value[0], -1);
    Queues().Clear(kMainQueue);
}

TEST_F(TitleTest, HostJoinPopupRectanglesKeysAndCancel) {
    struct Point {
        int x, y, expect;
    };
    for (Point p : {Point{713, 158, 1}, Point{897, 198, 1}, Point{713, 199, 2}, Point{897, 244, 2},
                    Point{711, 180, 0}, Point{800, 245, 0}, Point{800, 156, 0}}) {
        EXPECT_EQ(scTitle::HostJoinAt(p.x, p.y), p.expect) << p.x << "," << p.y;
    }
    ToMenu();
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
    ASSERT_EQ(Title().HostJoin, 1);
    Tap(plat::key::Down);
    EXPECT_EQ(Title().HostJoin, 2);
    Tap(plat::key::Down);
    EXPECT_EQ(Title().HostJoin, 1);
    // A click outside the pop-up closes it and chooses nothing.
    Click(300, 300);
    EXPECT_EQ(Title().HostJoin, 0);
    EXPECT_EQ(World().State, 0);
    EXPECT_FALSE(Queues().Contains(8));
}

TEST_F(TitleTest, JoinToNobodyStaysOnTheMenuWithOneWarning) {
    ToMenu();
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
    // The address input answers with a port nobody listens on.
    US::SetAutoAnswer([](US::Ask kind, const std::string&, US::Answer* a) {
        if (kind != US::Ask::Address) return false;
        a->Value = 0;
        a->Text = "127.0.0.1";
        a->Text2 = "1";
        return true;
    });
    Click(800, 220);   // join
    US::SetAutoAnswer(nullptr);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    EXPECT_EQ(Title().HostJoin, 0);
    EXPECT_EQ(World().State, 0);
    EXPECT_FALSE(Lobby().Active);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("接続に失敗しました。"), std::string::npos);
}

TEST_F(TitleTest, OfflineItemStartsAGameThroughTheLobbyScreen) {
    ToOfflineLobby();
    CWorld& w = World();
    EXPECT_TRUE(Lobby().Active);
    EXPECT_EQ(w.LocalOnly, 1);
    EXPECT_EQ(w.PlayerCount, 4);
    EXPECT_TRUE(Scenes().Overlay->ExistChild(kHintDepth));
    // Players minus twice: 4 -> 3 -> 2; plus wraps 4 -> 1 in a local-only lobby.
    Click(249, 498);
    Click(249, 498);
    EXPECT_EQ(w.PlayerCount, 2);
    Click(336, 498);
    Click(336, 498);
    Click(336, 498);
    EXPECT_EQ(w.PlayerCount, 1);
    Click(249, 498);
    Click(249, 498);
    Click(249, 498);
    ASSERT_EQ(w.PlayerCount, 2);
    // The variant rule line toggles the flag.
    const int variant = w.VariantRule;
    Click(200, 460);
    EXPECT_NE(w.VariantRule, variant);
    Click(200, 460);
    // Start: the start record arrives and the scene switch is asked for.
    Click(915, 500);
    ASSERT_TRUE(Until([&] { return w.State == 2; }));
    EXPECT_EQ(w.Players.size(), 2u);
    EXPECT_TRUE(Queues().Contains(1));
    // Escape once the game starts no longer leaves.
    Tap(plat::key::Escape);
    EXPECT_EQ(w.State, 2);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_LOBBY);
}

TEST_F(TitleTest, PlayAgainOpensTheSameKindOfLobby) {
    struct Case {
        int localOnly, matching;
        bool host;
        int players, kind, expectedPlayers;
    };
    for (const Case& c : {Case{1, 0, true, 3, PlayAgainRequest::OFFLINE, 3}, Case{1, 0, true, 7, PlayAgainRequest::OFFLINE, 4},
                          Case{0, 0, true, 4, PlayAgainRequest::HOST, 0}, Case{0, 1, true, 4, PlayAgainRequest::VERSUS_PAGE, 0},
                          Case{0, 0, false, 4, PlayAgainRequest::VERSUS_PAGE, 0}}) {
        const PlayAgainRequest r = PlayAgainFor(c.localOnly, c.matching, c.host, c.players);
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.Players, c.expectedPlayers);
    }
    // A new title scene with an offline request skips the picture and opens
    // the offline lobby for as many players as the game left.
    PendingPlayAgain() = PlayAgainFor(1, 0, true, 2);
    ASSERT_TRUE(Until([&] {
        const CWorld& w = World();
        return Title().TitleState == TITLE::STATE_LOBBY && w.Players.size() == 1 && w.Players[0]->Ready;
    })) << "state " << Title().TitleState;
    EXPECT_EQ(World().LocalOnly, 1);
    EXPECT_EQ(World().PlayerCount, 2);
    EXPECT_EQ(Title().Page, 2);
    EXPECT_EQ(PendingPlayAgain().Kind, PlayAgainRequest::NONE);
}

TEST_F(TitleTest, EscapeLeavesTheLobbyBackToTheVersusItem) {
    ToOfflineLobby();
    Tap(plat::key::Escape);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    EXPECT_EQ(Title().Page, 1);
    EXPECT_EQ(Title().Cursor, TITLE::ITEM_VERSUS);
    EXPECT_EQ(World().State, 0);
    EXPECT_TRUE(World().Players.empty());
    EXPECT_FALSE(Lobby().Active);
    // The menu works again: a second offline lobby opens.
    Frames(2);
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 1);
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * 3);
    EXPECT_TRUE(Until([&] { return Title().TitleState == TITLE::STATE_LOBBY && World().State == 1; }));
    // The back button leaves too.
    Click(36, 517);
    Frames(1);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    EXPECT_EQ(World().State, 0);
}

TEST_F(TitleTest, SupplyListChoosesASetWithExactlyOneRequest) {
    ToOfflineLobby();
    CWorld& w = World();
    ASSERT_EQ(w.SupplySetNumber, 1);
    // Escape closes the list without leaving the lobby.
    Click(900, 95);
    ASSERT_TRUE(Lobby().ListOpen());
    Tap(plat::key::Escape);
    EXPECT_FALSE(Lobby().ListOpen());
    EXPECT_EQ(Title().TitleState, TITLE::STATE_LOBBY);

    // The third set's row (rows 40 pixels apart from y 130). The world does
    // not run in the click's frame, so the screen's requests can be counted.
    Click(900, 95);
    ASSERT_TRUE(Lobby().ListOpen());
    MouseAt(900, 210);
    Frames(1);
    auto update = Hooks().worldUpdate;
    Hooks().worldUpdate = nullptr;
    Click(900, 210);
    int posted = 0;
    for (const EvPack& r : Queues().Queue(kMainQueue))
        if (r.Kind == 12) {
            ++posted;
            EXPECT_EQ(r.Value[0], 3);
        }
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(Lobby().ListOpen());
    Hooks().worldUpdate = update;
    Frames(2);
    EXPECT_EQ(w.SupplySetNumber, 3);
    EXPECT_EQ(w.MarketIds[0], 38);
    EXPECT_EQ(Lobby().SupplyNameShown(), "セット3");
}

TEST_F(TitleTest, CardPickerPlacesACardAndSwapsADuplicate) {
    ToOfflineLobby();
    CWorld& w = World();
    ASSERT_EQ(w.MarketIds[0], 18);
    ASSERT_EQ(w.MarketIds[1], 19);
    // Slot 0, then card 19 of the picker (cell 1: x 110..194, y 20..136): it
    // already lies in slot 1, so the two slots swap.
    Click(545, 220);
    ASSERT_EQ(Lobby().PickerSlot(), 0);
    Frames(2);
    Click(150, 80);
    EXPECT_EQ(Lobby().PickerSlot(), -1);
    EXPECT_EQ(w.MarketIds[0], 19);
    EXPECT_EQ(w.MarketIds[1], 18);
    Frames(1);
    EXPECT_EQ(Lobby().SupplyNameShown(), "カスタム");
    // Slot 2 takes card 40, which is nowhere yet; the set becomes the edited set 1.
    Click(745, 220);
    ASSERT_EQ(Lobby().PickerSlot(), 2);
    const int card = OVersusLobby::PickerCardAt(240, 100, 0);
    ASSERT_EQ(card, 20);
    Click(240, 100);
    EXPECT_EQ(w.MarketIds[2], 20);
    // A click right of the picker closes it without a choice.
    Click(745, 220);
    ASSERT_EQ(Lobby().PickerSlot(), 2);
    const int before[3] = {w.MarketIds[0], w.MarketIds[1], w.MarketIds[2]};
    Click(800, 500);
    EXPECT_EQ(Lobby().PickerSlot(), -1);
    EXPECT_EQ(w.MarketIds[0], before[0]);
    EXPECT_EQ(w.MarketIds[2], before[2]);
    EXPECT_EQ(w.SupplySetNumber, 1);
}

TEST(TitleGeometry, SlotsAndPickerCells) {
    struct Case {
        int x, y, slot;
    };
    for (Case c : {Case{504, 163, 0}, Case{586, 277, 0}, Case{503, 200, -1}, Case{604, 300, 6}, Case{986, 402, 9},
                   Case{987, 402, -1}, Case{545, 283, -1}}) {
        EXPECT_EQ(OVersusLobby::SlotAt(c.x, c.y), c.slot) << c.x << "," << c.y;
    }
    // Card t sits in cell t - 18, five to a row; card 48's cell stays empty.
    EXPECT_EQ(OVersusLobby::PickerCardAt(21, 20, 0), 18);
    EXPECT_EQ(OVersusLobby::PickerCardAt(103, 135, 0), 18);
    EXPECT_EQ(OVersusLobby::PickerCardAt(104, 50, 0), 0);
    EXPECT_EQ(OVersusLobby::PickerCardAt(21, 150, 0), 23);
    const int row48 = (48 - 18) / 5, col48 = (48 - 18) % 5;
    EXPECT_EQ(OVersusLobby::PickerCardAt(30 + 90 * col48, 30 + 130 * row48, 0), 0);
    EXPECT_EQ(OVersusLobby::PickerCardAt(30 + 90 * 2, 30 + 130 * 8 - 618, -618), 60);
}

// A guest's machine: seated as player 2 in a lobby someone else hosts.
class GuestNetwork : public CFixedNetwork {
public:
    GuestNetwork() : CFixedNetwork(Answers{true, false, false, 2, false}) {}
};

TEST_F(TitleTest, GuestClickingASupplySlotOrTheNameGetsNoPicker) {
    World().SetNetwork(std::make_unique<GuestNetwork>());
    World().State = 1;
    World().AddPlayer("Host", 1, 0, false);
    World().AddPlayer("Guest", 2, 0, false);
    Title().Root->ShowTag(TITLE::TAG_LOBBY);
    Frames(2);
    Click(545, 220);
    EXPECT_EQ(Lobby().PickerSlot(), -1);
    Click(900, 95);
    EXPECT_FALSE(Lobby().ListOpen());
    // Nor do the host's buttons post anything.
    Click(915, 500);
    Click(249, 498);
    for (const EvPack& r : Queues().Queue(kMainQueue)) {
        EXPECT_NE(r.Kind, 94);
        EXPECT_NE(r.Kind, 95);
    }
    World().State = 0;
}

// Random clicks, keys and wheel turns at any time (during fades, pop-ups,
// the lobby's connection, the start) never break the title: no internal
// error is reported and the title's states stay consistent with the world's.
TEST_F(TitleTest, RandomInputNeverBreaksTheTitle) {
    plat::Random rng(20261213u);
    App().QuitLock = 1 << 30;   // the quit item is chosen too
    const int keys[] = {plat::key::Z,     plat::key::X,    plat::key::Escape, plat::key::Return, plat::key::Up,
                        plat::key::Down,  plat::key::A,    plat::key::S,      plat::key::N,      plat::key::V,
                        plat::key::Left,  plat::key::Right};
    // Spots worth hitting: the menu rows, the pop-up, the lobby's controls.
    const int spots[][2] = {{780, 121}, {780, 213}, {780, 305}, {780, 397}, {780, 489}, {800, 180}, {800, 220},
                            {249, 498}, {336, 498}, {200, 460}, {915, 500}, {36, 517},  {237, 163}, {900, 95},
                            {545, 220}, {745, 345}, {150, 80},  {900, 200}, {300, 300}};
    int games = 0;
    int inState[6] = {};
    for (int step = 0; step < 1500; ++step) {
        const int what = rng.Uniform(9);
        if (what <= 3) {
            const auto& p = spots[rng.Uniform(static_cast<int>(std::size(spots)) - 1)];
            mouseX_ = p[0];
            mouseY_ = p[1];
            plat::InjectMouse(mouseX_, mouseY_, plat::kMouseLeft);
        } else if (what == 4) {
            mouseX_ = rng.Uniform(1023);
            mouseY_ = rng.Uniform(599);
            plat::InjectMouse(mouseX_, mouseY_, rng.Uniform(1) ? plat::kMouseRight : 0);
        } else if (what == 5) {
            plat::InjectMouseWheel(rng.Uniform(1) ? 120 : -120);
        } else if (what <= 7) {
            const int key = keys[rng.Uniform(static_cast<int>(std::size(keys)) - 1)];
            held_.push_back(key);
            plat::InjectKey(key, true);
        }
        Frames(1);
        plat::InjectMouse(mouseX_, mouseY_, 0);
        for (int key : keys) plat::InjectKey(key, false);
        Frames(1 + rng.Uniform(3));
        plat::SleepMs(rng.Uniform(2));

        const scTitle& t = Title();
        ++inState[std::clamp(t.TitleState, 0, 5)];
        ASSERT_GE(t.TitleState, 0);
        ASSERT_LE(t.TitleState, 5);
        if (t.TitleState == TITLE::STATE_MENU && t.HostJoin == 0) {
            ASSERT_GE(t.Cursor, scTitle::FirstRow(t.Page));
            ASSERT_LE(t.Cursor, scTitle::LastRow);
            ASSERT_EQ(t.Choice, t.Page == 2 ? t.Cursor + 5 : t.Cursor);
        }
        if (World().State == 2) {
            // A game started: back to a fresh title, as the end of a game does.
            ++games;
            World().Network()->Close();
            World().Reset();
            for (int q = 0; q < 4; ++q) Queues().Clear(q);
            Scenes().Scene.reset();
            Scenes().Scene = std::make_unique<scTitle>();
            Scenes().Scene->Initialize();
        }
    }
    for (const std::string& box : g_boxes) EXPECT_EQ(box.find("モプシー"), std::string::npos) << box;
    App().QuitLock = 0;
    Queues().Clear(kMainQueue);
    // The run went through the menu into the lobby screen.
    EXPECT_GT(inState[TITLE::STATE_MENU], 0);
    EXPECT_GT(inState[TITLE::STATE_LOBBY], 0) << games << " games";
}

// ---------------------------------------------------------------------------
// Input scripts

TEST(InputScript, ParsesEveryCommandInFrameOrder) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(ParseInputScript("# menu\n"
                                 "90 click 780 213   # versus\n"
                                 "\n"
                                 "30 key ctrl+pgup\n"
                                 "40 down shift\n"
                                 "41 up shift\n"
                                 "50 move 0 599\n"
                                 "60 rclick 1023 0\n"
                                 "70 wheel -3\n"
                                 "80 text  姫 の\\n  \n",
                                 "s.txt", &s, &error))
        << error;
    ASSERT_EQ(s.lines.size(), 8u);
    EXPECT_EQ(s.lines[0].frame, 30);
    EXPECT_EQ(s.lines[0].kind, InputScriptLine::Key);
    EXPECT_EQ(s.lines[0].scanCodes, (std::vector<int>{plat::key::LControl, plat::key::PgUp}));
    EXPECT_EQ(s.lines[0].line, 4);
    EXPECT_EQ(s.lines[3].kind, InputScriptLine::Move);
    EXPECT_EQ(s.lines[3].y, 599);
    EXPECT_EQ(s.lines[4].kind, InputScriptLine::RightClick);
    EXPECT_EQ(s.lines[5].notches, -3);
    EXPECT_EQ(s.lines[7].kind, InputScriptLine::Click);
    EXPECT_EQ(s.lines[6].kind, InputScriptLine::Text);
    EXPECT_EQ(s.lines[6].text, " 姫 の\n");
    EXPECT_EQ(s.lines[7].frame, 90);
}

TEST(InputScript, BadLinesNameTheFileAndTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"10 key enter\nten key enter\n", "s.txt:2: the frame must be a number"},
        {"0 key enter\n", "s.txt:1: the frame must be a number"},
        {"10\n", "s.txt:1: a command must follow"},
        {"10 push enter\n", "s.txt:1: unknown command \"push\""},
        {"10 press enter\n", "s.txt:1: press needs X and Y"},
        {"10 key\n", "s.txt:1: key needs one key name"},
        {"10 key enterr\n", "s.txt:1: unknown key \"enterr\""},
        {"10 down ctrl+\n", "s.txt:1: unknown key \"\""},
        {"10 click 1024 10\n", "s.txt:1: X must be 0..1023"},
        {"10 move 10 -1\n", "s.txt:1: Y must be 0..599"},
        {"10 click 10\n", "s.txt:1: click needs X and Y"},
        {"10 wheel 0\n", "s.txt:1: the wheel needs a non-zero number"},
        {"10 wheel x\n", "s.txt:1: the wheel needs"},
        {"10 text   \n", "s.txt:1: text needs the text"},
        {"# ok\n\n\n10 move 1 2 3\n", "s.txt:4: move needs X and Y"},
    };
    for (const Case& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, "s.txt", &s, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " -> " << error;
    }
    InputScript s;
    std::string error;
    EXPECT_FALSE(LoadInputScript("/nonexistent/input.txt", &s, &error));
    EXPECT_NE(error.find("/nonexistent/input.txt"), std::string::npos);
}

TEST(InputScript, PlayerPressesReleasesAndScalesTheMouse) {
    EnsureHeadlessLibrary();
    InputScript s;
    std::string error;
    ASSERT_TRUE(ParseInputScript("5 click 513 300\n5 key z\n7 down x\n9 up x\n8 wheel 2\n", "s", &s, &error));
    CInputScriptPlayer player(s);
    CInputState& in = Input();
    in.Reset();
    in.WindowScale = 1.1f;
    struct Seen {
        bool click;
        int z, x, mx, wheel;
    };
    std::vector<Seen> seen;
    for (long long frame = 4; frame <= 10; ++frame) {
        player.Feed(frame, 1.1);
        in.ReadInput();
        seen.push_back({in.PrimaryClick, in.KeyHold[plat::key::Z], in.KeyHold[plat::key::X], in.MouseX, in.Wheel});
    }
    // Frame 5: button and Z down; 6: both up, the click counts; X held 7..8.
    EXPECT_FALSE(seen[1].click);
    EXPECT_TRUE(seen[2].click);
    EXPECT_EQ(seen[1].z, 1);
    EXPECT_EQ(seen[2].z, 0);
    EXPECT_EQ(seen[3].x, 1);
    EXPECT_EQ(seen[4].x, 2);
    EXPECT_EQ(seen[5].x, 0);
    EXPECT_EQ(seen[4].wheel, 2);
    // The logical x survives the magnification's rounding.
    EXPECT_EQ(seen[1].mx, 513);
    EXPECT_TRUE(player.Finished());
    plat::InjectMouse(0, 0, 0);
    in.Reset();
}

TEST(InputScript, PressMovesAndReleaseMakeADrag) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(ParseInputScript("3 press 263 537\n5 move 400 420\n7 release 512 331\n", "s", &s, &error));
    CInputScriptPlayer player(s);
    CInputState& in = Input();
    in.Reset();
    in.WindowScale = 1.0f;
    std::vector<int> held, xs;
    for (long long frame = 2; frame <= 8; ++frame) {
        player.Feed(frame, 1.0);
        in.ReadInput();
        held.push_back(in.PrimaryHold);
        xs.push_back(in.MouseX);
    }
    // Held from frame 3 through 6 while the mouse moves; up at 7, over the target.
    EXPECT_EQ(held[0], 0);
    EXPECT_EQ(held[1], 1);
    EXPECT_EQ(held[4], 4);
    EXPECT_EQ(held[5], 0);
    EXPECT_EQ(xs[3], 400);
    EXPECT_EQ(xs[5], 512);
    plat::InjectMouse(0, 0, 0);
    in.Reset();
}

// The records screen: opened from the menu, its figures from the progress
// store, Escape closes the game list first and then the screen.
TEST_F(TitleTest, RecordsScreenShowsTheStoredGamesAndEscapeGoesBack) {
    char tmpl[] = "/tmp/vm_records_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    CProgressStore& store = ProgressRecorder().Store();
    ASSERT_EQ(store.Open(std::string(tmpl) + "/" + CProgressStore::kFileName, nullptr), 0);
    ProgressValues p;
    GameRow a;
    a.Mode = GAMEMODE::OFFLINE;
    a.Seats = 3;
    a.Place = 1;
    a.Points = 24;
    a.Princess = 3;
    a.Rounds = 12;
    a.PhasePoints[0] = 15;
    a.PhasePoints[1] = 9;
    a.CardUses = {{20, 5}, {21, 2}, {22, 7}, {23, 1}};
    GameRow b = a;
    b.Place = 2;
    b.Mode = GAMEMODE::LAN;
    ASSERT_EQ(store.AddGame(&a, p), 0);
    ASSERT_EQ(store.AddGame(&b, p), 0);

    ToMenu();
    Click(780, TITLE::kRowCentre);   // row 0: records
    ASSERT_EQ(Title().TitleState, TITLE::STATE_RECORD);
    Frames(2);
    auto& record = static_cast<ORecord&>(Title().Root->Child(TITLE::DEPTH_RECORD));
    EXPECT_DOUBLE_EQ(record.Averages[GAMEMODE::OFFLINE], 1.0);
    EXPECT_DOUBLE_EQ(record.Averages[GAMEMODE::LAN], 2.0);
    EXPECT_EQ(record.Averages[GAMEMODE::INTERNET_RANKED], 0.0);
    EXPECT_EQ(record.Style, 0);
    ASSERT_EQ(record.TopCount, 3);
    EXPECT_EQ(record.TopCards[0], 22);
    EXPECT_EQ(record.TopCards[1], 20);
    EXPECT_EQ(record.TopCards[2], 21);
    EXPECT_EQ(record.FavouritePrincess, 3);
    ASSERT_EQ(record.Recent.size(), 2u);
    EXPECT_EQ(record.Recent[0].Mode, GAMEMODE::LAN);

    Click(840, 91);                  // the list of the last games
    EXPECT_TRUE(record.ListOpen);
    Tap(plat::key::Escape);
    EXPECT_FALSE(record.ListOpen);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_RECORD);
    Tap(plat::key::Escape);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);

    store.Close();
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}

TEST(RecordsScreen, TitleWordsComeFromTheFinishedScenarios) {
    const std::vector<CampaignTitle> master = {{"勇敢な", "騎士"}, {"賢い", "魔導士"}, {"陽気な", "商人"}};
    std::bitset<256> won;
    std::vector<TitleWord> prefixes, suffixes;
    BuildTitleLists(master, won, &prefixes, &suffixes);
    EXPECT_TRUE(prefixes.empty() && suffixes.empty());
    EXPECT_EQ(TitleText(master, won, 0, 0), "無名の従者");
    won.set(0);
    won.set(2);
    BuildTitleLists(master, won, &prefixes, &suffixes);
    ASSERT_EQ(prefixes.size(), 2u);
    EXPECT_EQ(prefixes[1].Id, 3);
    EXPECT_EQ(suffixes[1].Text, "商人");
    EXPECT_EQ(TitleText(master, won, 3, 1), "陽気な騎士");
    EXPECT_EQ(TitleText(master, won, 2, 1), "無名の騎士") << "a word not won falls back to the default";
}

}  // namespace

// ---------------------------------------------------------------------------
// The configuration screen

TEST(ConfigRules, NameAndPortInputs) {
    struct NameCase {
        const char* typed;
        const char* stored;
    };
    for (const NameCase& c : {NameCase{"", "名無しさん"}, NameCase{"Mopsy", "Mopsy"},
                              NameCase{"ヴェルモラの姫君たち", "ヴェルモラの姫"}, NameCase{"abcdefghij", "abcdefg"}})
        EXPECT_EQ(ConfigNameFromInput(c.typed), c.stored) << c.typed;
    struct PortCase {
        const char* typed;
        int stored;
    };
    for (const PortCase& c : {PortCase{"", 12900}, PortCase{"0", 12900}, PortCase{"70000", 65535},
                              PortCase{"65535", 65535}, PortCase{"1", 1}, PortCase{"00080", 80},
                              PortCase{"99999999999999999999999", 65535}, PortCase{"x", 12900}})
        EXPECT_EQ(ConfigPortFromInput(c.typed), c.stored) << c.typed;
}

TEST(ConfigRules, SlidersReachBothEndsAndSnapToTheNearestChoice) {
    using namespace ConfigSlider;
    struct Case {
        int mouseX, choices, value;
    };
    // Label at x 55: the track runs from 279 to 445. Nine choices step 20
    // pixels (the last one rests at 160), three step 83.
    const Case cases[] = {
        {200, 9, 0}, {279, 9, 0}, {288, 9, 0}, {289, 9, 1}, {428, 9, 7}, {429, 9, 8}, {445, 9, 8}, {900, 9, 8},
        {279, 3, 0}, {320, 3, 0}, {321, 3, 1}, {403, 3, 1}, {404, 3, 2}, {445, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mouseX) + " of " + std::to_string(c.choices));
        EXPECT_EQ(ValueAt(OffsetAt(c.mouseX, 55), c.choices), c.value);
    }
    EXPECT_EQ(OffsetOf(8, 9), 160);
    EXPECT_EQ(OffsetOf(12, 9), 160);    // a value beyond the choices rests at the end
    EXPECT_EQ(OffsetOf(2, 3), 166);
    // The knob is grabbed within 11 pixels, from the label's top - 2 to top + 24.
    EXPECT_TRUE(Grabs(279 + 40 + 11, 247 - 2, 55, 247, 40));
    EXPECT_TRUE(Grabs(279 + 40 - 11, 247 + 24, 55, 247, 40));
    EXPECT_FALSE(Grabs(279 + 40 + 12, 255, 55, 247, 40));
    EXPECT_FALSE(Grabs(279 + 40, 247 + 25, 55, 247, 40));
}

class ConfigScreenTest : public TitleTest {
protected:
    void SetUp() override {
        std::memcpy(savedName_, Save().Account.PlayerName, sizeof savedName_);
        TitleTest::SetUp();
        ini_ = ::testing::TempDir() + "config_screen_" + std::to_string(plat::EffectRandom().Uniform(1000000)) + ".ini";
        Cfg().IniFilePath = ini_;
        Cfg().PLAY_BGM = 6;
        Cfg().WindowSize = 0;
        ToMenu();
        Click(780, TITLE::kRowCentre + TITLE::kRowPitch * TITLE::ITEM_CONFIG);
    }
    void TearDown() override {
        US::SetAutoAnswer(nullptr);
        TitleTest::TearDown();
        std::memcpy(Save().Account.PlayerName, savedName_, sizeof savedName_);
        std::remove(ini_.c_str());
    }
    OConfig& Screen() { return static_cast<OConfig&>(Title().Root->Child(TITLE::DEPTH_CONFIG)); }
    // A press at one point, the mouse held to another, the release there.
    void Drag(int x1, int y1, int x2, int y2) {
        plat::InjectMouse(x1, y1, plat::kMouseLeft);
        Frames(1);
        plat::InjectMouse(x2, y2, plat::kMouseLeft);
        Frames(1);
        plat::InjectMouse(x2, y2, 0);
        Frames(1);
    }
    // The answer the next text inputs get (Value -1: cancelled).
    void Answer(int value, const std::string& text) {
        US::SetAutoAnswer([value, text](US::Ask kind, const std::string&, US::Answer* a) {
            if (kind != US::Ask::Text) return false;
            a->Value = value;
            a->Text = text;
            return true;
        });
    }

    char savedName_[32] = {};
    std::string ini_;
};

TEST_F(ConfigScreenTest, ChecksAndVolumesChangeAtOnceAndLeavingWritesTheFile) {
    ASSERT_EQ(Title().TitleState, TITLE::STATE_CONFIG);
    ASSERT_TRUE(Screen().Active);
    ASSERT_TRUE(Images().Loaded[3]);
    Frames(60);
    // A check box pressed and released far away still flips.
    const int hint = Cfg().Show_MiniCardHint;
    Drag(560, 290, 100, 100);
    EXPECT_EQ(Cfg().Show_MiniCardHint, 1 - hint);
    // The music slider's knob (level 6 at 279 + 120) dragged past the end:
    // MAX while the button is still held.
    plat::InjectMouse(399, 258, plat::kMouseLeft);
    Frames(1);
    plat::InjectMouse(480, 258, plat::kMouseLeft);
    Frames(1);
    EXPECT_EQ(Cfg().PLAY_BGM, 8);
    EXPECT_EQ(Cfg().BgmVolume, 256);
    plat::InjectMouse(480, 258, 0);
    Frames(1);
    // A press beside the knob grabs nothing; from the end to the start is MUTE.
    Drag(420, 258, 279, 258);
    EXPECT_EQ(Cfg().PLAY_BGM, 8);
    Drag(439, 258, 250, 258);
    EXPECT_EQ(Cfg().PLAY_BGM, 0);
    EXPECT_EQ(Cfg().BgmVolume, 0);

    Tap(plat::key::Escape);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    CIniFile ini;
    ASSERT_EQ(ini.Load(ini_), 0);
    EXPECT_EQ(ini.GetInt("OPTION", "PLAY_BGM", -1), 0);
    EXPECT_EQ(ini.GetInt("MISC", "Show_MiniCardHint", -1), 1 - hint);
    // The screen fades out, then lets its pictures go.
    EXPECT_TRUE(Screen().Active);
    Frames(40);
    EXPECT_FALSE(Screen().Active);
    EXPECT_FALSE(Images().Loaded[3]);
    // It opens again from the menu.
    Click(780, TITLE::kRowCentre + TITLE::kRowPitch * TITLE::ITEM_CONFIG);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_CONFIG);
    EXPECT_TRUE(Images().Loaded[3]);
}

TEST_F(ConfigScreenTest, NameAndPortFieldsStoreWhatTheirRulesGive) {
    Frames(40);
    Answer(0, "");
    Click(150, 177);
    EXPECT_STREQ(Cfg().ProfileName, "名無しさん");
    EXPECT_EQ(sjis::FromField(Save().Account.PlayerName, sizeof Save().Account.PlayerName), "名無しさん");
    Answer(0, "ヴェルモラの姫君たち");
    Click(150, 177);
    EXPECT_STREQ(Cfg().ProfileName, "ヴェルモラの姫");
    Answer(-1, "ignored");
    Click(150, 177);
    EXPECT_STREQ(Cfg().ProfileName, "ヴェルモラの姫");

    Answer(0, "70000");
    Click(200, 217);
    EXPECT_EQ(Cfg().UsingPortNumber, 65535);
    Answer(0, "");
    Click(200, 217);
    EXPECT_EQ(Cfg().UsingPortNumber, 12900);
    // A click beside the fields opens nothing.
    Answer(0, "1");
    Click(300, 217);
    EXPECT_EQ(Cfg().UsingPortNumber, 12900);
    // Leaving with the back button (its message) writes both.
    Click(115, 546);
    Frames(2);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
    CIniFile ini;
    ASSERT_EQ(ini.Load(ini_), 0);
    EXPECT_EQ(ini.GetString("USER", "PROFILE_NAME", ""), "ヴェルモラの姫");
    EXPECT_EQ(ini.GetInt("USER", "UsingPortNumber", -1), 12900);
}

TEST_F(ConfigScreenTest, WindowSizeComesBackUnlessTheWindowIsClickedInTime) {
    Frames(40);
    // Dragged to 1280 (index 2) and left alone: five seconds later 1024 again.
    Drag(279, 355, 320, 355);
    EXPECT_EQ(Cfg().WindowSize, 0);
    EXPECT_FLOAT_EQ(App().WindowScale, 1.0f);
    EXPECT_FALSE(Screen().Busy());

    // Clicked inside the confirmation after a second: kept.
    int frames = 0;
    Hooks().frameInputRead = [&frames] {
        ++frames;
        const float s = App().WindowScale;
        const int x = static_cast<int>(512 * s) + 1, y = static_cast<int>(300 * s) + 1;
        if (frames == 60) plat::InjectMouse(x, y, plat::kMouseLeft);
        if (frames == 61) plat::InjectMouse(x, y, 0);
    };
    Drag(279, 355, 320, 355);
    Hooks().frameInputRead = nullptr;
    EXPECT_LT(frames, 100);
    EXPECT_EQ(Cfg().WindowSize, 2);
    EXPECT_FLOAT_EQ(App().WindowScale, 1.25f);
}

TEST_F(ConfigScreenTest, KeysWalkTheRowsAndChangeThem) {
    Frames(40);
    const int se = Cfg().PLAY_SE = 5;
    const int loop = Cfg().BGM_LOOPPLAY;
    // Down from nowhere takes the name row, then the port, music and sounds.
    for (int i = 0; i < 4; ++i) Tap(plat::key::Down);
    EXPECT_EQ(Screen().Focus(), 3);
    Tap(plat::key::Right);
    EXPECT_EQ(Cfg().PLAY_SE, se + 1);
    Tap(plat::key::Left);
    Tap(plat::key::Left);
    EXPECT_EQ(Cfg().PLAY_SE, se - 1);
    EXPECT_EQ(Cfg().SeVolume, 1 << (se - 1));
    // The next row down is the window size, then the choices of the left panel.
    Tap(plat::key::Down);
    EXPECT_EQ(Screen().Focus(), CONFIG::kWindowRow);
    Tap(plat::key::Down);
    EXPECT_EQ(Screen().Focus(), 4);
    // Up from the name row wraps to the last check box; Z flips it.
    for (int i = 0; i < 6; ++i) Tap(plat::key::Up);
    EXPECT_EQ(Screen().Focus(), 22);
    Tap(plat::key::Z);
    EXPECT_EQ(Cfg().BGM_LOOPPLAY, 1 - loop);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_CONFIG);
    // X leaves.
    Tap(plat::key::X);
    Frames(1);
    EXPECT_EQ(Title().TitleState, TITLE::STATE_MENU);
}
