/*
 * The game table scene and a few of its display objects. The constructor loads image set 2, picks
 * a background and registers this scene as the target of the turn engine's table step; the
 * destructor undoes each registration only while it still points here. Initialize builds the
 * display tree, then Reseat places the three opponent panels. Each frame, Move follows the card
 * under the mouse or keyboard cursor and handles the window and seat messages that stand at the
 * front of the view queue. TableStep, run by the turn engine, follows the battle, steps the shared
 * motion, and takes the table's messages out of the view queues. UInput draws the drag rectangle,
 * and OBackGround draws the background.
 */
#include "screen/scGame.h"

#include <algorithm>
#include <functional>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/GradText.h"
#include "display/StdBox.h"
#include "display/Indicators.h"
#include "display/Particles.h"
#include "platform/InputDevice.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"
#include "rules/TurnActions.h"
#include "rules/World.h"
#include "screen/BattleLogView.h"
#include "screen/TableInput.h"
#include "screen/scGameCard.h"
#include "screen/scGameHelp.h"
#include "screen/scGameObj.h"
#include "screen/scGamePlayer.h"

namespace {

// Row = local player number 1..4; columns = panels 1..3.
constexpr int kSeatTable[4][3] = {{2, 3, 4}, {3, 4, 1}, {4, 1, 2}, {1, 2, 3}};
// The fourth place lies far below the 600-pixel screen; Reseat and PanelYOf treat any y above 600
// as a hidden panel.
constexpr double kPanelPlaces[4] = {97, 237, 377, 9999999};

// Main-queue commands the scene reacts to.
constexpr int kShowPanels = 105;
// The battle log is opened and closed by these commands from the main queue, or opened by the B
// key (see KeyInput).
constexpr int kOpenBattleLog = 113;
constexpr int kCloseBattleLog = 114;

// The scene whose table step the turn engine runs.
scGame* g_tableScene = nullptr;

// These are the view kinds the table step takes from the view queues; PumpTableMessages posts
// every other kind back to its queue.
bool TableKind(int kind) {
    switch (kind) {
        case EVKIND::VIEW_SUPPLY_TAKEN:
        case EVKIND::VIEW_MARKET_LANDED:
        case EVKIND::VIEW_COINS:
        case EVKIND::VIEW_DRAWN:
        case EVKIND::VIEW_HAND_TO_DISCARD:
        case EVKIND::VIEW_SHOW_TOP:
        case EVKIND::VIEW_NET_NOTICE:
        case EVKIND::VIEW_ACTION_WINDOW:
        case EVKIND::VIEW_WINDOW_OPEN:
        case EVKIND::VIEW_WINDOW_CLOSE:
        case EVKIND::VIEW_SEATED:
            return true;
        default:
            return false;
    }
}

// The battle's local number is used when a battle exists, else the world's own player number;
// anything outside 1..4 becomes 1.
int LocalNumber() {
    const CBattle* b = World().Battle.get();
    const int n = b ? b->LocalPlayerNumber : World().OwnPlayerNumber();
    return (n >= 1 && n <= 4) ? n : 1;
}

}  // namespace

// Panels run clockwise from the local seat. For example, local 2 with panel 0 gives
// kSeatTable[1][0] = 3.
int SeatOpponent(int localNumber, int panel) {
    if (localNumber < 1 || localNumber > 4) localNumber = 1;
    VM_ASSERT(panel>=0&&panel<3);
    return kSeatTable[localNumber - 1][panel];
}

// Existing opponents take places by their column in the local row, and missing ones take the
// places after the first playerCount - 1 in turn. For example, with local 2, players 1..3 and so
// count 3: panel 0 (seat 3) gets index 0 (y 97), panel 1 (seat 4, missing) gets next = 2 (y 377),
// and panel 2 (seat 1) gets 2 - 1 = 1 (y 237).
void PanelPlaces(int localNumber, int playerCount, const bool exists[5], double outY[3]) {
    if (localNumber < 1 || localNumber > 4) localNumber = 1;
    int next = std::max(playerCount - 1, 0);
    for (int i = 0; i < 3; ++i) {
        const int opponent = SeatOpponent(localNumber, i);
        int index;
        if (exists[opponent]) {
            const int w = i;   // its column in the local player's row
            if (playerCount <= 2) index = 0;
            else if (playerCount == 3) index = w - ((w > 0 && localNumber > 1) ? 1 : 0);
            else index = w;
        } else {
            index = next++;
        }
        // With playerCount 4 and a missing seat, next can pass 3; the clamp keeps the index at 3,
        // the off-screen place.
        outY[i] = kPanelPlaces[std::clamp(index, 0, 3)];
    }
}

// ===========================================================================
// scGame

scGame::scGame() : Motion(std::make_shared<table::CTableMotion>()), Table(std::make_unique<CTableInput>()) {
    // Image set 2 stays loaded until the destructor releases it.
    CImage& im = Images();
    im.LoadImageSet(2);
    BackIndex = plat::EffectRandom().Uniform(2);
    im.LoadBackground(BackIndex, 2);
    // The token labels are kept in the shared image store and built only when it is still empty.
    if (im.TokenLabel.empty())
        for (int k = 0; k < TOKEN::MAX; ++k)
            im.TokenLabel.push_back(std::make_shared<CGradText>(12, CCardEffect::CounterName(k), im.FontMessage, 1, 0, 0));
    // The global pointer lets the capture-free table step lambda reach this scene.
    g_tableScene = this;
    SetShownTable(Table.get());
    SetLocalSeat(Table.get());
    SetTableStep([] {
        if (g_tableScene) g_tableScene->TableStep();
    });
    UHint::SetSource([](std::string* text) { return CActionLogDrawer::TakeHint(text); });
}

scGame::~scGame() {
    // Clearing happens only while this scene is still the one registered, so a scene registered
    // later keeps its step.
    if (g_tableScene == this) {
        g_tableScene = nullptr;
        SetTableStep(nullptr);
    }
    if (detailImage_ >= 0) US::HideCardDetail();
    if (LocalSeat() == Table.get()) SetLocalSeat(nullptr);
    if (&TableInput() == Table.get()) SetShownTable(nullptr);
    // The input object of the game lives on the overlay root at 4900; a
    // missing one only leaves a line in the log.
    if (Scenes().Overlay) Scenes().Overlay->RemoveChild(GAMEDEPTH::INPUT);
    Images().ReleaseImageSet(2);
}

int scGame::Initialize() {
    StartFrame = 0;
    CDisplayObject& root = *Root;
    root.AddChild(std::make_shared<ODummy>(), GAMEDEPTH::DUMMY);
    root.AddChild(std::make_shared<OBackGround>(BackIndex), GAMEDEPTH::BACKGROUND);
    root.AddChild(std::make_shared<OPrincessField>(), GAMEDEPTH::PRINCESS_FIELD);
    root.AddChild(std::make_shared<OActionWindow>(Motion), GAMEDEPTH::ACTION_WINDOW);
    root.AddChild(std::make_shared<OSupply>(), GAMEDEPTH::SUPPLY);
    root.AddChild(std::make_shared<OSupplyInfo>(), GAMEDEPTH::SUPPLY_INFO);
    root.AddChild(std::make_shared<OCenterHand>(), GAMEDEPTH::CENTER_HAND);
    root.AddChild(std::make_shared<OLeftHand>(), GAMEDEPTH::LEFT_HAND);
    root.AddChild(std::make_shared<ORightHand>(), GAMEDEPTH::RIGHT_HAND);
    // Panel i starts at the fixed table::kPanelY; Reseat moves it right after the tree is built.
    const int local = LocalNumber();
    for (int i = 0; i < 3; ++i)
        root.AddChild(std::make_shared<OPlayerS>(i + 1, SeatOpponent(local, i), 1152, table::kPanelY[i]),
                      GAMEDEPTH::PANEL1 + i);
    root.AddChild(std::make_shared<OUsingCard>(), GAMEDEPTH::USING_CARD);
    root.AddChild(std::make_shared<OPileOpen>(), GAMEDEPTH::PILE_OPEN);
    auto graphs = std::make_shared<OCardGraphs>();
    std::weak_ptr<table::CTableMotion> motion = Motion;
    // The lambda holds the motion weakly, so it returns 0 once the scene's motion is gone. It also
    // returns 0 for the local player, for numbers outside 1..4 and for hidden panels.
    graphs->PanelYOf = [motion](int player) -> double {
        const auto m = motion.lock();
        if (!m || player < 1 || player > 4 || player == LocalNumber()) return 0;
        const double y = m->PanelY[player];
        return y > 600 ? 0 : y;
    };
    root.AddChild(graphs, GAMEDEPTH::CARD_GRAPHS);
    root.AddChild(std::make_shared<OChatWindow>(), GAMEDEPTH::CHAT);
    root.AddChild(std::make_shared<OParticle>(), GAMEDEPTH::PARTICLE);
    root.AddChild(std::make_shared<OTutorial>(), GAMEDEPTH::TUTORIAL);
    if (CDisplayObject* overlay = Scenes().Overlay.get()) {
        overlay->AddChild(std::make_shared<UInput>(), GAMEDEPTH::INPUT);
        overlay->AddChild(std::make_shared<UHint>(), GAMEDEPTH::HINT);
        overlay->AddChild(std::make_shared<UBattleLog>(), GAMEDEPTH::BATTLE_LOG);
    }
    Reseat();
    root.ShowTag(1000);
    return 0;
}

// Reseat runs at Initialize and on each VIEW_SEATED message. It writes each opponent's y into
// Motion->PanelY and sends it to panel i as message 7.
void scGame::Reseat() {
    const CWorld& world = World();
    const int local = LocalNumber();
    bool exists[5] = {};
    int count = 0;
    for (const auto& p : world.Players)
        if (p && p->PlayerNumber >= 1 && p->PlayerNumber <= 4) {
            exists[p->PlayerNumber] = true;
            ++count;
        }
    double y[3];
    PanelPlaces(local, count, exists, y);
    for (int i = 0; i < 3; ++i) {
        const int opponent = SeatOpponent(local, i);
        Motion->PanelY[opponent] = y[i];
        if (CDisplayObject* panel = Root->FindChild(GAMEDEPTH::PANEL1 + i))
            panel->Message(7, static_cast<int>(std::min(y[i], 9999999.0)), 0);
        // Only visible panels of existing opponents become action log origins. The local player's
        // origin is the hand row at x 512.
        if (exists[opponent] && y[i] < 600) ActionLog().SetPlayerOrigin(opponent, static_cast<int>(table::kPanelX), static_cast<int>(y[i]));
    }
    ActionLog().SetPlayerOrigin(local, 512, static_cast<int>(table::kHandY));
}

namespace {

// The picture of the card under the keyboard cursor, -1 when none.
int CursorCardImage() {
    const CBattle* b = World().Battle.get();
    const CTableInput& t = TableInput();
    const CGamePlayer* p = b ? b->LocalPlayer : nullptr;
    if (!b || !p || t.Cursor < 0) return -1;
    const std::size_t i = static_cast<std::size_t>(t.Cursor);
    if (t.SelectArea == CTableInput::AREA_HAND) return i < p->Hand.size() ? p->Hand[i]->Image() : -1;
    if (t.SelectArea == CTableInput::AREA_DEPENDENCY) return i < p->Dependency.size() ? p->Dependency[i]->Image() : -1;
    // Supply slots from SLOT::PRINCESS_FIRST on have no top card picture here.
    if (t.SelectArea == CTableInput::AREA_SUPPLY && t.Cursor < SLOT::PRINCESS_FIRST) {
        const CCard* top = b->Supply[i].Top();
        return top ? top->Image() : -1;
    }
    return -1;
}

// The name of the card kind drawn with this picture, empty when none.
std::string CardNameOfImage(int image) {
    // The search is linear over the card data, and the first kind drawn with the picture wins.
    for (const auto& [id, data] : World().CardData)
        if (data && data->Image == image) return data->Name;
    return {};
}

}  // namespace

void scGame::FollowCardDetail(const DetailCardInfo& over) {
    const CInputState& in = Input();
    // The small pictures of the play area, the panels and the viewers are
    // named when pointed at (the table's own piles name themselves).
    if (over.Kind == DETAIL::VIEW_ONLY && over.Image > 0 && in.SecondaryHold == 0) {
        const std::string name = CardNameOfImage(over.Image);
        if (!name.empty()) UHint::Set(name + "（右ボタンを押し続けると拡大）");
    }
    // The secondary button shows the card under the mouse, the D key the one
    // under the keyboard cursor.
    int image = -1;
    // The secondary button takes precedence over D. A picture is shown only when something lies
    // under the mouse.
    if (in.SecondaryHold > 0 && (over.Kind != DETAIL::NONE || over.Presence != 0)) image = over.Image;
    else if (in.KeyHold[plat::key::D] > 0) image = CursorCardImage();
    if (image >= 0) {
        // detailImage_ changes only when ShowCardDetail returns 0, so a failed show is tried again
        // on the next frame.
        if (image != detailImage_ && US::ShowCardDetail(image) == 0) detailImage_ = image;
    } else if (detailImage_ >= 0 && in.SecondaryHold == 0 && in.KeyHold[plat::key::D] == 0) {
        US::HideCardDetail();
        detailImage_ = -1;
    }
}

int scGame::Move() {
    ++StartFrame;
    // What the mouse is over, for the table's mouse handling this frame. The
    // views add their detail-only cards (play area, pile viewers, panels)
    // while they move, after this: those of the last frame stand for them.
    const DetailCardInfo last = TableInput().DetailCard;
    table::FillDetailCard();
    const DetailCardInfo& now = TableInput().DetailCard;
    // A VIEW_ONLY card from the last frame stands in while this frame's views have not yet
    // reported theirs, which keeps the hint and the detail from flickering.
    FollowCardDetail(now.Kind == DETAIL::NONE && last.Kind == DETAIL::VIEW_ONLY ? last : now);
    // The tags appear in stages at frames 20, 30 and 50 after the scene starts. The kShowPanels
    // command shows tag 1000 at any time.
    if (StartFrame == 20) Root->ShowTag(1);
    else if (StartFrame == 30) Root->ShowTag(2);
    else if (StartFrame == 50) Root->ShowTag(3);
    CMessageQueues& q = Queues();
    if (q.Take(kMainQueue, kShowPanels, nullptr)) Root->ShowTag(1000);
    // The scene's own view messages, when one stands at the front outside the
    // turn engine's frame.
    const EvPack* f = q.Front(kViewQueue);
    // Only these three kinds are handled here, and only when one is at the front, so the queue's
    // order is not disturbed.
    if (f && (f->Kind == EVKIND::VIEW_WINDOW_OPEN || f->Kind == EVKIND::VIEW_WINDOW_CLOSE || f->Kind == EVKIND::VIEW_SEATED)) {
        EvPack ev = *f;
        q.Take(kViewQueue, ev.Kind, nullptr);
        DispatchViewMessage(ev);
    }
    return 0;
}

int scGame::KeyInput() {
    CInputState& in = Input();
    CConfig& cfg = Cfg();
    // The two display toggles are settings: written at once.
    if (in.Pressed(plat::key::S)) {
        // Each toggle flips between 0 and 1 and saves the settings at once.
        cfg.CoinShowMode = cfg.CoinShowMode ? 0 : 1;
        cfg.SaveConfig();
    }
    if (in.Pressed(plat::key::M)) {
        cfg.Show_MiniCardHint = cfg.Show_MiniCardHint ? 0 : 1;
        cfg.SaveConfig();
    }
    CMessageQueues& q = Queues();
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (in.Pressed(plat::key::B) || q.Take(kMainQueue, kOpenBattleLog, nullptr)) {
        // Message 2 opens the log view and message 0 closes it. Nothing happens when the overlay
        // has no log view.
        if (overlay && overlay->FindChild(GAMEDEPTH::BATTLE_LOG)) overlay->Child(GAMEDEPTH::BATTLE_LOG).Message(2, 0, 0);
    }
    if (q.Take(kMainQueue, kCloseBattleLog, nullptr)) {
        if (overlay && overlay->FindChild(GAMEDEPTH::BATTLE_LOG)) overlay->Child(GAMEDEPTH::BATTLE_LOG).Message(0, 0, 0);
    }
    return 0;
}

// The return value is 0 when a view took the message and -1 when the target view is missing or the
// kind is not handled.
int scGame::DispatchViewMessage(const EvPack& ev) {
    switch (ev.Kind) {
        case EVKIND::VIEW_SUPPLY_TAKEN:
        case EVKIND::VIEW_MARKET_LANDED:
        case EVKIND::VIEW_DRAWN:
        case EVKIND::VIEW_HAND_TO_DISCARD:
        case EVKIND::VIEW_SHOW_TOP:
        case EVKIND::VIEW_NET_NOTICE:
            if (auto* g = dynamic_cast<OCardGraphs*>(Root->FindChild(GAMEDEPTH::CARD_GRAPHS))) return g->TakeViewMessage(ev);
            return -1;
        // The message goes to the panel only when an opponent's panel shows seat Value[0].
        // Otherwise it goes, like VIEW_COINS, to the left hand view.
        case EVKIND::VIEW_ACTION_WINDOW:
            // an opponent's revealed cards go to that opponent's panel
            for (int i = 0; i < 3; ++i)
                if (auto* panel = dynamic_cast<OPlayerS*>(Root->FindChild(GAMEDEPTH::PANEL1 + i));
                    panel && panel->SeatNo == ev.Value[0] && ev.Value[0] != LocalNumber()) {
                    panel->TakeRevealed(ev);
                    return 0;
                }
            [[fallthrough]];
        case EVKIND::VIEW_COINS:
            if (auto* l = dynamic_cast<OLeftHand*>(Root->FindChild(GAMEDEPTH::LEFT_HAND))) {
                l->TakeViewMessage(ev);
                return 0;
            }
            return -1;
        case EVKIND::VIEW_WINDOW_OPEN:
        case EVKIND::VIEW_WINDOW_CLOSE:
            if (CDisplayObject* w = Root->FindChild(GAMEDEPTH::ACTION_WINDOW)) {
                // A close message sends 1 to the action window and an open message sends 0.
                w->Message(ev.Kind == EVKIND::VIEW_WINDOW_CLOSE ? 1 : 0, 0, 0);
                return 0;
            }
            return -1;
        case EVKIND::VIEW_SEATED:
            Reseat();
            return 0;
        default:
            return -1;
    }
}

// The size is read before the loop, so each message present at the start is looked at once, even
// though the kept ones are posted back onto the same queue.
void PumpTableMessages(std::deque<EvPack>& delayed, const std::function<void(const EvPack&)>& take) {
    CMessageQueues& q = Queues();
    // The table's messages leave the view queue; the others keep their order.
    const std::size_t n = q.Queue(kViewQueue).size();
    for (std::size_t i = 0; i < n && q.Front(kViewQueue); ++i) {
        const EvPack ev = *q.Front(kViewQueue);
        q.Take(kViewQueue, ev.Kind, nullptr);
        if (TableKind(ev.Kind)) take(ev);
        else q.PostRecord(kViewQueue, ev);
    }
    const std::size_t d = q.Queue(kViewDelayed).size();
    for (std::size_t i = 0; i < d && q.Front(kViewDelayed); ++i) {
        const EvPack ev = *q.Front(kViewDelayed);
        q.Take(kViewDelayed, ev.Kind, nullptr);
        if (TableKind(ev.Kind)) delayed.push_back(ev);
        else q.PostRecord(kViewDelayed, ev);
    }
    // Delayed messages come out one after another, each after its delay at the front.
    if (!delayed.empty()) {
        EvPack& front = delayed.front();
        if (front.Lifetime <= 1) {
            const EvPack ev = front;
            delayed.pop_front();
            take(ev);
        } else {
            --front.Lifetime;
        }
    }
}

// The order is follow the battle, step the motion, then dispatch, so the views receive messages
// after the table state has moved.
void scGame::TableStep() {
    if (const CBattle* b = World().Battle.get()) Table->Follow(*b);
    Motion->Step();
    PumpTableMessages(delayed_, [this](const EvPack& ev) { DispatchViewMessage(ev); });
}

// ===========================================================================
// UInput

int UInput::Draw() {
    const AreaSelectState& area = TableInput().AreaSelect;
    if (!World().Battle || !area.Active) return 0;
    const CInputState& in = Input();
    // The corners are sorted, so a drag in any direction gives a proper box from the drag start to
    // the mouse.
    const int x1 = static_cast<int>(std::min<double>(area.StartX, in.MouseX));
    const int x2 = static_cast<int>(std::max<double>(area.StartX, in.MouseX));
    const int y1 = static_cast<int>(std::min<double>(area.StartY, in.MouseY));
    const int y2 = static_cast<int>(std::max<double>(area.StartY, in.MouseY));
    const plat::Color c = plat::GetColor(142, 199, 246);
    // The box is a half-transparent fill, then an additive outline. The blend mode is reset
    // afterwards so later draws are unaffected.
    plat::SetDrawBlendMode(plat::kBlendAlpha, 128);
    plat::DrawBox(x1, y1, x2, y2, c, true);
    plat::SetDrawBlendMode(plat::kBlendAdd, 128);
    plat::DrawBox(x1, y1, x2, y2, c, false);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

// ===========================================================================
// OBackGround

OBackGround::OBackGround(int backIndex) : BackIndex(backIndex) {}

OBackGround::~OBackGround() {
    if (cache_) plat::DeleteGraph(cache_);
}

int OBackGround::Move() {
    // Frame stops at 1000, well after the ornaments become fully opaque at frame 100.
    if (Frame < 1000) ++Frame;
    return 0;
}

namespace {
// The ornaments stay hidden up to frame 50, then fade in: frame 51 gives 10, and frame 100 gives
// 5*100-245 = 255.
int OrnamentAlpha(int frame) { return frame > 50 ? std::min(5 * frame - 245, 255) : 0; }
}  // namespace

void OBackGround::DrawLayers() const {
    const CImage& im = Images();
    if (BackIndex >= 0 && BackIndex < IMGMAX::BACKGROUND) plat::DrawGraph(0, 0, im.Background[BackIndex], false);
    const int a = OrnamentAlpha(Frame);
    if (a > 0) {
        table::DrawAt(im.Battle[0], 256, 415, 1.0, 0.0, a);
        table::DrawAt(im.Battle[1], 767, 529, 1.0, 0.0, a);
        table::DrawAt(im.Battle[2], 927, 224, 1.0, 0.0, a);
    }
}

// While the ornaments fade, every layer is drawn each frame. Once they are opaque, the picture no
// longer changes and is drawn from a 1024 x 600 off-screen cache.
int OBackGround::Draw() {
    if (OrnamentAlpha(Frame) < 255) {
        DrawLayers();
        return 0;
    }
    // The cache is rebuilt only when BackIndex differs from the one it was made for. If the screen
    // cannot be made, every layer is drawn each frame instead.
    if (cachedIndex_ != BackIndex) {
        if (!cache_) cache_ = plat::MakeScreen(1024, 600, false);
        if (!cache_) {
            DrawLayers();
            return 0;
        }
        // The same draws on a cleared opaque off-screen like the scene's give
        // the same pixels.
        const int target = plat::GetDrawScreen();
        plat::SetDrawScreen(cache_);
        plat::ClearDrawScreen();
        DrawLayers();
        plat::SetDrawScreen(target);
        cachedIndex_ = BackIndex;
    }
    plat::DrawGraph(0, 0, cache_, false);
    return 0;
}
