// The opponent panels of the game screen.
#include "screen/scGamePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Config.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/GradText.h"
#include "platform/Graphics.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"
#include "screen/TableInput.h"
#include "util/Sjis.h"

namespace {

double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
// Quadratic ease-out of the clamped t: Q(0.5) = 0.75 and Q(1) = 1.
double Q(double t) {
    t = Clamp01(t);
    return 2 * t - t * t;
}
// Cubic ease-out of the clamped t: E3(0.5) = 1 - 0.125 = 0.875.
double E3(double t) {
    t = Clamp01(t);
    return (t - 1) * (t - 1) * (t - 1) + 1;
}

// A closing peek's counter is set to this value and counts down to zero as its fade.
constexpr int kPeekSlideFrames = 20;
// This caps the cards a revealed-cards panel collects across reveals with the same text.
constexpr int kRevealedMax = 31;
// Texts longer than this many CP932 bytes are split in two.
constexpr int kRevealedLineBytes = 28;
// After this many frames, an open revealed panel closes by itself.
constexpr int kRevealedLifetime = 600;
// A reveal carrying exactly this text always starts a fresh card list.
constexpr const char* kHandShownText = "手札を公開しました";

// Out-of-range card ids give 0, which DrawCentred skips.
int Mini(int image) { return image >= 0 && image < IMGMAX::CARD ? Images().CardMini[image] : 0; }
int Medium(int image) { return image >= 0 && image < IMGMAX::CARD ? Images().CardMed[image] : 0; }
int BattleImage(int n) { return n >= 0 && n < 120 ? Images().Battle[n] : 0; }

// The picture of a card as others see it: its face when it is known, else the back.
int FaceOrBack(const CCard& card) { return (card.Status & CARDSTATUS::KNOWN) ? card.Image() : 0; }

// Coordinates are truncated to int. Image 0 draws nothing.
void DrawCentred(int image, double x, double y, double scale = 1.0, bool mirror = false) {
    if (image) plat::DrawRotaGraph(static_cast<int>(x), static_cast<int>(y), scale, 0.0, image, true, mirror);
}

// This overwrites the single shared detail card as view-only. Several calls in one frame replace
// each other, so the last caller wins.
void SetViewDetail(int presence, int image, int x, int y) {
    DetailCardInfo& d = TableInput().DetailCard;
    d.Presence = presence;
    d.Image = image;
    d.X = x;
    d.Y = y;
    d.Extra1 = d.Extra2 = 0;
    d.Select = 0;
    d.Kind = DETAIL::VIEW_ONLY;
}

// This plays one card sound per card, at most five, and none for zero or fewer.
void PlayCardSounds(int cards) {
    for (int i = 0; i < std::min(cards, 5); ++i) Sounds().Play(SE::CARD);
}

// The pile a peek shows, in the order it is laid out (index 0 at the right):
// the hand in hand order, the Deck and the Discard from the top down.
std::vector<const CCard*> PeekCards(const CGamePlayer& p, int peek) {
    // The hand keeps its order. The Deck and the Discard are reversed because their back element
    // is the top card.
    std::vector<const CCard*> out;
    if (peek == OPlayerS::PEEK_HAND) {
        for (const CardPtr& c : p.Hand) out.push_back(c.get());
    } else {
        const Pile& pile = peek == OPlayerS::PEEK_DECK ? p.Deck : p.Discard;
        for (auto it = pile.rbegin(); it != pile.rend(); ++it) out.push_back(it->get());
    }
    return out;
}

// A CP932 text with a "%" after the last whole character within 28 bytes,
// when it is longer than that; returned as UTF-8.
std::string BreakRevealedText(const std::string& cp932) {
    // A text within the limit is converted whole, with no marker.
    if (cp932.size() <= static_cast<std::size_t>(kRevealedLineBytes)) return sjis::ToUtf8(cp932);
    std::size_t i = 0;
    while (i < cp932.size()) {
        // A lead byte takes two bytes, so the cut never splits a double-byte character. With 27
        // single bytes followed by a double-byte one, i stops at 27.
        const std::size_t step = sjis::IsLeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        if (i + step > static_cast<std::size_t>(kRevealedLineBytes)) break;
        i += step;
    }
    // The two halves are converted separately, and the "%" is placed between them.
    return sjis::ToUtf8(cp932.substr(0, i)) + "%" + sjis::ToUtf8(cp932.substr(i));
}

}  // namespace

OPlayerS::OPlayerS(int panelNo, int playerNumber, double x, double y)
    : CDisplayObject(x, y, 1.0, 0.0, 0, 0, 0, 0, 2), PanelNo(panelNo), SeatNo(playerNumber) {
    // The hand icon starts 122 px right of the plate. Move recomputes it each frame.
    HandIconX = x + 122;
    UpdateName(World().FindPlayerD("OPlayerS::OPlayerS", __LINE__, SeatNo, true));
    // The buyout lets its user choose a victim on these panels.
    const CBattle* b = World().Battle.get();
    // Before a battle exists, the world's market list is searched instead of the battle's. Ten
    // entries are searched.
    const int* market = b ? b->MarketIds : World().MarketIds;
    // The target button exists only when the buyout card is on the market. Otherwise TargetButton
    // stays null, and every use below checks it.
    if (std::find(market, market + 10, static_cast<int>(CARDID::A02_BUYOUT)) != market + 10) {
        TargetButton = std::make_unique<UtilObjectButton>(BattleImage(100), BattleImage(101), BattleImage(102),
                                                          EVKIND::EFFECT37_BUTTON, SeatNo);
        TargetButton->GlowMode = 2;
    }
}

// The shared detail mask is cleared only if this panel set it and a battle still exists.
OPlayerS::~OPlayerS() {
    if (maskSet_ && World().Battle) TableInput().DetailMask = 0;
}

CGamePlayer* OPlayerS::Player() const {
    // Seats outside 1..4 have no player.
    if (SeatNo < 1 || SeatNo > 4) return nullptr;
    return World().FindPlayerD("OPlayerS::Player", __LINE__, SeatNo, true);
}

// At TargetCounter 0 the button sits 300 px right of X - 160. Move caps the counter at 20, where
// E3(2/3) is about 0.963, so the button rests near X - 149.
int OPlayerS::TargetButtonX() const { return static_cast<int>(X - 160 + 300 * (1 - E3(TargetCounter / 30.0))); }

int OPlayerS::Show() {
    // A negative Frame delays the entry. Panel 2 starts at -12, and Move's easing clamps it at x
    // 1154 until Frame passes 0.
    Frame = -6 * PanelNo;
    return 0;
}

// This starts a 20-frame slide from the current Y to value1.
int OPlayerS::Message(int, int value1, int) {
    SlideLeft = 20;
    SlideFromY = Y;
    SlideToY = value1;
    return 0;
}

void OPlayerS::UpdateName(const CGamePlayer* p) {
    if (!p) {
        NameString.reset();
        NameShown.clear();
        return;
    }
    // The name text is rebuilt only when the player's name changes.
    if (NameString && NameShown == p->Name) return;
    NameShown = p->Name;
    NameString = std::make_shared<CGradString>(0, p->Name, Images().FontDialog, Edge() - 95, Y + 39);
}

int OPlayerS::Move() {
    CInputState& in = Input();
    // 1. Entry from the right and the slide of a re-seating.
    ++Frame;
    // X eases from 1154 to 954 over 20 frames. It is recomputed every frame, so the standing-out
    // shift below applies afresh each time.
    X = 1154 - 200 * Q(std::min(Frame / 20.0, 1.0));
    // A SlideLeft of zero or more means a slide is running. At zero, Y snaps to the target and -1
    // marks the slide as done.
    if (SlideLeft >= 0) {
        --SlideLeft;
        Y = SlideFromY + (SlideToY - SlideFromY) * Q((20 - SlideLeft) / 20.0);
        if (SlideLeft <= 0) {
            Y = SlideToY;
            SlideLeft = -1;
        }
    }
    CGamePlayer* p = Player();
    UpdateName(p);
    // A vanished player releases the detail mask this panel held.
    if (!p) {
        if (maskSet_ && World().Battle) TableInput().DetailMask = 0;
        maskSet_ = false;
        return 0;
    }
    CBattle* b = World().Battle.get();
    const int mx = in.MouseX, my = in.MouseY;
    // This counts frames since the princess appeared. It is capped, and reset to 0 while there is
    // no princess.
    PrincessCounter = p->Princess ? std::min(PrincessCounter + 1, 1000000) : 0;

    // 2. Standing out.
    const bool current = b && b->CurrentPlayer && b->CurrentPlayerNumber == SeatNo;
    const bool near = std::abs(mx - (X + 30)) < 168 && std::abs(my - Y) < 65;
    // ActiveCounter ramps between 0 and 20. At full u, the plate sits 60 px further left, and the
    // hand icon 90 px (60 with the plate plus 30 of its own).
    ActiveCounter = std::clamp(ActiveCounter + (current || near ? 1 : -1), 0, 20);
    const double u = Q(ActiveCounter / 20.0);
    X -= 60 * u;
    HandIconX = X + 122 - 30 * u;
    if (NameString) NameString->Place(Edge() - 95, Y + 39);

    // 3. Peeks close by themselves when the mouse leaves their band.
    const bool inUpper = std::abs(my - (Y - 33)) <= 35;
    const bool inLower = std::abs(my - (Y + 27)) <= 35;
    for (int k = 0; k < PEEKS; ++k) {
        const bool inside = k == PEEK_DISCARD ? inLower : inUpper;
        // Leaving the band closes a peek and sets its counter to 20, from which it fades out.
        // While the peek is open, its counter only rises, which drives the slide-in.
        if (PeekOpen[k] && !inside) {
            PeekOpen[k] = false;
            PeekCounter[k] = kPeekSlideFrames;
        } else if (PeekOpen[k]) {
            ++PeekCounter[k];
        } else if (PeekCounter[k] > 0) {
            --PeekCounter[k];
        }
    }
    // The counter strip also closes when the mouse leaves the lower band. Its counter runs from 0
    // to 15.
    if (StripOpen && !inLower) StripOpen = false;
    StripCounter = std::clamp(StripCounter + (StripOpen ? 1 : -1), 0, 15);

    // 4. The hand and counters icons.
    const bool overHand = std::abs(mx - HandIconX) < 40 && std::abs(my - (Y - 28)) < 33;
    const bool overCounters = std::abs(mx - HandIconX) < 27 && std::abs(my - (Y + 27)) < 23;
    HandHover = std::clamp(HandHover + (overHand ? 1 : -1), 0, 15);
    CountersHover = std::clamp(CountersHover + (overCounters ? 1 : -1), 0, 15);
    // The hover counters stay above zero for a few frames after the mouse leaves an icon, so a
    // click just after leaving still opens it. These clicks ignore Consumed.
    if (in.PrimaryClick) {
        if (HandHover > 0 && !PeekOpen[PEEK_HAND]) {
            PeekOpen[PEEK_HAND] = true;
            PeekCounter[PEEK_HAND] = 0;
            PlayCardSounds(static_cast<int>(p->Hand.size()));
        }
        if (CountersHover > 0) StripOpen = true;
    }

    // 5. The tab with the cards of the player's last turn.
    const bool overHistory = mx > X + 114 && mx < X + 960 && my > Y - 5 && my < Y + 55;
    HistoryCounter = std::clamp(HistoryCounter + (overHistory ? 1 : -1), 0, 20);

    // 6, 7, 9. Cards under the mouse, and the clicks on the top cards.
    MoveDetails(p, b);

    // 8. An open peek keeps the table below from reacting.
    const bool anyOpen = PeekOpen[0] || PeekOpen[1] || PeekOpen[2] || StripOpen;
    // DetailMask -1 and Consumed keep everything that moves after this panel from reacting.
    // maskSet_ records that this panel set the mask, so only this panel clears it.
    if (anyOpen) {
        if (b) TableInput().DetailMask = -1;
        maskSet_ = true;
        in.Consumed = true;
    } else if (maskSet_) {
        if (b) TableInput().DetailMask = 0;
        maskSet_ = false;
    }

    // 10. The target button of the buyout.
    if (TargetButton) {
        // The button is armed while the local player has the buyout ability.
        const CGamePlayer* local = b ? World().FindPlayerD("OPlayerS::Move", __LINE__, b->LocalPlayerNumber, true) : nullptr;
        const bool armed = local && (local->Ability & ABILITY::BUYOUT);
        TargetCounter = std::clamp(TargetCounter + (armed ? 1 : -1), 0, 20);
        // While the button is hidden, its hover and press are reset, so it does not come back
        // pressed.
        if (TargetCounter > 0) {
            TargetButton->Update(std::abs(mx - TargetButtonX()) < 29 && std::abs(my - Y) < 62);
        } else {
            TargetButton->HoverLevel = 0;
            TargetButton->PressCount = 0;
        }
    }

    // 11. The revealed-cards panel.
    MoveRevealed();
    return 0;
}

void OPlayerS::MoveDetails(CGamePlayer* p, CBattle*) {
    CInputState& in = Input();
    const int mx = in.MouseX, my = in.MouseY;
    const double e = Edge();

    // 6. Inside the open peeks, while the secondary button is held.
    if (!in.Consumed && in.SecondaryHold > 0) {
        for (int k = 0; k < PEEKS; ++k) {
            if (!PeekOpen[k]) continue;
            const double rowY = k == PEEK_DISCARD ? Y + 27 : Y - 33;
            // The row must be within 36 px vertically.
            if (std::abs(my - rowY) >= 36) continue;
            const std::vector<const CCard*> cards = PeekCards(*p, k);
            for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
                // Card i is centred at 943 - 22i. The Deck and hand hit strip covers only the 11
                // px from 954 - 22i to 965 - 22i. The Discard strip is 44 px wide, so strips
                // overlap and the higher index wins, as it is drawn last.
                const int left = (k == PEEK_DISCARD ? 921 : 954) - 22 * i;
                const int right = 965 - 22 * i;
                if (mx <= left || mx >= right) continue;
                // Hand and Deck cards that are not known give no detail. Discard cards always do.
                if (k != PEEK_DISCARD && !(cards[i]->Status & CARDSTATUS::KNOWN)) continue;
                SetViewDetail(2, cards[i]->Image(), 943 - 22 * i, static_cast<int>(rowY));
            }
        }
    }

    // 7. The top cards of the Deck and the Discard.
    const bool overColumn = mx > e + 39 && mx < e + 83;
    if (!PeekOpen[PEEK_DECK] && overColumn && std::abs(my - (Y - 32)) < 29 && !p->Deck.empty()) {
        // Only a known top card gives a detail, but a click opens the Deck peek either way.
        const CCard& top = *p->Deck.back();
        if (top.Status & CARDSTATUS::KNOWN) SetViewDetail(1, top.Image(), static_cast<int>(e + 61), static_cast<int>(Y - 32));
        if (in.PrimaryClick && !in.Consumed) {
            PeekOpen[PEEK_DECK] = true;
            PeekCounter[PEEK_DECK] = 0;
            PlayCardSounds(static_cast<int>(p->Deck.size()));
        }
    }
    if (!PeekOpen[PEEK_DISCARD] && overColumn && std::abs(my - (Y + 28)) < 29 && !p->Discard.empty()) {
        SetViewDetail(1, p->Discard.back()->Image(), static_cast<int>(e + 61), static_cast<int>(Y + 28));
        if (in.PrimaryClick && !in.Consumed) {
            PeekOpen[PEEK_DISCARD] = true;
            PeekCounter[PEEK_DISCARD] = 0;
            PlayCardSounds(static_cast<int>(p->Discard.size()));
        }
    }

    // 9. The Dependency and Domain row and the princess, the topmost card winning.
    if (!p->Princess) return;
    // s slides the row in from 40 px to 0 over the first 20 frames of the princess.
    const double s = 40 - 40 * E3(PrincessCounter / 20.0);
    const int n = static_cast<int>(p->Dependency.size() + p->Domain.size());
    for (int k = 0; k < n; ++k) {
        const bool dep = k < static_cast<int>(p->Dependency.size());
        double x = 0;
        const CCard* card = RowCard(p, k, &x);
        if (std::abs(mx - x) < 22 && std::abs(my - (Y - 26)) < 36) {
            // A Dependency card holding a kept card shows the kept card instead.
            const CCard* shown = (dep && card->Keep) ? card->Keep : card;
            SetViewDetail(1, shown->Image(), static_cast<int>(x), static_cast<int>(Y - 26));
        }
    }
    // The princess is tested last, so she overrides a row card under the same point.
    const double px = e - 56 + s;
    if (std::abs(mx - px) < 42 && std::abs(my - (Y - 12)) < 58)
        SetViewDetail(1, p->Princess->Image(), static_cast<int>(px), static_cast<int>(Y - 12));
}

void OPlayerS::TakeRevealed(const EvPack& ev) {
    RevealedPanel& r = Revealed;
    // The text is read up to its first zero byte or the end of the buffer.
    const std::string raw(ev.Text, strnlen(ev.Text, sizeof ev.Text));
    const std::string text = sjis::ToUtf8(raw);
    // The same text again adds its cards to the current list. A new text, or the fixed hand-shown
    // text, starts over.
    if (text != r.LastText || text == kHandShownText) r.Cards.clear();
    // Value[0] carries the seat. Card ids start at Value[1], and the first zero ends them.
    for (int i = 1; i < 32 && ev.Value[i] != 0; ++i) {
        if (static_cast<int>(r.Cards.size()) >= kRevealedMax) break;
        // An out-of-range id is skipped without ending the list.
        if (ev.Value[i] < 0 || ev.Value[i] >= IMGMAX::CARD) continue;   // no such picture
        r.Cards.push_back(ev.Value[i]);
    }
    r.LastText = text;
    // A long text is placed 5 px higher (46 instead of 41) to make room for its second part.
    r.LongText = raw.size() > static_cast<std::size_t>(kRevealedLineBytes);
    r.Text = std::make_shared<CGradText>(12, BreakRevealedText(raw), Images().FontMessage, 0, 847,
                                         Y - (r.LongText ? 46 : 41));
    // Counter restarts at 0 to play the opening animation.
    r.Open = true;
    r.Counter = 0;
    Sounds().Play(SE::WINDOW);
}

void OPlayerS::MoveRevealed() {
    RevealedPanel& r = Revealed;
    // (in the game scene the table's pump hands these over before the panels move)
    const EvPack* front = Queues().Front(kViewQueue);
    // At most one event is taken per frame, and only when the front event is addressed to this
    // seat. Events for other seats stay for their own panels.
    if (front && front->Kind == EVKIND::VIEW_ACTION_WINDOW && front->Value[0] == SeatNo) {
        EvPack ev;
        Queues().Take(kViewQueue, EVKIND::VIEW_ACTION_WINDOW, &ev);
        TakeRevealed(ev);
    }
    if (r.Open) {
        ++r.Counter;
        const CInputState& in = Input();
        const bool clicked = in.PrimaryClick && !in.Consumed && std::abs(in.MouseX - X) < 120 && std::abs(in.MouseY - Y) < 65;
        // On closing, Counter jumps to 20 and counts down as the closing animation. Clearing
        // LastText makes the next reveal start a fresh list.
        if (clicked || r.Counter > kRevealedLifetime) {
            r.Open = false;
            r.Counter = 20;
            r.LastText.clear();
        }
    } else if (r.Counter > 0) {
        --r.Counter;
    }
}

// ---------------------------------------------------------------------------
// Drawing

int OPlayerS::Draw() {
    const CGamePlayer* p = Player();
    if (!p) return 0;
    const CBattle* b = World().Battle.get();
    const CImage& img = Images();
    const double e = Edge();
    const bool current = b && b->CurrentPlayer && b->CurrentPlayerNumber == SeatNo;

    // 1. The small princess picture behind the plate.
    if (p->Princess) {
        const int number = p->PrincessNumber();
        // Only princess numbers 1..7 with a loaded picture are drawn.
        if (number > 0 && number < 8 && img.PrincessMini[number]) {
            plat::SetDrawArea(0, static_cast<int>(Y - 61), 1024, static_cast<int>(Y + 60));
            // The picture slides in 40 px, starting 10 frames after the princess appears, and is
            // clipped to the plate's height.
            DrawCentred(img.PrincessMini[number], e + 77 - 40 * E3((PrincessCounter - 10) / 20.0), Y + 117);
            plat::ResetDrawArea();
        }
    }
    // 2. The plate.
    DrawCentred(BattleImage(current ? 42 : 41), X, Y);
    DrawCentred(BattleImage(43), e + 3, Y + 4);
    // 3. The tops of the Deck and the Discard with their counts.
    if (!p->Deck.empty()) DrawCentred(Mini(FaceOrBack(*p->Deck.back())), e + 61, Y - 32);
    if (!p->Discard.empty()) DrawCentred(Mini(p->Discard.back()->Image()), e + 61, Y + 28);
    // Counts are drawn even for empty piles, showing 0.
    DrawNumberCentred(DIGITS::WHITESMALL, static_cast<int>(p->Deck.size()), static_cast<int>(e + 62), static_cast<int>(Y - 32), 0);
    DrawNumberCentred(DIGITS::WHITESMALL, static_cast<int>(p->Discard.size()), static_cast<int>(e + 62), static_cast<int>(Y + 29), 0);
    // 4. The hand and counters icons.
    const bool held = Input().PrimaryHold > 0;
    // An icon drops 2 px while it is hovered and the primary button is held.
    const int handY = static_cast<int>(Y - 28) + (HandHover > 0 && held ? 2 : 0);
    const int countersY = static_cast<int>(Y + 33) + (CountersHover > 0 && held ? 2 : 0);
    DrawCentred(BattleImage(44), HandIconX, handY);
    if (HandHover > 0 && BattleImage(45)) {
        // The glow's strength follows the hover counter: 15 gives 255 and 5 gives 85.
        plat::SetDrawBlendMode(plat::kBlendAdd, HandHover * 255 / 15);
        DrawCentred(BattleImage(45), HandIconX, handY);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    DrawNumberCentred(DIGITS::WHITESMALL, static_cast<int>(p->Hand.size()), static_cast<int>(HandIconX), handY, 0);
    DrawCentred(BattleImage(77), HandIconX - 8, countersY);
    if (CountersHover > 0 && BattleImage(78)) {
        plat::SetDrawBlendMode(plat::kBlendAdd, CountersHover * 255 / 15);
        DrawCentred(BattleImage(78), HandIconX - 8, countersY);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    // 5. The coins of the turn.
    if (current && b) DrawNumberCentred(DIGITS::COINSMALL, std::clamp(b->Coins, 0, 999), static_cast<int>(e + 11), static_cast<int>(Y + 30), 0);
    // 6. The name, or the player's label.
    if (Cfg().ShowPlayerName) {
        if (NameString) NameString->DrawGradient(grad::kTop, grad::kBottom, grad::kWhite, plat::GetColor(0, 0, 0), 255);
    } else {
        // Seats 1..4 use the label images 91..94.
        DrawCentred(BattleImage(90 + SeatNo), X - 84, Y + 50);
    }
    // 7. The target button.
    if (TargetButton && TargetCounter > 0) TargetButton->DrawButton(TargetButtonX(), static_cast<int>(Y), 1.0, false);
    // 8. The princess with the Dependency and Domain row.
    if (p->Princess) DrawPrincessRow(p);
    // 9 - 12.
    DrawPeeks(p);
    DrawCounterStrip(p);
    DrawHistory();
    DrawRevealed();
    return 0;
}

const CCard* OPlayerS::RowCard(const CGamePlayer* p, int k, double* x) const {
    const int deps = static_cast<int>(p->Dependency.size());
    const int n = deps + static_cast<int>(p->Domain.size());
    const double s = 40 - 40 * E3(PrincessCounter / 20.0);
    *x = Edge() + s + 4 - k * 50 / n;
    // Dependency cards come first, then Domain cards.
    return k < deps ? p->Dependency[k].get() : p->Domain[k - deps].get();
}

void OPlayerS::DrawPrincessRow(const CGamePlayer* p) const {
    const CImage& img = Images();
    const double e = Edge();
    const double s = 40 - 40 * E3(PrincessCounter / 20.0);
    const int n = static_cast<int>(p->Dependency.size() + p->Domain.size());
    for (int k = 0; k < n; ++k) {
        const bool dep = k < static_cast<int>(p->Dependency.size());
        double x = 0;
        const CCard* card = RowCard(p, k, &x);
        DrawCentred(Mini(card->Image()), x, Y - 26);
        // The colony's tokens are laid out seven per row, 5 px apart, with rows 13 px apart.
        if (card->Id == CARDID::S01_ROYALCOLONY)
            for (int j = 0; j < card->Counter; ++j)
                DrawCentred(img.Token[0], x - 15 + 5 * (j % 7), Y - 47 + 13 * (j / 7), 0.9);
        // A kept card is drawn 14 px above its Dependency card.
        if (dep && card->Keep) DrawCentred(Mini(card->Keep->Image()), x, Y - 40);
    }
    const double px = e - 56 + s;
    DrawCentred(Medium(p->Princess->Image()), px, Y - 12);
    // With the twins, their tokens come first, and the score tokens start one place later and 12
    // px lower.
    const bool twins = p->Princess->Id == CARDID::P06_NELLANDVANE;
    int first = 0;
    if (twins) {
        for (int j = 0; j < p->Counter[TOKEN::TWINS]; ++j)
            DrawCentred(img.Token[4], px - 20 + 7 * (j % 7), Y - 46 + 13 * (j / 7));
        first = 1;
    }
    for (int j = 0; j < p->Counter[TOKEN::SCORE]; ++j) {
        const int place = j + first;
        DrawCentred(img.Token[0], px - 15 + 5 * (place % 7), Y - 33 + (twins ? 12 : 0) + 13 * (place / 7), 0.9);
    }
    if (p->Points != 0) {
        DrawCentred(BattleImage(25), px, Y + 10);
        const int value = std::abs(p->Points);
        // Values of 20 or more use a digit spacing of 19 instead of 16.
        const int spacing = value < 20 ? 16 : 19;
        // A negative value draws a sign image and shifts the digits 10 px right.
        if (p->Points < 0) {
            DrawCentred(img.UI[2], px - 10, Y + 15);
            DrawNumberCentred(DIGITS::CROWN, value, static_cast<int>(px + 10), static_cast<int>(Y + 15), spacing);
        } else {
            DrawNumberCentred(DIGITS::CROWN, value, static_cast<int>(px), static_cast<int>(Y + 15), spacing);
        }
    }
}

void OPlayerS::DrawPeeks(const CGamePlayer* p) const {
    for (int k = 0; k < PEEKS; ++k) {
        const int c = PeekCounter[k];
        if (!PeekOpen[k] && c <= 0) continue;
        const bool closing = !PeekOpen[k];
        // A closing peek fades with its counter. At c = 10, the alpha is 127.
        if (closing) plat::SetDrawBlendMode(plat::kBlendAlpha, std::clamp(c * 255 / kPeekSlideFrames, 0, 255));
        const double rowY = k == PEEK_DISCARD ? Y + 27 : Y - 33;
        // The background slides in from 1024 px right of its resting x of 514.
        DrawCentred(BattleImage(83), 514 + 1024 - 1024 * E3(c / 20.0), rowY, 1.0, true);
        const std::vector<const CCard*> cards = PeekCards(*p, k);
        for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
            const int image = k == PEEK_DISCARD ? cards[i]->Image() : FaceOrBack(*cards[i]);
            const double target = 943 - 22 * i;
            // Card i starts 3i frames later and travels from x -40 to 943 - 22i in 10 frames. For
            // example, card 2 moves from c = 6 to c = 16. While closing, c falls, so the cards
            // slide back in the same pattern.
            const double x = -40 + (target + 40) * Q((c - 3 * i) / 10.0);
            DrawCentred(Mini(image), x, rowY);
        }
        if (closing) plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
}

void OPlayerS::DrawCounterStrip(const CGamePlayer* p) const {
    if (StripCounter <= 0) return;
    const CImage& img = Images();
    // The strip is always at least as wide as three kinds.
    const int kinds = std::max(p->CounterKinds, 3);
    // The strip's left edge eases in from 1284. With three kinds it ends at 1284 - 500 = 784 when
    // StripCounter reaches 15.
    const double left = 1284 - E3(StripCounter / 15.0) * (kinds * 80 + 260);
    DrawCentred(BattleImage(79), left - 30, Y + 27);
    if (BattleImage(80))
        plat::DrawExtendGraph(static_cast<int>(left), static_cast<int>(Y - 7), 1024, static_cast<int>(Y + 61), BattleImage(80), true);
    double x = left + 40;
    // Only counters above zero are shown, 70 px apart.
    for (int kind = 0; kind < TOKEN::MAX; ++kind) {
        if (p->Counter[kind] <= 0) continue;
        DrawCentred(img.CounterIcon[kind], x, Y + 24);
        DrawNumberCentred(DIGITS::WHITESMALL, p->Counter[kind], static_cast<int>(x), static_cast<int>(Y + 24), 0);
        if (kind < static_cast<int>(img.TokenLabel.size()) && img.TokenLabel[kind]) {
            img.TokenLabel[kind]->Place(x, Y + 37);
            img.TokenLabel[kind]->Draw(grad::kWhite, grad::kNone, 255);
        }
        x += 70;
    }
}

void OPlayerS::DrawHistory() const {
    const double slide = 313 * E3(HistoryCounter / 20.0);
    // The tab is drawn even while HistoryCounter is 0, resting at X + 280. Its cards appear only
    // once it slides.
    DrawCentred(BattleImage(82), X + 280 - slide, Y + 24);
    if (HistoryCounter <= 0 || SeatNo < 1 || SeatNo > 4) return;
    const auto& history = ActionLog().Histories[SeatNo - 1];
    // At most six cards of the last turn are shown.
    for (int k = 0; k < static_cast<int>(history.size()) && k < 6; ++k)
        DrawCentred(Mini(history[k].Image), X + 160 - slide + 50 * k, Y + 19);
}

void OPlayerS::DrawRevealed() const {
    const RevealedPanel& r = Revealed;
    if (!r.Open && r.Counter <= 0) return;
    // o opens from 0 to 1 over 20 frames. When closing, it follows the counter back down from 20.
    const double o = E3(std::min(r.Counter / 20.0, 1.0));
    if (BattleImage(80))
        plat::DrawExtendGraph(839, static_cast<int>(Y - 57 * o), 1024, static_cast<int>(Y + 57 * o), BattleImage(80), true);
    DrawCentred(BattleImage(38), 927, Y - 64 * o);
    DrawCentred(BattleImage(39), 927, Y + 62 * o);
    // Text and cards need a counter above 18. They appear from frame 19 of opening and vanish
    // within two frames of closing.
    if (r.Counter <= 18) return;
    if (r.Text) {
        r.Text->Place(847, Y - (r.LongText ? 46 : 41));
        for (const auto& line : r.Text->Lines)
            line->DrawGradient(grad::kWhite, grad::kWhite, grad::kNone, grad::kNone, 255);
    }
    const int n = static_cast<int>(r.Cards.size());
    if (n == 0) return;
    // The cards fit into 125 px and are at most 50 px apart. With n = 4 they are 41.7 px apart,
    // and a single card sits at 932.
    const double spacing = std::min(125.0 / (std::max(n, 2) - 1), 50.0);
    const double first = 932 - spacing * (n - 1) / 2;
    for (int i = 0; i < n; ++i) DrawCentred(Mini(r.Cards[i]), first + spacing * i, Y + 13);
}
