/*
 * Shows the room list and turns its input into title requests. Rebuild turns each room of the save
 * data's room list into a row text, a gradient string and its seat, lock and game marks. Move
 * raises an opening counter to 20 and, unless the title reports the board busy, updates the three
 * buttons and then the list. MoveList scrolls, picks the highlighted row with the mouse or with
 * Up/Down, and on a click or decide posts JOIN_ROW with that row to the main queue. After Hide the
 * counter falls each frame until the object goes inactive, and Draw fades and slides everything by
 * that counter.
 */
#include "title/LobbyBoard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "app/Sound2.h"
#include "display/GradText.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "title/scTitle.h"

namespace {

// Frames of the opening: open_ climbs to this, and Draw's fade t is open_ / 20.
constexpr int kOpenFrames = 20;
// The mouse this far above the list's top or below its bottom scrolls it.
constexpr int kScrollTop = 136, kScrollBottom = 471;
// With MouseY at 100, which is 36 pixels above kScrollTop, the list scrolls 7.2 pixels toward its
// start that frame.
constexpr double kScrollSpeed = 0.2;     // pixels per frame per pixel of distance
// The row texts are created at this x and placed at it again every frame.
constexpr int kTextX = 272;              // left end of the row texts

// Reads a number field of a room. A missing key, text with anything after the digits, or a value
// beyond eight digits either way gives 0, so "12a" and "123456789" both read as 0.
int IntOf(const std::map<std::string, std::string>& room, const char* key) {
    const auto it = room.find(key);
    if (it == room.end()) return 0;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    return end && *end == '\0' && v >= -99999999 && v <= 99999999 ? static_cast<int>(v) : 0;
}

// A missing key gives the empty text.
std::string TextOf(const std::map<std::string, std::string>& room, const char* key) {
    const auto it = room.find(key);
    return it == room.end() ? std::string() : it->second;
}

// Up/Down with the menus' repeat: held exactly one frame, or more than 20.
bool Repeats(int hold) { return hold == 1 || hold > 20; }

}  // namespace

// Each button uses one lobby picture for its normal state and the next one for both other states,
// and carries its BOARDMSG kind.
OLobbyBoard::OLobbyBoard(scTitle* owner)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_BOARD), owner_(owner) {
    const CImage& img = Images();
    back_ = UtilObjectButton(img.Lobby[37], img.Lobby[38], img.Lobby[38], BOARDMSG::BACK);
    refresh_ = UtilObjectButton(img.Lobby[33], img.Lobby[34], img.Lobby[34], BOARDMSG::REFRESH);
    address_ = UtilObjectButton(img.Lobby[35], img.Lobby[36], img.Lobby[36], BOARDMSG::BY_ADDRESS);
    for (UtilObjectButton* b : {&back_, &refresh_, &address_}) b->PressShift = 1;
    back_.SoundPress = SE::CANCEL;
}

OLobbyBoard::~OLobbyBoard() = default;

// For room_id 3, name "abc" and play_flag 1 the row reads "03. abc[ゲーム中]"; a room without room_id
// shows "00.".
std::string OLobbyBoard::RowText(const std::map<std::string, std::string>& room) {
    return FormatText256("%02d. %s%s", IntOf(room, "room_id"), TextOf(room, "name").c_str(),
                         IntOf(room, "play_flag") != 0 ? "[ゲーム中]" : "");
}

// rows_ and shown_ are rebuilt side by side, so index r of both is the same room. The highlight
// and scroll are reset because the old row may no longer exist.
void OLobbyBoard::Rebuild() {
    rows_.clear();
    shown_.clear();
    const int font = Images().TitleFont18;
    for (const auto& room : Save().Rooms.Rooms) {
        rows_.push_back(RowText(room));
        Row r;
        r.text = std::make_unique<CGradString>(0, rows_.back(), font, kTextX, 0);
        r.playing = IntOf(room, "play_flag") != 0;
        r.locked = IntOf(room, "private_flag") != 0;
        r.seats = FormatText256("%d/%d", IntOf(room, "count"), IntOf(room, "players"));
        shown_.push_back(std::move(r));
    }
    row_ = -1;
    scroll_ = 0;
}

// open_ is left as it is, so showing the list again while it is still fading out resumes the
// fade-in from where the counter stands.
int OLobbyBoard::Show() {
    closing_ = false;
    Frame = 0;
    Rebuild();
    for (UtilObjectButton* b : {&back_, &refresh_, &address_}) b->PressCount = b->HoverLevel = 0;
    return 0;
}

// The object stays active while Move counts the counter down to 0, which then clears Active.
int OLobbyBoard::Hide() {
    closing_ = true;
    row_ = -1;
    return open_ > 0 ? 1 : 0;   // stays while the counter falls
}

// Other commands are ignored.
int OLobbyBoard::Message(int command, int, int) {
    if (command == 1) Rebuild();
    return 0;
}

// Without an owner the board is never busy.
bool OLobbyBoard::Busy() const { return owner_ && owner_->BoardBusy != 0; }

// Only rows whose centre lies inside the list area can be hit, so a half-hidden row at the edge is
// skipped. Unscrolled, row 0's centre is 148, so y from 134 to 162 picks row 0.
int OLobbyBoard::RowAt(int y) const {
    const int count = static_cast<int>(rows_.size());
    for (int r = 0; r < count; ++r) {
        const double centre = RowCentre(r, scroll_);
        if (centre < kListTop || centre > kListBottom) continue;
        if (std::fabs(y - centre) < kRowPitch / 2.0) return r;
    }
    return -1;
}

// While closing, only the counter moves, and input is neither read nor consumed.
int OLobbyBoard::Move() {
    if (closing_) {
        if (--open_ <= 0) {
            open_ = 0;
            closing_ = false;
            Active = false;
        }
        return 0;
    }
    // The counter rises even while the board is busy, so the plate keeps opening behind a running
    // request.
    ++Frame;
    open_ = std::min(open_ + 1, kOpenFrames);
    if (Busy()) return 0;
    MoveButtons();
    MoveList();
    return 0;
}

// A button takes the mouse only when no earlier object has consumed the input this frame. Back and
// refresh have 36-pixel square areas and the address button a 164 by 34 area, all centred on
// kButtonY.
void OLobbyBoard::MoveButtons() {
    const CInputState& in = Input();
    const bool free = !in.Consumed;
    auto within = [&in](int cx, int halfW, int halfH) {
        return in.MouseX > cx - halfW && in.MouseX < cx + halfW && in.MouseY > kButtonY - halfH &&
               in.MouseY < kButtonY + halfH;
    };
    back_.Update(free && within(kBackX, 18, 18));
    refresh_.Update(free && within(kRefreshX, 18, 18));
    address_.Update(free && within(kAddressX, 82, 17));
}

void OLobbyBoard::MoveList() {
    CInputState& in = Input();
    const int count = static_cast<int>(rows_.size());
    const bool overButton = back_.Hovered || refresh_.Hovered || address_.Hovered;
    const bool inColumn = in.MouseX > kListLeft && in.MouseX < kListRight;

    // Scrolling: the wheel, and the mouse near the list's top or bottom edge.
    scroll_ += in.Wheel * kRowPitch;
    // Edge scrolling is skipped while a button is hovered, so pointing at the buttons on the
    // bottom line does not move the list.
    if (inColumn && !overButton) {
        if (in.MouseY < kScrollTop) scroll_ += (kScrollTop - in.MouseY) * kScrollSpeed;
        if (in.MouseY > kScrollBottom) scroll_ -= (in.MouseY - kScrollBottom) * kScrollSpeed;
    }
    // The lowest scroll puts the last row at the list's bottom. With 20 rows it is 338 - 600 =
    // -262; when all rows fit it stays 0.
    const double lowest = std::min(0.0, static_cast<double>(kListBottom - kListTop - kRowPitch * count));
    scroll_ = std::clamp(scroll_, lowest, 0.0);

    // The highlighted row: under the mouse while the mouse is used, else
    // walked with Up and Down.
    int row = row_;
    // While the mouse is in use, a pointer outside the list clears the highlight.
    if (in.MouseUsedLast) {
        const bool inList = inColumn && in.MouseY > kListTop && in.MouseY < kListBottom;
        row = inList ? RowAt(in.MouseY) : -1;
    } else if (count > 0 && !in.Consumed) {
        // Up from no row or from the first row wraps to the last row, and Down from no row or from
        // the last row goes to the first.
        if (Repeats(in.KeyHold[plat::key::Up])) row = row <= 0 ? count - 1 : row - 1;
        else if (Repeats(in.KeyHold[plat::key::Down])) row = row < 0 || row >= count - 1 ? 0 : row + 1;
        if (row != row_ && row >= 0) {
            // The walked row comes into view.
            const double centre = RowCentre(row, scroll_);
            // The walked row is scrolled just far enough for its centre to lie at least half a
            // pitch inside the top or bottom edge.
            if (centre < kListTop + kRowPitch / 2.0) scroll_ += kListTop + kRowPitch / 2.0 - centre;
            if (centre > kListBottom - kRowPitch / 2.0) scroll_ -= centre - (kListBottom - kRowPitch / 2.0);
            scroll_ = std::clamp(scroll_, lowest, 0.0);
        }
    }
    // Drops a highlight left over from a list that has shrunk.
    if (row >= count) row = -1;
    if (row != row_) {
        row_ = row;
        // The select sound plays only when the highlight moves onto a row, not when it moves onto
        // nothing.
        if (row >= 0) Sounds().Play(SE::SELECTA);
    }

    if (in.Consumed) return;
    const bool click = in.PrimaryClick && inColumn && in.MouseY > kListTop && in.MouseY < kListBottom;
    // A decide press is ignored on a frame with a primary click, and the click alone decides.
    const bool decide = !in.PrimaryClick && in.DecidePressed();
    if ((click || decide) && row_ >= 0) {
        // JOIN_ROW is posted only if none is queued yet, so repeated presses before the title
        // handles it leave a single request.
        if (!Queues().Contains(BOARDMSG::JOIN_ROW)) Queues().Post(BOARDMSG::JOIN_ROW, row_, 0, 0);
        Sounds().Play(SE::DECIDE);
        in.Consumed = true;
    } else if (click) {
        in.Consumed = true;
    }
}

// At open_ 10, t is 0.5 and alpha 127. The plate then sits 6 pixels low (0.25 × 24), and the
// dimming box gets three fifths of alpha, 76.
int OLobbyBoard::Draw() {
    if (open_ <= 0) return 0;
    const CImage& img = Images();
    const double t = open_ / static_cast<double>(kOpenFrames);
    const int alpha = static_cast<int>(255 * t);
    const double slide = (1.0 - t) * (1.0 - t) * 24.0;   // the plate settles from a little below

    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha * 3 / 5);
    plat::DrawBox(0, 0, 1024, 600, plat::GetColor(0, 0, 0), true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    plat::DrawRotaGraph(512, static_cast<int>(318 + slide), 1.0, 0.0, img.Title[15], true);
    plat::DrawRotaGraph(512, static_cast<int>(302 + slide), 1.0, 0.0, img.Lobby[32], true);

    // The rows, clipped to the list area.
    plat::SetDrawArea(kListLeft, kListTop, kListRight, kListBottom);
    const int count = static_cast<int>(shown_.size());
    for (int r = 0; r < count; ++r) {
        const double centre = RowCentre(r, scroll_) + slide;
        // Rows more than a pitch outside the area are skipped, and the draw area clips the rest.
        if (centre < kListTop - kRowPitch || centre > kListBottom + kRowPitch) continue;
        const Row& row = shown_[static_cast<std::size_t>(r)];
        if (r == row_) {
            plat::SetDrawBlendMode(plat::kBlendAdd, alpha * 3 / 4);
            plat::DrawRotaGraph(512, static_cast<int>(centre), 1.0, 0.0, img.Title[16], true);
            plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        }
        // Right of the name: the seats taken, the lock of a password room,
        // the mark of a room in a game.
        DrawTextAligned(kListRight - 112, static_cast<int>(centre) - 9, plat::GetColor(255, 255, 255),
                        plat::GetColor(85, 152, 207), img.TitleFont16, 1, "%s", row.seats.c_str());
        if (row.locked) plat::DrawRotaGraph(kListRight - 96, static_cast<int>(centre), 0.7, 0.0, img.Lobby[16], true);
        if (row.playing) plat::DrawRotaGraph(kListRight - 42, static_cast<int>(centre), 0.45, 0.0, img.Title[28], true);
        // Each text is placed every frame because its centre moves with the scroll and the slide.
        row.text->Place(kTextX, centre - row.text->Height / 2.0);
        // The highlighted row, a room in a game and every other row each get their own gradient.
        if (r == row_)
            row.text->DrawGradient(grad::kWhite, grad::kWhite, plat::GetColor(85, 152, 207), grad::kNone, alpha);
        else if (row.playing)
            row.text->DrawGradient(plat::GetColor(170, 170, 170), plat::GetColor(140, 140, 140), grad::kNone, grad::kNone, alpha);
        else
            row.text->DrawGradient(plat::GetColor(230, 230, 240), plat::GetColor(190, 205, 235), plat::GetColor(32, 48, 96),
                                   grad::kNone, alpha);
    }
    plat::ResetDrawArea();
    // The empty-list message shows only when the save data's room list has no rooms.
    if (count == 0)
        DrawTextAligned(512, static_cast<int>(290 + slide), plat::GetColor(255, 255, 255), plat::GetColor(85, 152, 207),
                        img.TitleFont16, 2, "部屋がありません。更新ボタンで一覧を取り直します。");

    back_.DrawButton(kBackX, static_cast<int>(kButtonY + slide), t, false);
    refresh_.DrawButton(kRefreshX, static_cast<int>(kButtonY + slide), t, false);
    address_.DrawButton(kAddressX, static_cast<int>(kButtonY + slide), t, false);
    // The blend is reset so that later drawing is not faded.
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}
