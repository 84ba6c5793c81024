/*
 * Runs the versus lobby screen of the title scene. It shows the seated players, the unseated peers
 * of a net session and computer filler rows, the ten-card supply with its set name, and the host's
 * controls. Move copies the world's market into market_ while the world is in state 1 and
 * refreshes the set name. It then routes input to one branch: the supply set list (listState_ 1),
 * the card picker (pickerSlot_ >= 0), or the slots and buttons. Choices are posted as LOBBYMSG
 * messages to the queues instead of being written into the world. Draw paints the backdrop, the
 * players, the supply and the buttons, then the list, the picker and the zoomed card on top, using
 * the hover, scroll and zoom fields that Move left.
 */
#include "title/VersusLobby.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/Config.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/GradText.h"
#include "display/Indicators.h"
#include "display/StdBox.h"
#include "net/NetSession.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "rules/World.h"
#include "title/scTitle.h"

namespace {

// The list's horizontal bounds; together with kNameTop and kNameBottom they also form the supply
// name's click area in MoveSlots.
constexpr int kListLeft = 724, kListRight = 1015;
constexpr int kNameTop = 75, kNameBottom = 114;
// One list row in pixels, and also the wheel step: one notch scrolls exactly one row.
constexpr int kListRowPitch = 40;
constexpr int kListTopFirst = 130;       // the first row's centre when the list is not scrolled
constexpr int kPickerRight = 490;
constexpr int kPickerBandBottom = 38;     // the picker's title band
constexpr int kPickerFootTop = 570;       // the picker's foot band
// pickerScroll_ is the grid's offset: a row's top is scroll + 20 + 130 * row, so at the maximum
// the first row starts at 40, just under the 38-pixel title band, and at the minimum it starts at
// -598.
constexpr double kPickerScrollMin = -618.0, kPickerScrollMax = 20.0;
constexpr int kPickerCloseLeft = 392, kPickerCloseRight = 462, kPickerCloseTop = 5, kPickerCloseBottom = 33;
// Frames of the zoom fade-in and of the picker fade-in; the picker fades out at two steps a frame,
// so in 7 frames.
constexpr int kZoomFrames = 14;
// Both the delay between slots and the length of one pop: slot i starts at popFrame_ 7 * i, so
// slot 9 starts at 63 and is full size at 70.
constexpr int kPopFrames = 7;

// Null when there is no network or when it is not a net session, for example in local play.
net::INetSession* Session() { return dynamic_cast<net::INetSession*>(World().Network()); }

// Inclusive on all four edges, unlike SlotAt and PickerCardAt, which exclude their left and right
// edges.
bool InRect(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Updates a button with the mouse tested inclusively against its area.
// 1 when it was clicked.
int UpdateButton(UtilObjectButton& button, bool enabled, int left, int top, int right, int bottom) {
    const CInputState& in = Input();
    // A disabled button is still updated, with false, so it drops its hover state instead of
    // keeping it.
    return button.Update(enabled && InRect(in.MouseX, in.MouseY, left, top, right, bottom));
}

int CardImage(int card) {
    // -1 when the world has no data for the card id.
    const CCardData* data = World().CardDataOf(card);
    return data ? data->Image : -1;
}

int MediumPicture(int card) {
    const int image = CardImage(card);
    // 0 when the card has no image or its index is outside the medium picture table.
    return image >= 0 && image < IMGMAX::CARD ? Images().CardMed[image] : 0;
}

// Text with the lobby's look: white with a coloured outline over a faint
// black copy two pixels right and down.
void DrawRowText(int x, int y, plat::Color outline, const std::string& text) {
    const int font = Images().TitleFont18;
    // The shadow copy is drawn at alpha 70 before the full-strength text, so the text lies over
    // it.
    plat::SetDrawBlendMode(plat::kBlendAlpha, 70);
    DrawTextAligned(x + 2, y + 2, plat::GetColor(0, 0, 0), plat::GetColor(0, 0, 0), font, 0, "%s", text.c_str());
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    DrawTextAligned(x, y, plat::GetColor(255, 255, 255), outline, font, 0, "%s", text.c_str());
}

}  // namespace

OVersusLobby::OVersusLobby(scTitle* owner)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_LOBBY), owner_(owner) {
    const CImage& img = Images();
    // Each button takes its normal, hover and pressed images and the message it sends; variant_
    // gets no images because Draw paints it as a check box with text, and only its hover and click
    // are used.
    seat_ = UtilObjectButton(img.Lobby[1], img.Lobby[2], img.Lobby[3], LOBBYMSG::TAKE_SEAT);
    ready_ = UtilObjectButton(img.Lobby[28], img.Lobby[28], img.Lobby[29], LOBBYMSG::READY);
    start_ = UtilObjectButton(img.Lobby[4], img.Lobby[5], img.Lobby[6], LOBBYMSG::START);
    back_ = UtilObjectButton(img.Lobby[7], img.Lobby[8], img.Lobby[9], LOBBYMSG::BACK);
    fewer_ = UtilObjectButton(img.Lobby[10], img.Lobby[11], img.Lobby[12], LOBBYMSG::FEWER);
    more_ = UtilObjectButton(img.Lobby[13], img.Lobby[14], img.Lobby[15], LOBBYMSG::MORE);
    variant_ = UtilObjectButton(0, 0, 0, LOBBYMSG::VARIANT);
    for (UtilObjectButton* b : {&seat_, &ready_, &start_, &back_, &fewer_, &more_}) b->PressShift = 1;
    back_.SoundPress = SE::CANCEL;
    // Sets the placeholder supply name and clears every selection before the first Show.
    Message(0, 0, 0);
}

// Closes the card detail view if the lobby still holds it open.
OVersusLobby::~OVersusLobby() { HideDetail(); }

int OVersusLobby::Show() {
    Frame = 0;
    ResetSelection();
    return 0;
}

int OVersusLobby::Hide() {
    ResetSelection();
    return 0;
}

// Every message does the same thing whatever its arguments: the name goes back to "？？？", and
// nameKnown_ is cleared so that the next UpdateSupplyName rebuilds the text even when the name is
// unchanged.
int OVersusLobby::Message(int, int, int) {
    supplyNameText_ = "？？？";
    supplyName_ = std::make_unique<CGradString>(2, supplyNameText_, Images().TitleFont18, 1002, 80);
    nameKnown_ = false;
    ResetSelection();
    return 0;
}

void OVersusLobby::HideDetail() {
    // detailCard_ is non-zero only after ShowCardDetail succeeded, so the view is hidden only when
    // the lobby opened it.
    if (detailCard_ != 0) US::HideCardDetail();
    detailCard_ = 0;
}

// Closes the list and the picker and clears the hover and the zoom; popFrame_ 0 makes the supply
// cards pop in again. The two scroll values are not reset here because each is set when its
// overlay opens.
void OVersusLobby::ResetSelection() {
    HideDetail();
    listState_ = 0;
    listRow_ = -1;
    pickerSlot_ = -1;
    pickerCounter_ = 0;
    pickerCard_ = 0;
    slot_ = -1;
    zoomCard_ = 0;
    zoomFrames_ = 0;
    popFrame_ = 0;
}

// Closes at most one overlay per call, the list before the picker. Setting 2 rather than 0 marks
// the list as just closed for the next Move.
bool OVersusLobby::CloseOverlays() {
    if (listState_ == 1) {
        listState_ = 2;
        Sounds().Play(SE::WINDOW);
        return true;
    }
    if (pickerSlot_ >= 0) {
        pickerSlot_ = -1;
        Sounds().Play(SE::WINDOW);
        return true;
    }
    return false;
}

// Two rows of five slots, 100 pixels apart across and 125 down, each an 84 x 116 box with its
// edges excluded. For example, (550, 300) lies in slot 5, whose box spans 503..587 and 287..403.
int OVersusLobby::SlotAt(int x, int y) {
    for (int i = 0; i < 10; ++i) {
        const int left = 503 + 100 * (i % 5), top = 162 + 125 * (i / 5);
        if (x > left && x < left + 84 && y > top && y < top + 116) return i;
    }
    return -1;
}

// Cards are laid out by their offset from kFirstPickerCard, so the skipped card leaves an empty
// cell. Example: at scroll 20 the card kFirstPickerCard + 6 sits in column 1, row 1, with left 110
// and top 170. Returns 0 when no card is hit.
int OVersusLobby::PickerCardAt(int x, int y, double scroll) {
    for (int card = kFirstPickerCard; card <= kLastPickerCard; ++card) {
        if (card == kSkippedPickerCard) continue;
        const int d = card - kFirstPickerCard;
        const int left = 20 + 90 * (d % 5);
        const double top = scroll + 20 + 130 * (d / 5);
        if (x > left && x < left + 84 && y >= top && y < top + 116) return card;
    }
    return 0;
}

bool OVersusLobby::IsHost() const {
    const INetwork* net = World().Network();
    // False without a network, and also outside world state 1, so nobody counts as host once a
    // game starts.
    return net && net->IsHost() && World().State == 1;
}

// True once the world leaves state 1 or a start countdown runs; every host control and overlay
// checks it.
bool OVersusLobby::Starting() const { return World().State != 1 || World().StartCountdown > 0; }

void OVersusLobby::UpdateSupplyName() {
    const CWorld& w = World();
    // strnlen stops at the array's size, so a name that fills SupplySetName with no terminator is
    // still read only within the array.
    std::string name(w.SupplySetName, strnlen(w.SupplySetName, sizeof w.SupplySetName));
    // A hand-edited supply counts as set 1 but is not set 1: it is not
    // shown under set 1's name.
    if (w.SupplySetNumber == 1 && !w.SupplyDataBase.empty()) {
        const SupplySet& first = w.SupplyDataBase.front();
        // Compares the ten market cards with set 1's cards; one difference is enough.
        for (int i = 0; i < 10; ++i)
            if (first.Card[i] != w.MarketIds[i]) {
                name = "カスタム";
                break;
            }
    }
    // An empty name leaves the current text as it is, and a name already shown is not rebuilt.
    if (name.empty() || (nameKnown_ && name == supplyNameText_)) return;
    nameKnown_ = true;
    supplyNameText_ = name;
    supplyName_ = std::make_unique<CGradString>(2, name, Images().TitleFont18, 1002, 80);
}

void OVersusLobby::SetGuide(const char* text) {
    // Compares pointers, not characters: the text is rebuilt only when a different pointer
    // arrives, and null removes the guide.
    if (text == guideText_) return;
    guideText_ = text;
    guide_ = text ? std::make_unique<CGradText>(22, text, Images().TitleFont16, 0, 506, 440) : nullptr;
}

int OVersusLobby::Move() {
    ++Frame;
    const CWorld& w = World();

    // The supply as the lobby holds it, while no game starts.
    if (w.State == 1 && !std::equal(std::begin(market_), std::end(market_), std::begin(w.MarketIds))) {
        std::copy(std::begin(w.MarketIds), std::end(w.MarketIds), std::begin(market_));
        popFrame_ = 0;
    }
    ++popFrame_;
    UpdateSupplyName();

    // The list, the picker, or the slots and buttons.
    zoomCard_ = 0;
    // State 2 means the list closed since the last Move. Draw needs 1 and MoveButtons needs 0, so
    // a list in state 2 counts as closed for both; here it becomes 0.
    if (listState_ == 2) listState_ = 0;
    if (listState_ == 1) {
        MoveList();
        // The buttons are still updated while the list is open, but open needs listState_ 0, so
        // they are disabled and lose their hover.
        MoveButtons();
    } else if (pickerSlot_ >= 0) {
        MovePicker();
    } else {
        MoveSlots();
        MoveButtons();
    }
    // The card detail view closes when the right button is released or when the picker is no
    // longer open.
    if (detailCard_ != 0 && (Input().SecondaryHold == 0 || pickerSlot_ < 0)) HideDetail();
    // DrawPicker keeps running while this is above 0, so the picker fades out after it closes.
    pickerCounter_ = pickerSlot_ >= 0 ? std::min(pickerCounter_ + 1, kZoomFrames) : std::max(pickerCounter_ - 2, 0);
    // The zoom fades in only: it drops to 0 at once when no card is held.
    if (zoomCard_ != 0) zoomFrames_ = std::min(zoomFrames_ + 1, kZoomFrames);
    else zoomFrames_ = 0;

    // The guide line.
    const bool host = IsHost();
    // The first matching case wins: a non-host, then a host of a network room with at most one
    // player and at most one peer, then a host pointing at a slot.
    if (!host) SetGuide("ロビーの設定は部屋作成者のみ変えられます...");
    else if (!w.LocalOnly && w.Players.size() <= 1 && Session() && Session()->Connection().Peers().size() <= 1)
        SetGuide("対戦相手を待っています...");
    else if (slot_ >= 0) SetGuide("クリックすると個別にカードを選びます...");
    else SetGuide("サプライ名クリックか、矢印キーで%サプライを選べます...");
    return 0;
}

void OVersusLobby::MoveList() {
    CInputState& in = Input();
    const int count = static_cast<int>(World().SupplyDataBase.size());
    // With no sets or a game starting, the list closes instead of taking input.
    if (count == 0 || Starting()) {
        listState_ = 2;
        return;
    }
    // Scrolling: the wheel, and the mouse near the top or bottom edge.
    listScroll_ += in.Wheel * kListRowPitch;
    // Edge scrolling runs at 0.2 pixel per pixel past the edge: the mouse at y 20 scrolls 10
    // pixels a frame.
    if (in.MouseY < 70) listScroll_ += (70 - in.MouseY) * 0.2;
    if (in.MouseY > 530) listScroll_ -= (in.MouseY - 530) * 0.2;
    // The first row stops at the top, the last at the bottom: a long list
    // always fills the screen.
    const double top = kListTopFirst;
    // The last row's centre may rise to 560 and no further. With 20 sets the lowest value is -200;
    // with 3 sets 560 - 80 = 480 exceeds 130, so the list stays fixed at the top. The min keeps
    // lowest <= top, which clamp needs.
    const double lowest = std::min(top, 560.0 - kListRowPitch * (count - 1));
    listScroll_ = std::clamp(listScroll_, lowest, top);

    int row = -1;
    if (in.MouseX >= kListLeft && in.MouseX <= kListRight) {
        // Rows are centred at listScroll_ + 40 * r, and the added half pitch gives each row ±20
        // pixels. Example: scroll 130 and mouse y 175 give (175 - 130 + 20) / 40 = 1.625, so row
        // 1, centred at 170.
        const int r = static_cast<int>(std::floor((in.MouseY - listScroll_ + kListRowPitch / 2.0) / kListRowPitch));
        if (r >= 0 && r < count) row = r;
    }
    if (row != listRow_) {
        listRow_ = row;
        if (row >= 0) Sounds().Play(SE::SELECTA);
    }
    if (in.PrimaryClick && !in.Consumed) {
        if (listRow_ >= 0) {
            // The set is posted as a 1-based number, row + 1.
            Queues().Post(LOBBYMSG::SUPPLY_SET, listRow_ + 1, 0, 0);
            Sounds().Play(SE::DECIDE);
        } else {
            // A click off the rows also closes the list, only without choosing a set.
            Sounds().Play(SE::WINDOW);
        }
        listState_ = 2;
    } else if (in.SecondaryClick) {
        Sounds().Play(SE::WINDOW);
        listState_ = 2;
    }
    // Marked consumed every frame the list is open, so nothing under it takes the click.
    in.Consumed = true;
}

void OVersusLobby::MovePicker() {
    CInputState& in = Input();
    // Losing the host role or a starting game closes the picker at once.
    if (Starting() || !IsHost()) {
        pickerSlot_ = -1;
        return;
    }
    if (in.MouseY < 70) pickerScroll_ += (70 - in.MouseY) * 0.2;
    if (in.MouseY > 530) pickerScroll_ -= (in.MouseY - 530) * 0.2;
    // Net effect is += Wheel * 60: 60 pixels per notch, in the same direction as the list's wheel.
    pickerScroll_ -= in.Wheel * -60.0;
    pickerScroll_ = std::clamp(pickerScroll_, kPickerScrollMin, kPickerScrollMax);

    const bool onClose = InRect(in.MouseX, in.MouseY, kPickerCloseLeft, kPickerCloseTop, kPickerCloseRight, kPickerCloseBottom);
    pickerCloseHover_ = onClose;
    // The title band covers the grid under it.
    const int card = in.MouseY <= kPickerBandBottom || in.MouseY >= kPickerFootTop ? 0 : PickerCardAt(in.MouseX, in.MouseY, pickerScroll_);
    // The sound plays on entering a new card, not when the mouse leaves to empty space.
    if (card != pickerCard_ && card != 0) Sounds().Play(SE::SELECTA);
    pickerCard_ = card;
    // SecondaryHold is 1 only on the first frame of a hold, so the sound plays once per press.
    if (in.SecondaryHold == 1) Sounds().Play(SE::SELECTA);
    if (in.SecondaryHold > 0 && card != 0) {
        zoomCard_ = card;
        // The picker covers x 0..490, so its zoom is drawn on the right; a slot's zoom is drawn at
        // 230 because the slots lie on the right.
        zoomX_ = 700;
        // The card detail view follows the card under the held button.
        if (detailCard_ != card && US::ShowCardDetail(card) == 0) detailCard_ = card;
    }
    if (in.PrimaryClick && !in.Consumed) {
        if (card != 0) {
            // Posts 1, the slot and the chosen card, then closes the picker.
            Queues().Post(LOBBYMSG::SUPPLY_CARD, 1, pickerSlot_, card);
            Sounds().Play(SE::CARD);
            pickerSlot_ = -1;
        } else if (in.MouseX > kPickerRight || onClose) {
            Sounds().Play(SE::WINDOW);
            pickerSlot_ = -1;
        }
    }
    in.Consumed = true;
}

void OVersusLobby::MoveSlots() {
    CInputState& in = Input();
    const int at = SlotAt(in.MouseX, in.MouseY);
    if (at >= 0) {
        if (at != slot_) Sounds().Play(SE::SELECTA);
        slot_ = at;
    } else if (!in.Consumed) {
        slot_ = -1;
    }
    if (slot_ >= 0 && in.SecondaryHold == 1) Sounds().Play(SE::SELECTA);
    if (slot_ >= 0 && in.SecondaryHold > 0) {
        // The zoom shows the lobby's copy of the supply, not the world's live market.
        zoomCard_ = market_[slot_];
        zoomX_ = 230;
    }
    // Only the first click that nothing else consumed is handled below.
    if (!in.PrimaryClick || in.Consumed) return;
    if (at >= 0) {
        in.Consumed = true;
        if (IsHost() && !Starting()) {
            pickerSlot_ = at;
            pickerCard_ = 0;
            pickerScroll_ = kPickerScrollMax;   // the first row just under the title band
            Sounds().Play(SE::WINDOW);
        } else {
            // Non-hosts and a starting game get a beep instead of the picker.
            Sounds().Play(SE::BEEP);
        }
    } else if (InRect(in.MouseX, in.MouseY, kListLeft, kNameTop, kListRight, kNameBottom)) {
        in.Consumed = true;
        if (IsHost() && !Starting() && !World().SupplyDataBase.empty()) {
            listState_ = 1;
            listRow_ = -1;
            // A set number below 1 is treated as set 1.
            const int current = std::max(World().SupplySetNumber, 1);
            // The current set's row comes near the top (clamped by MoveList).
            listScroll_ = kListTopFirst + 80 - kListRowPitch * (current - 1);
            Sounds().Play(SE::WINDOW);
        } else {
            Sounds().Play(SE::BEEP);
        }
    }
}

void OVersusLobby::MoveButtons() {
    const CWorld& w = World();
    const bool host = IsHost();
    const bool open = !Starting() && listState_ == 0;
    const INetwork* net = w.Network();
    // Without a network the number is 9, outside seats 1..4, so the player counts as unseated.
    const int own = net ? net->OwnPlayerNumber() : 9;
    const bool seated = own >= 1 && own <= 4;

    // The ready button shows what a click would do: "ready" while not
    // ready, "not ready" while ready.
    const CGamePlayer* me = nullptr;
    for (const auto& p : w.Players)
        if (p && p->PlayerNumber == own) me = p.get();
    const CImage& img = Images();
    if (me && me->Ready) {
        ready_.ImageNormal = img.Lobby[24];
        ready_.ImageHover = img.Lobby[25];
        ready_.ImagePressed = img.Lobby[26];
    } else {
        ready_.ImageNormal = img.Lobby[28];
        ready_.ImageHover = img.Lobby[28];
        ready_.ImagePressed = img.Lobby[29];
    }
    EvPack ev;
    // RESET_READY forces the not-ready images for this frame only; the next frame derives them
    // from me->Ready again.
    if (Queues().Take(kMainQueue, LOBBYMSG::RESET_READY, &ev)) {
        ready_.ImageNormal = img.Lobby[28];
        ready_.ImageHover = img.Lobby[28];
        ready_.ImagePressed = img.Lobby[29];
    }

    // The areas match the draw positions in Draw. Seat and ready share one area, and the seated
    // test enables exactly one of the two.
    UpdateButton(start_, open && host, 855, 463, 975, 540);
    UpdateButton(fewer_, open && host, 232, 481, 266, 515);
    UpdateButton(more_, open && host, 319, 481, 353, 515);
    UpdateButton(variant_, open && host, 128, 447, 351, 473);
    // The host's own setting: a player whose machine is lost may come back
    // to the seat later. The start record carries it to the guests.
    if (UpdateButton(rejoin_, open && host && RejoinOffered(), 376, 485, 560, 511))
        Cfg().ALLOW_REJOIN = Cfg().ALLOW_REJOIN ? 0 : 1;
    // Back needs only an open lobby, so guests can leave too.
    UpdateButton(back_, open, 1, 482, 71, 552);
    UpdateButton(seat_, open && !seated, 168, 137, 304, 188);
    UpdateButton(ready_, open && seated, 168, 137, 304, 188);
}

int OVersusLobby::Draw() {
    const CWorld& w = World();
    const CImage& img = Images();
    // 20 alpha steps a frame: the backdrop is fully opaque from frame 13.
    const int fadeIn = std::min(Frame * 20, 255);
    plat::SetDrawBlendMode(plat::kBlendAlpha, fadeIn);
    plat::DrawRotaGraph(512, 300, 1.0, 0.0, img.Lobby[0], true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);

    DrawPlayers();
    DrawSupply();

    // Buttons.
    const INetwork* net = w.Network();
    const int own = net ? net->OwnPlayerNumber() : 9;
    const bool seated = own >= 1 && own <= 4;
    const bool host = IsHost();
    (seated ? ready_ : seat_).DrawButton(237, 163, 1.0, false);
    if (host) start_.DrawButton(919, 501, 1.0, false);
    back_.DrawButton(36, 517, 1.0, false);
    // Guests see the count arrows at 40% alpha; their buttons stay disabled in MoveButtons.
    const double countAlpha = host ? 1.0 : 0.4;
    fewer_.DrawButton(247, 498, countAlpha, false);
    more_.DrawButton(338, 498, countAlpha, false);
    plat::DrawRotaGraph(170, 498, 1.0, 0.0, img.Lobby[23], true);
    DrawTextAligned(292, 488, plat::GetColor(255, 255, 255), plat::GetColor(85, 152, 207), img.TitleFont18, 2,
                    "%d人", w.PlayerCount);
    // The variant rule: a check box and its name, the whole line the button.
    plat::DrawRotaGraph(142, 460, 1.0, 0.0, img.Lobby[w.VariantRule ? 22 : 21], true);
    DrawTextAligned(160, 451, plat::GetColor(255, 255, 255),
                    variant_.Hovered ? plat::GetColor(207, 133, 85) : plat::GetColor(85, 152, 207), img.TitleFont16, 0,
                    "ハンドエリミネーション");

    // Drawn under the same test MoveButtons uses to enable the rejoin button.
    if (host && RejoinOffered()) {
        plat::DrawRotaGraph(390, 498, 1.0, 0.0, img.Lobby[Cfg().ALLOW_REJOIN ? 22 : 21], true);
        DrawTextAligned(408, 489, plat::GetColor(255, 255, 255),
                        rejoin_.Hovered ? plat::GetColor(207, 133, 85) : plat::GetColor(85, 152, 207), img.TitleFont16,
                        0, "途中復帰を許可");
    }
    // The lock of a password room, with the password as its hint.
    if (w.PasswordRoom) {
        plat::DrawRotaGraph(100, 427, 1.0, 0.0, img.Lobby[16], true);
        const CInputState& in = Input();
        if (in.MouseX > 86 && in.MouseX < 115 && in.MouseY > 412 && in.MouseY < 442)
            UHint::Set(FormatText256("PASS: %s", std::string(w.RoomPassword, strnlen(w.RoomPassword, 9)).c_str()));
    }
    // The host of a network room tells its address (the text the lobby put
    // on the clipboard).
    if (host && !w.LocalOnly) {
        net::INetSession* session = Session();
        const int port = session ? session->Connection().Port() : 0;
        DrawRowText(90, 566, plat::GetColor(85, 152, 207), FormatText256("部屋のIPアドレス：%s", AddressLine(port).c_str()));
    }
    if (guide_) guide_->Draw(grad::kWhite, grad::kNone, 255);

    // Overlay order: the list, then the picker, then the zoom, so a held card lies over both.
    if (listState_ == 1) DrawList();
    if (pickerCounter_ > 0) DrawPicker();
    DrawZoom();
    return 0;
}

bool OVersusLobby::RejoinOffered() {
    const CWorld& w = World();
    // Offered only in network rooms that are not matchmaking rooms.
    return !w.LocalOnly && !w.MatchingRoom;
}

std::string OVersusLobby::AddressLine(int port) {
    // The lobby put "address:port" on the clipboard when it opened; it is read
    // once per lobby and kept.
    if (addressPort_ != port || address_.empty()) {
        addressPort_ = port;
        const std::string clip = plat::GetClipboardText();
        const auto colon = clip.rfind(':');
        // The clipboard is taken only when it is shorter than 64 characters, its last colon is not
        // the first character, and the text after that colon equals the port; "host:5000" with
        // port 5000 is kept, and anything else shows "?:" and the port.
        if (colon != std::string::npos && colon > 0 && clip.size() < 64 && clip.substr(colon + 1) == std::to_string(port))
            address_ = clip;
        else
            address_ = "?:" + std::to_string(port);
    }
    return address_;
}

void OVersusLobby::DrawPlayers() const {
    const CWorld& w = World();
    int row = 0;
    // Rows are 30 pixels apart, starting at y 220.
    auto y = [&row] { return 220 + 30 * row; };
    for (const auto& p : w.Players) {
        if (!p) continue;
        std::string text = FormatText256("P%d %s", p->PlayerNumber, p->Name.c_str());
        if (p->Ready) text += " [READY]";
        DrawRowText(104, y(), plat::GetColor(85, 152, 207), text);
        ++row;
    }
    const int seatedRows = row;
    if (net::INetSession* session = Session()) {
        for (const net::PeerEntry& peer : session->Connection().Peers()) {
            // Peers with a seat are already listed among the players, and nameless peers are
            // skipped.
            if (peer.playerNumber != net::kNoSeat || peer.name.empty()) continue;
            DrawRowText(104, y(), plat::GetColor(85, 207, 136), peer.name);
            ++row;
        }
    }
    // Computer rows fill the seats from the seated count up to PlayerCount, stopping at 8 rows in
    // all. Example: 2 players, 1 watcher and PlayerCount 4 give computer rows 3 and 4.
    for (int filled = seatedRows; filled < w.PlayerCount && row < 8; ++filled, ++row)
        DrawRowText(104, y(), plat::GetColor(207, 133, 85), "COMPUTER");
}

void OVersusLobby::DrawSupply() const {
    const CImage& img = Images();
    plat::DrawRotaGraph(869, 94, 1.0, 0.0, img.Lobby[18], true);
    if (supplyName_) supplyName_->DrawGradient(grad::kWhite, plat::GetColor(190, 205, 235), plat::GetColor(32, 48, 96), grad::kNone, 255);
    for (int i = 0; i < 10; ++i) {
        const int cx = 545 + 100 * (i % 5), cy = 220 + 125 * (i / 5);
        plat::DrawRotaGraph(cx, cy, 1.0, 0.0, img.Lobby[19], true);
        // Example: at popFrame_ 10, slot 1 has t = 3 and scale 0.1 + 0.9 * EaseOut3(3/7), while
        // slot 2 has t = -4 and shows only its empty back.
        const int t = popFrame_ - i * kPopFrames;
        if (t <= 0) continue;
        const double scale = 0.1 + 0.9 * EaseOut3(std::min(t / static_cast<double>(kPopFrames), 1.0));
        const int picture = MediumPicture(market_[i]);
        plat::DrawRotaGraph(cx, cy, scale, 0.0, picture, true);
        // The hover glow is an additive second copy, left out while the picker is open.
        if (i == slot_ && pickerSlot_ < 0) {
            plat::SetDrawBlendMode(plat::kBlendAdd, 120);
            plat::DrawRotaGraph(cx, cy, scale, 0.0, picture, true);
            plat::SetDrawBlendMode(plat::kBlendNone, 0);
        }
    }
}

void OVersusLobby::DrawList() const {
    const CWorld& w = World();
    // Opaque, so that the supply cards under it do not show through the names.
    plat::DrawBox(kListLeft, 0, kListRight, 600, plat::GetColor(8, 12, 30), true);
    plat::DrawBox(kListLeft, 0, kListRight, 600, plat::GetColor(214, 176, 90), false);
    const int count = static_cast<int>(w.SupplyDataBase.size());
    // The name texts are rebuilt only when the number of sets differs from the number of cached
    // texts.
    if (static_cast<int>(listNames_.size()) != count) {
        listNames_.clear();
        for (const SupplySet& set : w.SupplyDataBase)
            listNames_.push_back(std::make_unique<CGradString>(2, set.Name, Images().TitleFont18, 1002, 0));
    }
    for (int r = 0; r < count; ++r) {
        const double y = listScroll_ + kListRowPitch * r;
        // Rows more than 20 pixels off the screen are not drawn.
        if (y < -20 || y > 620) continue;
        CGradString& name = *listNames_[static_cast<std::size_t>(r)];
        // Centres the name's text vertically on the row's centre y.
        name.Place(1002, y - name.Height / 2.0);
        if (r == listRow_)
            name.DrawGradient(grad::kWhite, grad::kWhite, plat::GetColor(85, 152, 207), grad::kNone, 255);
        else
            name.DrawGradient(plat::GetColor(170, 170, 170), plat::GetColor(170, 170, 170), grad::kNone, grad::kNone, 200);
    }
}

void OVersusLobby::DrawPicker() const {
    const CImage& img = Images();
    // Grows from 0 to 255 as pickerCounter_ goes from 0 to 14; the whole picker uses it.
    const int alpha = pickerCounter_ * 255 / kZoomFrames;
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    plat::DrawBox(0, 0, kPickerRight, 600, plat::GetColor(6, 8, 20), true);
    for (int card = kFirstPickerCard; card <= kLastPickerCard; ++card) {
        if (card == kSkippedPickerCard) continue;
        const int d = card - kFirstPickerCard;
        const int x = 20 + 90 * (d % 5);
        const int y = static_cast<int>(pickerScroll_) + 20 + 130 * (d / 5);
        // Rows lying fully off the screen are skipped.
        if (y > 600 || y + 116 < 0) continue;
        plat::DrawGraph(x, y, MediumPicture(card), true);
        if (card == pickerCard_) {
            // The highlight is added on top, and the mode is set back to alpha for the following
            // cards.
            plat::SetDrawBlendMode(plat::kBlendAdd, alpha);
            plat::DrawGraph(x, y, img.Lobby[27], true);
            plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        }
    }
    // The title band with the close button, and the frame over the grid's edge.
    plat::DrawBox(0, 0, kPickerRight, kPickerBandBottom, plat::GetColor(24, 34, 74), true);
    plat::DrawLine(0, kPickerBandBottom, kPickerRight, kPickerBandBottom, plat::GetColor(214, 176, 90));
    DrawTextAligned(16, 10, plat::GetColor(255, 255, 255), plat::GetColor(85, 152, 207), img.TitleFont16, 0,
                    "カードを選んでください");
    plat::DrawBox(kPickerCloseLeft, kPickerCloseTop, kPickerCloseRight, kPickerCloseBottom,
                  pickerCloseHover_ ? plat::GetColor(207, 133, 85) : plat::GetColor(60, 76, 130), true);
    plat::DrawBox(kPickerCloseLeft, kPickerCloseTop, kPickerCloseRight, kPickerCloseBottom, plat::GetColor(214, 176, 90), false);
    DrawTextAligned((kPickerCloseLeft + kPickerCloseRight) / 2, 10, plat::GetColor(255, 255, 255),
                    plat::GetColor(10, 16, 40), img.TitleFont16, 2, "閉じる");
    // The foot band tells how to reach the rows below (the grid's last row
    // stops above it).
    plat::DrawBox(0, kPickerFootTop, kPickerRight, 600, plat::GetColor(24, 34, 74), true);
    plat::DrawLine(0, kPickerFootTop, kPickerRight, kPickerFootTop, plat::GetColor(214, 176, 90));
    // Points down until the grid reaches kPickerScrollMin, then points back up.
    DrawTextAligned(kPickerRight / 2, kPickerFootTop + 6, plat::GetColor(255, 255, 255), plat::GetColor(10, 16, 40),
                    img.TitleFont16, 2, "%s", pickerScroll_ > kPickerScrollMin ? "▼ ホイールか画面の下端で続きへ" : "▲ ホイールか画面の上端で戻る");
    plat::DrawRotaGraph(kPickerRight, 300, 1.0, 0.0, img.Lobby[20], true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

void OVersusLobby::DrawZoom() const {
    // Nothing is drawn until a card has been held for at least one frame.
    if (zoomCard_ == 0 || zoomFrames_ <= 0) return;
    CImage& img = Images();
    const int image = CardImage(zoomCard_);
    if (image < 0 || image >= IMGMAX::CARD) return;
    // The full card picture is requested each frame the zoom is drawn.
    img.LoadCardPicture(image);
    // Fades in over kZoomFrames, the same 14 frames as the picker.
    plat::SetDrawBlendMode(plat::kBlendAlpha, zoomFrames_ * 255 / kZoomFrames);
    plat::DrawRotaGraph(zoomX_, 300, 1.0, 0.0, img.Card[image], true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}
