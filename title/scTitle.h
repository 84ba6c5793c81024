#pragma once
// The title scene: the title picture, the main menu with its two pages and
// hint line, the host/join pop-up, and the sub-screens that live in the scene
// root all the time and are switched on and off by tag groups (the versus
// lobby, the configuration and records screens, the Internet room list).
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "display/DisplayObject.h"

class CGradText;
class scTitle;

// Depths in the title's scene root, and their tag groups.
namespace TITLE {
enum : int {
    DEPTH_GRAPH = 1, DEPTH_MENU = 50, DEPTH_BATTLESELECT = 51, DEPTH_GUESTSELECT = 52,
    DEPTH_BOARD = 80, DEPTH_LOBBY = 100, DEPTH_CONFIG = 110, DEPTH_RECORD = 111,
};
enum : int { TAG_GRAPH = 1, TAG_MENU = 2, TAG_LOBBY = 3, TAG_CONFIG = 4, TAG_BOARD = 5, TAG_RECORD = 6 };
// TitleState values.
enum : int { STATE_PICTURE = 0, STATE_MENU = 1, STATE_LOBBY = 2, STATE_CONFIG = 3, STATE_RECORD = 4, STATE_BOARD = 5 };
// Menu items (page 1: 0..4, page 2: 5..9; item 5 is page 2's header row).
enum : int {
    ITEM_RECORD = 0, ITEM_VERSUS = 1, ITEM_CAMPAIGN = 2, ITEM_CONFIG = 3, ITEM_QUIT = 4,
    ITEM_HOSTJOIN = 6, ITEM_INTERNET = 7, ITEM_OFFLINE = 8, ITEM_BACK = 9,
};
// Main-queue kinds the title takes or posts.
enum : int {
    MSG_CAMPAIGN = 4, MSG_QUIT = 6, MSG_CREATE_LOBBY = 8, MSG_LOBBY_CREATED = 9, MSG_TAKE_SEAT = 92,
    MSG_READY = 93, MSG_LEAVE_SCREEN = 98, MSG_RESET_READY = 120,
};
// The menu's geometry: rows at y 121 + 92 r right of x 555; the mouse picks
// row (y - 75) / 92.
constexpr int kMenuLeft = 555;
constexpr int kRowTop = 75;
constexpr int kRowPitch = 92;
constexpr int kRowCentre = 121;
constexpr int kLabelX = 790;
// The hint line shows the welcome text while the mouse is at x <= 554.
constexpr int kHintMouseLimit = 554;
}  // namespace TITLE

// What the results of a game ask the title to open again ("もう一度"): the
// title scene built after the game opens it at once instead of the picture.
struct PlayAgainRequest {
    enum : int { NONE = 0, OFFLINE = 1, HOST = 2, VERSUS_PAGE = 3 };
    int Kind = NONE;
    int Players = 0;         // OFFLINE: the number of players of the game left
};
// The request waiting for the next title scene.
PlayAgainRequest& PendingPlayAgain();
// The request that fits the game being left: an offline game again with as
// many players, a hosted room again, or the versus page for a joined or
// matched game.
PlayAgainRequest PlayAgainFor(int localOnly, int matchingRoom, bool host, int playerCount);

// The hint texts of the ten items and the welcome text (item -1).
const char* TitleHint(int item);

// The title picture: the picture slides in, the logo flashes and settles, the
// prompt pulses until any command makes it blink fast and vanish.
class OTitleGraph : public CDisplayObject {
public:
    OTitleGraph();
    int Move() override;
    int Draw() override;
    int Message(int command, int v1, int v2) override;

private:
    int blinkFrame_ = -1;   // Frame at which the fast blink started, -1 before
};

// The menu of both pages, its dial and the hint line. Command 2 restarts the
// highlight animation.
class OTitleMenu : public CDisplayObject {
public:
    explicit OTitleMenu(scTitle* owner);
    ~OTitleMenu() override;
    int Move() override;
    int Draw() override;
    int Show() override;
    int Message(int command, int v1, int v2) override;

    // The hint item shown now (-1 the welcome text).
    int HintItem() const { return hintItem_; }

private:
    void SetHint(int item);

    scTitle* owner_;
    int labelAlpha_[10] = {};       // highlight opacity of each label
    int pageAlpha_[10] = {};        // page fade of each label
    double dialAngle_ = 0;
    int highlightFrame_ = 0;        // frames since command 2
    int hintItem_ = -2;
    std::unique_ptr<CGradText> hint_;
};

// The host/join pop-up (driven by HostJoin) or the matchmaking pop-up (driven
// by MatchKind): fades in over 20 frames while its state is not 0.
class OTitlePopup : public CDisplayObject {
public:
    // matchmaking: false the host/join pop-up, true the matchmaking one.
    OTitlePopup(scTitle* owner, bool matchmaking);
    int Move() override;
    int Draw() override;

private:
    scTitle* owner_;
    bool matchmaking_;
    int fade_ = 0;                  // 0..20
};
using OBattleSelect = OTitlePopup;
using OGuestSelect = OTitlePopup;

class scTitle : public IView {
public:
    scTitle();
    ~scTitle() override;
    int Initialize() override;
    int Draw() override;
    int Move() override;
    int KeyInput() override;

    int Cursor = 0;
    int Choice = 0;
    int TitleState = 0;
    int Page = 0;
    int HostJoin = 0;
    int MatchKind = 0;
    int StartFrame = 0;
    int BoardBusy = 0;

    // The pop-up's choice from the mouse: 1 host, 2 join, 0 outside both.
    static int HostJoinAt(int x, int y);
    // The rows the cursor may take on a page.
    static int FirstRow(int page) { return page == 2 ? 1 : 0; }
    static constexpr int LastRow = 4;

private:
    void PictureInput();
    void MenuInput();
    void HostJoinInput();
    // Internet play: the session first, then rank match, hosting a free room
    // or the room list.
    void OpenInternet();
    void MatchInput();
    void StartMatchmaking();
    // Joins the host the service assigned; false when it cannot be joined.
    bool JoinMatchHost();
    void HostInternetRoom();
    void OpenBoard();
    void BoardInput();
    // Fetches the room list again and rebuilds the board's rows; false when
    // the service gave none.
    bool RefreshBoard();
    void JoinBoardRow(int row);
    void LeaveBoard();
    // The lobby was joined from a pop-up or the room list: the lobby screen over the menu.
    void ShowJoinedLobby();
    void LobbyInput();
    // The configuration screen: opened from the menu; leaving it (Escape,
    // its back button) writes the settings file.
    void OpenConfig();
    void ConfigInput();
    void SubScreenInput();
    void RecordInput();
    // Acts on the highlighted item.
    void Act(int item);
    void MoveCursor(int cursor);
    void StartOffline();
    void OpenHost();
    void JoinByAddress();
    // Resets the lobby screen's selection and shows it over the menu.
    void PrepareLobbyScreen();
    // A lobby is there: the lobby screen takes the input.
    void EnterLobby();
    void LeaveLobby();
    // A short notice for items whose screens are not part of this build.
    void Notice(const char* text);
    void UpdateNotice();

    int busy_ = 0;                  // a modal loop of this scene runs (fades, inputs)
    int noticeFrames_ = 0;          // frames the notice still shows
    int noticeDepth_ = 0;
    int lobbyWait_ = 0;             // frames spent waiting for the lobby's answer
    int againPlayers_ = 0;          // the number of players the reopened offline lobby takes
    void OpenPlayAgain();
};
