// The Internet room list screen: its rows from the save data's room list,
// the row under the mouse, and the requests its clicks post for the title.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/AppHooks.h"
#include "app/GameApp.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "platform/InputDevice.h"
#include "platform/System.h"
#include "title/LobbyBoard.h"
#include "title/scTitle.h"

namespace {

using Room = std::map<std::string, std::string>;

Room MakeRoom(int id, const std::string& name, int playing, int locked = 0) {
    return Room{{"room_id", std::to_string(id)}, {"count", "1"},       {"players", "4"},
                {"rank_range", "0"},             {"host_rank_order", "0"}, {"private_flag", std::to_string(locked)},
                {"watch_flag", "0"},             {"play_flag", std::to_string(playing)}, {"name", name}};
}

// A scene that holds only the room list, in the real frame; the title scene
// it belongs to is there for its busy flag and its pictures.
class BoardScene : public IView {};

class LobbyBoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureHeadlessLibrary(); }

    void SetUp() override {
        plat::SetLogEnabled(false);
        CSceneManager& sm = Scenes();
        saved_ = Saved{sm.Overlay, std::move(sm.Scene), sm.HasScene, Hooks(), Save().Rooms};
        Hooks() = AppHooks{};
        App().Options = AppOptions{};
        App().Options.headless = true;
        App().Mode = 0;
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        Input().Reset();

        title_ = std::make_unique<scTitle>();
        sm.Overlay = std::make_shared<CDisplayObject>();
        sm.Scene = std::make_unique<BoardScene>();
        sm.HasScene = true;
        sm.Scene->Root->AddChild(std::make_shared<OLobbyBoard>(title_.get()), TITLE::DEPTH_BOARD);
        MouseAt(100, 580);
    }

    void TearDown() override {
        plat::InjectMouse(100, 100, 0);
        CSceneManager& sm = Scenes();
        sm.Scene.reset();
        title_.reset();
        sm.Overlay = saved_.overlay;
        sm.Scene = std::move(saved_.scene);
        sm.HasScene = saved_.hasScene;
        Hooks() = saved_.hooks;
        Save().Rooms = saved_.rooms;
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        plat::SetLogEnabled(true);
    }

    OLobbyBoard& Board() { return static_cast<OLobbyBoard&>(Scenes().Scene->Root->Child(TITLE::DEPTH_BOARD)); }
    void Open(const std::vector<Room>& rooms) {
        Save().Rooms.Rooms = rooms;
        Save().Rooms.Valid = true;
        Scenes().Scene->Root->ShowTag(TITLE::TAG_BOARD);
        Mouse(100, 580, 0, 20);
    }
    // The mouse at (x, y) with its buttons for a number of whole frames.
    void Mouse(int x, int y, int buttons, int frames = 1) {
        plat::InjectMouse(x, y, buttons);
        while (frames-- > 0) {
            App().RunFrameStep();
            App().Update();
            App().Render();
        }
    }
    void MouseAt(int x, int y) { Mouse(x, y, 0); }
    // Down in one frame, up in the next: the click counts in the second.
    void Click(int x, int y) {
        Mouse(x, y, plat::kMouseLeft);
        Mouse(x, y, 0);
    }
    // The kinds and first values of the main queue's records, taken.
    std::vector<std::pair<int, int>> Posted() {
        std::vector<std::pair<int, int>> out;
        EvPack ev;
        for (int kind : {BOARDMSG::JOIN_ROW, BOARDMSG::BACK, BOARDMSG::REFRESH, BOARDMSG::BY_ADDRESS})
            while (Queues().Take(kMainQueue, kind, &ev)) out.emplace_back(kind, ev.Value[0]);
        return out;
    }
    static int RowY(int r) { return static_cast<int>(OLobbyBoard::RowCentre(r, 0)); }

    // What the test borrows from the application, given back after it.
    struct Saved {
        std::shared_ptr<CDisplayObject> overlay;
        std::unique_ptr<IView> scene;
        bool hasScene = false;
        AppHooks hooks;
        RoomList rooms;
    };
    Saved saved_;
    std::unique_ptr<scTitle> title_;
};

TEST(LobbyBoardRows, NumberNameAndTheInGameMarkOnlyForRoomsInAGame) {
    struct Case {
        Room room;
        const char* text;
    } cases[] = {
        {MakeRoom(1, "初心者歓迎", 0), "01. 初心者歓迎"},
        {MakeRoom(7, "ＶＥＬＬ＆姫=%", 1), "07. ＶＥＬＬ＆姫=%[ゲーム中]"},
        {MakeRoom(12, "a b", 0, 1), "12. a b"},
        {MakeRoom(345, "", 2), "345. [ゲーム中]"},
    };
    for (const Case& c : cases) EXPECT_EQ(OLobbyBoard::RowText(c.room), c.text);
    // A record missing its keys or holding garbage still makes a row.
    EXPECT_EQ(OLobbyBoard::RowText(Room{{"room_id", "x9"}, {"play_flag", "1e3"}}), "00. ");
}

TEST_F(LobbyBoardTest, OpensRebuildsOnCommandOneAndGoesAwayWhenHidden) {
    Open({MakeRoom(3, "ひとつめ", 0), MakeRoom(4, "ふたつめ", 1)});
    EXPECT_TRUE(Board().Active);
    EXPECT_EQ(Board().Opening(), 20);
    EXPECT_EQ(Board().Rows(), (std::vector<std::string>{"03. ひとつめ", "04. ふたつめ[ゲーム中]"}));

    // A refresh left another list: the rows change only with command 1.
    Save().Rooms.Rooms = {MakeRoom(9, "みっつめ", 1)};
    MouseAt(100, 580);
    EXPECT_EQ(Board().Rows().size(), 2u);
    Board().Message(1, 0, 0);
    EXPECT_EQ(Board().Rows(), (std::vector<std::string>{"09. みっつめ[ゲーム中]"}));
    Save().Rooms.Rooms.clear();
    Board().Message(1, 0, 0);
    EXPECT_TRUE(Board().Rows().empty());

    Scenes().Scene->Root->HideTag(TITLE::TAG_BOARD);
    EXPECT_TRUE(Board().Active);
    Mouse(100, 580, 0, 10);
    EXPECT_TRUE(Board().Active);
    EXPECT_EQ(Board().Opening(), 10);
    Mouse(100, 580, 0, 10);
    EXPECT_FALSE(Board().Active);
}

TEST_F(LobbyBoardTest, TheRowUnderTheMouseIsClickedWithItsIndex) {
    Open({MakeRoom(1, "A", 0), MakeRoom(2, "B", 1), MakeRoom(3, "C", 0)});
    // Within 15 pixels of a row's centre line; outside the column nothing.
    MouseAt(400, RowY(1) - 14);
    EXPECT_EQ(Board().HighlightedRow(), 1);
    MouseAt(400, RowY(1) + 14);
    EXPECT_EQ(Board().HighlightedRow(), 1);
    MouseAt(400, RowY(2));
    EXPECT_EQ(Board().HighlightedRow(), 2);
    MouseAt(240, RowY(2));
    EXPECT_EQ(Board().HighlightedRow(), -1);

    // A room in a game is listed and clickable like any other; the title decides.
    Click(600, RowY(1));
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{BOARDMSG::JOIN_ROW, 1}}));
    Click(300, RowY(0));
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{BOARDMSG::JOIN_ROW, 0}}));
    // Below the last row, inside the list: no room, no request.
    Click(400, RowY(5));
    EXPECT_TRUE(Posted().empty());
    // While the title runs a room-list action, clicks wait.
    title_->BoardBusy = 1;
    Click(400, RowY(2));
    EXPECT_TRUE(Posted().empty());
    title_->BoardBusy = 0;
}

TEST_F(LobbyBoardTest, ButtonsPostBackRefreshAndJoinByAddress) {
    for (const bool empty : {false, true}) {
        Open(empty ? std::vector<Room>{} : std::vector<Room>{MakeRoom(5, "部屋", 0)});
        const struct {
            int x, y, kind;
        } buttons[] = {
            {OLobbyBoard::kBackX, OLobbyBoard::kButtonY, BOARDMSG::BACK},
            {OLobbyBoard::kRefreshX, OLobbyBoard::kButtonY, BOARDMSG::REFRESH},
            {286, 485, BOARDMSG::BY_ADDRESS},
            {448, 517, BOARDMSG::BY_ADDRESS},
        };
        for (const auto& b : buttons) {
            MouseAt(b.x, b.y);
            Click(b.x, b.y);
            MouseAt(b.x, b.y);
            EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{b.kind, -1}})) << b.x << "," << b.y;
        }
        // Just outside the address button; an empty list has no row to click.
        for (const auto& at : {std::pair{284, 501}, std::pair{367, 519}}) {
            Click(at.first, at.second);
            EXPECT_TRUE(Posted().empty()) << at.first << "," << at.second;
        }
        if (empty) {
            Click(400, RowY(0));
            EXPECT_TRUE(Posted().empty());
        }
    }
}

TEST_F(LobbyBoardTest, ALongListScrollsFromTheEdgesAndTheClickNamesTheRowShown) {
    std::vector<Room> rooms;
    for (int i = 0; i < 25; ++i) rooms.push_back(MakeRoom(i + 1, "部屋" + std::to_string(i + 1), i % 2));
    Open(rooms);
    ASSERT_EQ(Board().Rows().size(), 25u);
    EXPECT_EQ(Board().Rows()[23], "24. 部屋24[ゲーム中]");
    EXPECT_EQ(Board().Rows()[24], "25. 部屋25");
    // Held below the list, it scrolls to the end and stops there.
    Mouse(500, 478, 0, 400);
    const double lowest = OLobbyBoard::kListBottom - OLobbyBoard::kListTop - OLobbyBoard::kRowPitch * 25.0;
    EXPECT_DOUBLE_EQ(Board().Scroll(), lowest);
    const int last = static_cast<int>(OLobbyBoard::RowCentre(24, Board().Scroll()));
    Click(500, last);
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{BOARDMSG::JOIN_ROW, 24}}));
    // Above it, back to the top.
    Mouse(500, 100, 0, 400);
    EXPECT_DOUBLE_EQ(Board().Scroll(), 0.0);
    // The wheel scrolls too.
    plat::InjectMouseWheel(-120);
    MouseAt(500, 300);
    EXPECT_LT(Board().Scroll(), 0.0);
}

}  // namespace
