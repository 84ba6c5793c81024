#include "title/scTitle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Config.h"
#include "app/EvPack.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/ProgressRecorder.h"
#include "app/SaveData.h"
#include "app/Sound2.h"
#include "display/Dialog.h"
#include "display/Fade.h"
#include "display/Indicators.h"
#include "display/InputDialogs.h"
#include "display/StdBox.h"
#include "net/Lobby.h"
#include "net/NetSession.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "rules/World.h"
#include "title/ConfigScreen.h"
#include "title/InternetMenu.h"
#include "title/LobbyBoard.h"
#include "title/RecordsScreen.h"
#include "title/VersusLobby.h"
#include "util/Sjis.h"

namespace {

double E5(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return std::pow(t - 1.0, 5) + 1.0;
}

// Up/Down with the menu's repeat: held exactly one frame, or more than 20.
bool Repeats(int hold) { return hold == 1 || hold > 20; }

// The frames a notice stays when nobody dismisses it.
constexpr int kNoticeFrames = 180;

// The popup's rectangles: (712, 157)-(898, 199) host, (712, 199)-(898, 245)
// join; a click inside (695, 147)-(914, 251) accepts.
bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// The matchmaking pop-up: (634, 248)-(853, 303) rank match, (634, 303)-(853,
// 352) as a guest; a click inside (634, 249)-(853, 352) accepts.
int MatchKindAt(int x, int y) {
    if (Inside(x, y, 634, 248, 853, 303)) return 1;
    if (Inside(x, y, 634, 303, 853, 352)) return 2;
    return 0;
}

// A two-option pop-up (state 1 or 2): Up or Down (with repeat) toggles, the
// mouse picks by the options' rectangles, any change plays the cursor sound;
// a click inside the accepting rectangle or decide accepts; cancel or a click
// elsewhere closes it (state 0).
enum class PopupAct { None, Accept, Close };
PopupAct PopupInput(int* state, int (*at)(int x, int y), int left, int top, int right, int bottom) {
    CInputState& in = Input();
    int next = *state;
    if (Repeats(in.KeyHold[plat::key::Up]) || Repeats(in.KeyHold[plat::key::Down])) next = *state == 1 ? 2 : 1;
    if (in.MouseUsedLast) {
        if (const int picked = at(in.MouseX, in.MouseY)) next = picked;
    }
    if (next != *state) {
        *state = next;
        Sounds().Play(SE::SELECTA);
    }
    const bool clickInside = in.PrimaryClick && Inside(in.MouseX, in.MouseY, left, top, right, bottom);
    if (clickInside || (!in.PrimaryClick && in.DecidePressed())) {
        in.Consumed = true;
        return PopupAct::Accept;
    }
    if (in.PrimaryClick || in.CancelPressed()) {
        Sounds().Play(SE::SELECTA);
        *state = 0;
        in.Consumed = true;
        return PopupAct::Close;
    }
    return PopupAct::None;
}

net::INetSession* Session() { return dynamic_cast<net::INetSession*>(World().Network()); }

// A click under way when the screen changes does not land on the new screen.
// Only a held button is suppressed: the flag stays until the next release,
// so setting it with the button up would swallow the player's next click.
void SuppressHeldClick() {
    if (Input().PrimaryHold > 0) Input().SuppressPrimary = true;
}

// Escape pressed this frame that leaves the sub-screen: unless the input
// was taken, or the screen had an overlay of its own open, which it closes.
template <class Screen>
bool EscapeLeaves(CDisplayObject* found) {
    CInputState& in = Input();
    if (in.Consumed || in.KeyHold[plat::key::Escape] != 1) return false;
    if (auto* screen = dynamic_cast<Screen*>(found); screen && screen->CloseOverlays()) {
        in.Consumed = true;
        return false;
    }
    return true;
}

}  // namespace

PlayAgainRequest& PendingPlayAgain() {
    static PlayAgainRequest request;
    return request;
}

PlayAgainRequest PlayAgainFor(int localOnly, int matchingRoom, bool host, int playerCount) {
    PlayAgainRequest r;
    if (localOnly) {
        r.Kind = PlayAgainRequest::OFFLINE;
        r.Players = std::clamp(playerCount, 1, 4);
    } else if (host && !matchingRoom) {
        r.Kind = PlayAgainRequest::HOST;
    } else {
        r.Kind = PlayAgainRequest::VERSUS_PAGE;
    }
    return r;
}

const char* TitleHint(int item) {
    switch (item) {
    case TITLE::ITEM_RECORD: return "戦績を見るよ。";
    case TITLE::ITEM_VERSUS: return "メインの対戦モードだよ！";
    case TITLE::ITEM_CAMPAIGN: return "キャンペーンモードだよ。";
    case TITLE::ITEM_CONFIG: return "名前や設定を変更できるよ。";
    case TITLE::ITEM_QUIT: return "ゲームを終了するよ。%また遊んでね！";
    case TITLE::ITEM_HOSTJOIN: return "新しいゲームを開くか、参加するよ！";
    case TITLE::ITEM_INTERNET: return "インターネット上の誰かと対戦するよ！";
    case TITLE::ITEM_OFFLINE: return "CPUとオフラインで対戦するよ！";
    case TITLE::ITEM_BACK: return "一つ前の画面に戻るよ。";
    default: return "ヴェルモラPCへようこそ！";
    }
}

// ---------------------------------------------------------------------------
// OTitleGraph

OTitleGraph::OTitleGraph() : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_GRAPH) {}

int OTitleGraph::Move() {
    ++Frame;
    return 0;
}

int OTitleGraph::Draw() {
    CImage& img = Images();
    const double y = E5(std::min(Frame / 180.0, 1.0)) * 235 + 120;
    plat::DrawRotaGraph(512, static_cast<int>(y), 1.0, 0.0, img.Title[2], true);

    // Once the menu opens on the right half, the logo moves to the left half,
    // a quarter smaller, so that the menu does not cut it.
    const double aside = blinkFrame_ >= 0 ? EaseOut3((Frame - blinkFrame_) / 30.0) : 0.0;
    const int logoX = static_cast<int>(512 - 235 * aside);
    const double logoScale = 1.0 - 0.25 * aside;
    const int settle = std::clamp(3 * Frame, 0, 255);
    plat::SetDrawBlendMode(plat::kBlendAlpha, settle);
    plat::DrawRotaGraph(logoX, 161, logoScale, 0.0, img.Title[0], true);
    plat::SetDrawBlendMode(plat::kBlendAdd, 255 - settle);
    plat::DrawRotaGraph(logoX, 161, logoScale, 0.0, img.Title[0], true);

    const bool fast = blinkFrame_ >= 0;
    if (!fast || Frame - blinkFrame_ < 10) {
        const double speed = fast ? 40.0 : 1.5;
        const double phase = std::fmod(g_FrameCounter * speed, 200.0);
        const int alpha = static_cast<int>(std::fabs(phase * 2 - 200)) + 55;
        plat::SetDrawBlendMode(plat::kBlendAlpha, std::min(alpha, 255));
        plat::DrawRotaGraph(512, 521, 1.0, 0.0, img.Title[1], true);
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

int OTitleGraph::Message(int, int, int) {
    if (blinkFrame_ < 0) blinkFrame_ = Frame;
    return 0;
}

// ---------------------------------------------------------------------------
// scTitle

scTitle::scTitle() { Images().LoadImageSet(1); }

scTitle::~scTitle() {
    if (noticeFrames_ > 0) US::HideSimpleDialog(true);
    if (Images().Loaded[3]) Images().ReleaseImageSet(3);
    Images().ReleaseImageSet(1);
    if (Images().Loaded[6]) Images().ReleaseImageSet(6);
}

int scTitle::Initialize() {
    Cursor = Choice = TitleState = Page = HostJoin = MatchKind = StartFrame = BoardBusy = 0;
    Root->AddChild(std::make_shared<ODummy>(), 0);
    Root->AddChild(std::make_shared<OTitleGraph>(), TITLE::DEPTH_GRAPH);
    Root->AddChild(std::make_shared<OTitleMenu>(this), TITLE::DEPTH_MENU);
    Root->AddChild(std::make_shared<OTitlePopup>(this, false), TITLE::DEPTH_BATTLESELECT);
    Root->AddChild(std::make_shared<OTitlePopup>(this, true), TITLE::DEPTH_GUESTSELECT);
    Root->AddChild(std::make_shared<OLobbyBoard>(this), TITLE::DEPTH_BOARD);
    Root->AddChild(std::make_shared<OVersusLobby>(this), TITLE::DEPTH_LOBBY);
    Root->AddChild(std::make_shared<OConfig>(this), TITLE::DEPTH_CONFIG);
    Root->AddChild(std::make_shared<ORecord>(this), TITLE::DEPTH_RECORD);
    Root->ShowTag(TITLE::TAG_GRAPH);
    Sounds().StopBGM(-1);
    Sounds().PlayBGM(BGM::MENU);
    // The progress store had to start afresh or cannot be used: say so once.
    if (const std::string notice = ProgressRecorder().TakeNotice(); !notice.empty()) Notice(notice.c_str());
    return 0;
}

void scTitle::OpenPlayAgain() {
    const PlayAgainRequest r = std::exchange(PendingPlayAgain(), PlayAgainRequest{});
    if (r.Kind == PlayAgainRequest::NONE) return;
    // The menu's versus page, as if the player had come the usual way.
    StartFrame = 31;
    TitleState = TITLE::STATE_MENU;
    Page = 2;
    Root->ShowTag(TITLE::TAG_MENU);
    Root->Child(TITLE::DEPTH_GRAPH).Message(1, 0, 0);
    switch (r.Kind) {
    case PlayAgainRequest::OFFLINE:
        Cursor = Choice = TITLE::ITEM_OFFLINE;
        againPlayers_ = r.Players;
        StartOffline();
        break;
    case PlayAgainRequest::HOST:
        Cursor = Choice = TITLE::ITEM_HOSTJOIN;
        OpenHost();
        break;
    default:
        Cursor = Choice = TITLE::ITEM_HOSTJOIN;
        break;
    }
    Cursor = Choice - 5;
}

int scTitle::Draw() {
    if (int bg = Images().Background[4]) plat::DrawGraph(0, 0, bg, false);
    return IView::Draw();
}

int scTitle::Move() {
    UpdateNotice();
    return 0;
}

int scTitle::KeyInput() {
    ++StartFrame;
    // The modal loops this scene runs (the address input) update the game
    // underneath, and with it this scene: their frames belong to them.
    if (busy_ > 0) return 0;
    // A play-again request waits until the game left has been cleared away.
    if (PendingPlayAgain().Kind != PlayAgainRequest::NONE && World().State == 0) OpenPlayAgain();
    switch (TitleState) {
    case TITLE::STATE_PICTURE: PictureInput(); break;
    case TITLE::STATE_MENU: MenuInput(); break;
    case TITLE::STATE_LOBBY: LobbyInput(); break;
    case TITLE::STATE_CONFIG: ConfigInput(); break;
    default: SubScreenInput(); break;
    }
    return 0;
}

void scTitle::PictureInput() {
    const CInputState& in = Input();
    if (StartFrame <= 30 || !in.DecidePressed()) return;
    TitleState = TITLE::STATE_MENU;
    Page = 1;
    Cursor = 2;
    Choice = 2;
    Sounds().Play(SE::DECIDE);
    Root->ShowTag(TITLE::TAG_MENU);
    Root->Child(TITLE::DEPTH_GRAPH).Message(1, 0, 0);
    // The click that left the picture acts on nothing else.
    Input().Consumed = true;
}

void scTitle::MenuInput() {
    CInputState& in = Input();
    EvPack ev;
    if (Queues().Take(kMainQueue, TITLE::MSG_LOBBY_CREATED, &ev)) {
        HostJoin = 0;
        MatchKind = 0;
        if (ev.Value[0] > 0 && World().State == 1) {
            Sounds().Play(SE::NEXTTURN);
            EnterLobby();
        } else {
            // The offline item showed the lobby screen before the lobby existed.
            Root->HideTag(TITLE::TAG_LOBBY);
        }
        return;
    }
    if (noticeFrames_ > 0) {
        // A notice is up: any decide, cancel or click only dismisses it.
        if (in.DecidePressed() || in.CancelPressed()) {
            noticeFrames_ = 1;
            UpdateNotice();
            in.Consumed = true;
        }
        return;
    }
    if (HostJoin == 1 || HostJoin == 2) {
        HostJoinInput();
        return;
    }
    if (MatchKind == 1 || MatchKind == 2) {
        MatchInput();
        return;
    }
    if (HostJoin == 3 || MatchKind != 0) {
        // Waiting for the lobby. Its answer comes behind the requests posted
        // with it; should it be lost, the world's state decides.
        ++lobbyWait_;
        const bool answerDue = Queues().Contains(TITLE::MSG_LOBBY_CREATED) || Queues().Contains(TITLE::MSG_CREATE_LOBBY);
        if (!answerDue && World().State == 1) {
            HostJoin = MatchKind = 0;
            EnterLobby();
        } else if (!answerDue && lobbyWait_ > 180) {
            HostJoin = MatchKind = 0;
            Root->HideTag(TITLE::TAG_LOBBY);
        }
        return;
    }
    lobbyWait_ = 0;

    // 1. The cursor: keys with repeat, or the mouse on the menu's half.
    const int first = FirstRow(Page);
    int cursor = Cursor;
    if (Repeats(in.KeyHold[plat::key::Up])) cursor = cursor <= first ? LastRow : cursor - 1;
    else if (Repeats(in.KeyHold[plat::key::Down])) cursor = cursor >= LastRow ? first : cursor + 1;
    if (in.MouseUsedLast && in.MouseX > TITLE::kMenuLeft)
        cursor = std::clamp((in.MouseY - TITLE::kRowTop) / TITLE::kRowPitch, first, LastRow);
    MoveCursor(cursor);

    // 2. Acting, or going back a page.
    const bool click = in.PrimaryClick && !in.Consumed && in.MouseX > TITLE::kMenuLeft;
    const bool decide = !in.PrimaryClick && in.DecidePressed();
    if (click || decide) {
        in.Consumed = true;
        Act(Choice);
    } else if (Page == 2 && in.CancelPressed()) {
        Sounds().Play(SE::CANCEL);
        Page = 1;
        MoveCursor(TITLE::ITEM_VERSUS);
        in.Consumed = true;
    }
}

void scTitle::MoveCursor(int cursor) {
    const int first = FirstRow(Page);
    cursor = std::clamp(cursor, first, LastRow);
    const int choice = Page == 2 ? cursor + 5 : cursor;
    if (cursor == Cursor && choice == Choice) return;
    Cursor = cursor;
    Choice = choice;
    Sounds().Play(SE::SELECTA);
    if (CDisplayObject* menu = Root->FindChild(TITLE::DEPTH_MENU)) menu->Message(2, 0, 0);
}

void scTitle::Act(int item) {
    switch (item) {
    case TITLE::ITEM_RECORD:
        Sounds().Play(SE::DECIDE);
        if (!Images().Loaded[6]) Images().LoadImageSet(6);
        Root->ShowTag(TITLE::TAG_RECORD);
        TitleState = TITLE::STATE_RECORD;
        SuppressHeldClick();
        break;
    case TITLE::ITEM_VERSUS:
        Sounds().Play(SE::DECIDE);
        Page = 2;
        MoveCursor(1);
        break;
    case TITLE::ITEM_CAMPAIGN:
        Sounds().Play(SE::DECIDE);
        Queues().Post(TITLE::MSG_CAMPAIGN);
        break;
    case TITLE::ITEM_CONFIG:
        Sounds().Play(SE::DECIDE);
        OpenConfig();
        break;
    case TITLE::ITEM_QUIT:
        Sounds().Play(SE::CANCEL);
        Queues().Post(TITLE::MSG_QUIT, -1, 0, 0);
        break;
    case TITLE::ITEM_HOSTJOIN:
        Sounds().Play(SE::SELECTA);
        HostJoin = 1;
        break;
    case TITLE::ITEM_INTERNET:
        Sounds().Play(SE::DECIDE);
        OpenInternet();
        break;
    case TITLE::ITEM_OFFLINE:
        StartOffline();
        break;
    case TITLE::ITEM_BACK:
        Sounds().Play(SE::CANCEL);
        Page = 1;
        MoveCursor(TITLE::ITEM_VERSUS);
        break;
    default:
        break;
    }
}

void scTitle::StartOffline() {
    if (World().State != 0) return;  // a lobby is still there
    Sounds().Play(SE::DECIDE);
    Queues().Post(TITLE::MSG_CREATE_LOBBY, net::kLobbyLocalOnly, 0, 0);
    Queues().Post(TITLE::MSG_TAKE_SEAT, 1, 0, 0);
    Queues().Post(TITLE::MSG_READY, 1, 0, 0);
    Queues().Post(TITLE::MSG_RESET_READY, 0, 0, 0);
    HostJoin = 3;  // nothing else is chosen until the lobby answers
    PrepareLobbyScreen();
    Root->ShowTag(TITLE::TAG_LOBBY);
}

void scTitle::HostJoinInput() {
    if (PopupInput(&HostJoin, &scTitle::HostJoinAt, 695, 147, 914, 251) != PopupAct::Accept) return;
    if (HostJoin == 1) OpenHost();
    else JoinByAddress();
}

int scTitle::HostJoinAt(int x, int y) {
    if (Inside(x, y, 712, 157, 898, 199)) return 1;
    if (Inside(x, y, 712, 199, 898, 245)) return 2;
    return 0;
}

void scTitle::OpenHost() {
    if (World().State != 0) return;
    Queues().Post(TITLE::MSG_CREATE_LOBBY, 1, 0, 0);
    Sounds().Play(SE::NEXTTURN);
    HostJoin = 3;
}

void scTitle::JoinByAddress() {
    net::INetSession* session = Session();
    if (!session || World().State != 0) {
        HostJoin = 0;
        return;
    }
    // The address input opens the connection through the connector. The
    // session reports its own failures, so the connector always answers 0
    // and the world's state tells whether the lobby was entered.
    US::SetHostConnector([session](const std::string& address, int port) {
        session->JoinLobby(address, port, 0, "");
        return 0;
    });
    ++busy_;
    const int result = US::InputAddress();
    --busy_;
    US::SetHostConnector(nullptr);
    HostJoin = 0;
    Input().Consumed = true;
    SuppressHeldClick();
    if (result >= 0 && World().State == 1) ShowJoinedLobby();
}

void scTitle::ShowJoinedLobby() {
    PrepareLobbyScreen();
    Root->HideTag(TITLE::TAG_BOARD);
    Root->ShowTag(TITLE::TAG_LOBBY);
    EnterLobby();
}

void scTitle::PrepareLobbyScreen() {
    if (CDisplayObject* lobby = Root->FindChild(TITLE::DEPTH_LOBBY)) lobby->Message(0, 0, 0);
    Sounds().Play(SE::CHIME);
}

void scTitle::EnterLobby() {
    TitleState = TITLE::STATE_LOBBY;
    if (againPlayers_ > 0 && World().LocalOnly) World().PlayerCount = againPlayers_;
    againPlayers_ = 0;
    Root->ShowTag(TITLE::TAG_LOBBY);
    if (World().State != 0)
        if (CDisplayObject* lobby = Root->FindChild(TITLE::DEPTH_LOBBY)) lobby->Message(0, 0, 0);
    Input().Consumed = true;
    SuppressHeldClick();
    if (CDisplayObject* overlay = Scenes().Overlay.get())
        if (!overlay->ExistChild(kHintDepth)) overlay->AddChild(std::make_shared<UHint>(), kHintDepth);
}

void scTitle::LobbyInput() {
    // Escape first closes the lobby screen's supply list or card picker.
    const bool escape = EscapeLeaves<OVersusLobby>(Root->FindChild(TITLE::DEPTH_LOBBY));
    const bool leave = Queues().Take(kMainQueue, TITLE::MSG_LEAVE_SCREEN, nullptr);
    // The lobby went away under the screen (the host closed, a refusal).
    const bool gone = World().State == 0;
    if (!(escape || leave || gone) || Page < 0) return;
    // Once the game is starting the lobby is no longer left from here (the
    // host's start countdown runs out by itself when the start is refused).
    if (World().State == 2 || (World().State == 1 && World().StartCountdown > 0)) return;
    LeaveLobby();
}

void scTitle::LeaveLobby() {
    Sounds().Play(SE::CANCEL);
    Page = -1;
    ++busy_;
    FadeOut(plat::GetColor(0, 0, 0), 0);
    if (World().Network()) World().Network()->Close();
    World().Reset();
    CoverBlack();
    Root->HideTag(TITLE::TAG_LOBBY);
    // Requests of the lobby that was left must not reach the next one.
    Queues().Clear(kMainQueue);
    Queues().Clear(kMainDelayed);
    TitleState = TITLE::STATE_MENU;
    // Back on the main page with the versus item highlighted.
    Page = 1;
    Cursor = Choice = TITLE::ITEM_VERSUS;
    if (CDisplayObject* menu = Root->FindChild(TITLE::DEPTH_MENU)) menu->Message(2, 0, 0);
    HostJoin = 0;
    MatchKind = 0;
    --busy_;
    Input().Consumed = true;
    SuppressHeldClick();
    FadeIn();
}

void scTitle::OpenConfig() {
    if (!Images().Loaded[3]) Images().LoadImageSet(3);
    Root->ShowTag(TITLE::TAG_CONFIG);
    TitleState = TITLE::STATE_CONFIG;
    Input().Consumed = true;
    SuppressHeldClick();
}

void scTitle::ConfigInput() {
    // The screen's own text input or confirmation takes the keys meanwhile.
    if (auto* config = dynamic_cast<OConfig*>(Root->FindChild(TITLE::DEPTH_CONFIG)); config && config->Busy()) return;
    CInputState& in = Input();
    const bool escape = !in.Consumed && in.KeyHold[plat::key::Escape] == 1;
    const bool leave = Queues().Take(kMainQueue, TITLE::MSG_LEAVE_SCREEN, nullptr);
    if (!escape && !leave) return;
    Sounds().Play(SE::CANCEL);
    Cfg().SaveConfig();
    Root->HideTag(TITLE::TAG_CONFIG);
    TitleState = TITLE::STATE_MENU;
    in.Consumed = true;
    SuppressHeldClick();
}

void scTitle::SubScreenInput() {
    if (TitleState == TITLE::STATE_RECORD) {
        RecordInput();
        return;
    }
    if (TitleState == TITLE::STATE_BOARD) BoardInput();
}

void scTitle::RecordInput() {
    CInputState& in = Input();
    // Escape first closes the battle log, the game list or the title chooser.
    const bool escape = EscapeLeaves<ORecord>(Root->FindChild(TITLE::DEPTH_RECORD));
    const bool leave = Queues().Take(kMainQueue, TITLE::MSG_LEAVE_SCREEN, nullptr);
    if (!escape && !leave) return;
    Sounds().Play(SE::CANCEL);
    Root->HideTag(TITLE::TAG_RECORD);
    TitleState = TITLE::STATE_MENU;
    in.Consumed = true;
    SuppressHeldClick();
}

void scTitle::Notice(const char* text) {
    noticeDepth_ = US::ShowNoticeDialog("お知らせ", std::string(text) + "\n\n（Z/Click: 閉じる）");
    noticeFrames_ = kNoticeFrames;
}

void scTitle::UpdateNotice() {
    if (noticeFrames_ <= 0) return;
    if (--noticeFrames_ > 0) return;
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (overlay && noticeDepth_ > 0 && overlay->ExistChild(noticeDepth_) && US::SimpleDialogDepth() == noticeDepth_)
        US::HideSimpleDialog(true);
    noticeDepth_ = 0;
}

// ---------------------------------------------------------------------------
// Internet play

namespace {

// Matchmaking runs at most this often while assigned hosts cannot be joined.
constexpr int kMatchTries = 3;
// A guest joins its host this long (ms) after the match was made: the host
// learns of the match at the same moment and needs a little while to open
// its room.
constexpr int kJoinDelayMs = 1500;

}  // namespace

void scTitle::OpenInternet() {
    if (World().State != 0) return;
    ++busy_;
    if (InternetMenu().EnsureSession()) {
        if (US::AskYesNo(INETTEXT::kAskRankMatch, 1.5, false)) MatchKind = 1;
        else if (US::AskYesNo(INETTEXT::kAskHostRoom, 1.5, false)) HostInternetRoom();
        else OpenBoard();
    }
    --busy_;
    Input().Consumed = true;
    SuppressHeldClick();
}

void scTitle::MatchInput() {
    if (PopupInput(&MatchKind, &MatchKindAt, 634, 249, 853, 352) != PopupAct::Accept) return;
    Sounds().Play(SE::DECIDE);
    StartMatchmaking();
}

void scTitle::StartMatchmaking() {
    if (World().State != 0) {
        MatchKind = 0;
        return;
    }
    ++busy_;
    const bool asGuest = MatchKind == 2;
    int result = CInternetMenu::MATCH_NONE;
    for (int tries = 0, avoid = 0; tries < kMatchTries; ++tries) {
        result = InternetMenu().Matchmake(asGuest, avoid);
        if (result != CInternetMenu::MATCH_GUEST || JoinMatchHost()) break;
        // That host could not be joined: matchmaking again, avoiding it.
        avoid = Save().Match.MatchId;
        result = CInternetMenu::MATCH_NONE;
    }
    switch (result) {
    case CInternetMenu::MATCH_HOST:
        Queues().Post(TITLE::MSG_CREATE_LOBBY, net::kLobbyMatching, 0, 0);
        Sounds().Play(SE::NEXTTURN);
        MatchKind = 3;
        lobbyWait_ = 0;
        break;
    case CInternetMenu::MATCH_GUEST:
        MatchKind = 0;
        ShowJoinedLobby();
        if (CDisplayObject* lobby = Root->FindChild(TITLE::DEPTH_LOBBY)) lobby->Message(1, 0, 0);
        break;
    case CInternetMenu::MATCH_SESSION_LOST:
        MatchKind = 0;
        InternetMenu().Login(true);
        break;
    default:
        MatchKind = 0;
        break;
    }
    --busy_;
    Input().Consumed = true;
    SuppressHeldClick();
}

bool scTitle::JoinMatchHost() {
    net::INetSession* session = Session();
    if (!session) return false;
    const MatchRecord& m = Save().Match;
    const std::string address = std::to_string(m.HostIp[0]) + "." + std::to_string(m.HostIp[1]) + "." +
                                std::to_string(m.HostIp[2]) + "." + std::to_string(m.HostIp[3]);
    const int joinAt = plat::GetNowCount() + kJoinDelayMs;
    US::ShowConnecting();
    const auto end = US::detail::RunModal([&] { return plat::GetNowCount() - joinAt >= 0; }, true);
    US::HideConnecting();
    if (end != US::detail::ModalEnd::Done) return true;   // the player left: nothing more to try
    return session->JoinLobby(address, m.HostPort, net::kLobbyMatching, "") == 0 && World().State == 1;
}

void scTitle::HostInternetRoom() {
    std::string name, password;
    if (World().State != 0 || !InternetMenu().AskRoom(&name, &password)) return;
    // Guests of an Internet room are told the public address on the invitation line.
    if (const std::string own = InternetMenu().OwnAddress(); !own.empty())
        if (auto* lobby = dynamic_cast<net::CLobby*>(World().Network())) lobby->Hooks().ownAddress = [own] { return own; };
    InternetMenu().HostingRoom(name);
    EvPack r;
    r.Kind = TITLE::MSG_CREATE_LOBBY;
    r.Value[0] = 1;
    sjis::ToField(name, r.Text, 64);
    sjis::ToField(password, r.Text + 64, 64);
    Queues().PostRecord(kMainQueue, r);
    Sounds().Play(SE::NEXTTURN);
    HostJoin = 3;   // waits for the lobby like the host pop-up
    lobbyWait_ = 0;
}

void scTitle::OpenBoard() {
    if (!RefreshBoard()) return;
    Root->ShowTag(TITLE::TAG_BOARD);
    TitleState = TITLE::STATE_BOARD;
    BoardBusy = 0;
}

bool scTitle::RefreshBoard() {
    int status = InternetMenu().RefreshRooms();
    // The session ran out: a new login, and the list once more.
    if (status == 401 && InternetMenu().Login(true)) status = InternetMenu().RefreshRooms();
    if (CDisplayObject* board = Root->FindChild(TITLE::DEPTH_BOARD)) board->Message(1, 0, 0);
    return status == 200;
}

void scTitle::BoardInput() {
    if (BoardBusy) return;
    CInputState& in = Input();
    EvPack ev;
    if (Queues().Take(kMainQueue, BOARDMSG::BY_ADDRESS, nullptr)) {
        SuppressHeldClick();
        JoinByAddress();
    } else if (Queues().Take(kMainQueue, BOARDMSG::JOIN_ROW, &ev)) {
        BoardBusy = 1;
        JoinBoardRow(ev.Value[0]);
        BoardBusy = 0;
    } else if (Queues().Take(kMainQueue, BOARDMSG::REFRESH, nullptr)) {
        ++busy_;
        if (!RefreshBoard() && !InternetMenu().LoggedIn()) LeaveBoard();
        --busy_;
    } else if (Queues().Take(kMainQueue, BOARDMSG::BACK, nullptr) || (!in.Consumed && in.CancelPressed())) {
        LeaveBoard();
    }
}

void scTitle::JoinBoardRow(int row) {
    ++busy_;
    std::string address, password;
    int port = 0;
    switch (InternetMenu().PickRoom(row, &address, &port, &password)) {
    case CInternetMenu::RoomPick::Join:
        if (net::INetSession* session = Session(); session && World().State == 0 &&
                                                   session->JoinLobby(address, port, 0, password) == 0 &&
                                                   World().State == 1)
            ShowJoinedLobby();
        break;
    case CInternetMenu::RoomPick::Refresh:
        RefreshBoard();
        break;
    case CInternetMenu::RoomPick::LoggedOut:
        if (InternetMenu().Login(true)) RefreshBoard();
        else LeaveBoard();
        break;
    case CInternetMenu::RoomPick::Nothing:
        break;
    }
    --busy_;
    Input().Consumed = true;
    SuppressHeldClick();
}

void scTitle::LeaveBoard() {
    Sounds().Play(SE::CANCEL);
    Root->HideTag(TITLE::TAG_BOARD);
    TitleState = TITLE::STATE_MENU;
    Input().Consumed = true;
    SuppressHeldClick();
}
