// The card table: pile layouts and card motion, and the table views.
#include "screen/scGameCard.h"
#include "screen/CardPlaces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Config.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/GradText.h"
#include "display/Indicators.h"
#include "display/Particles.h"
#include "platform/Font.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/TurnActions.h"
#include "rules/World.h"
#include "screen/TableInput.h"
#include "screen/dialogs/DialogKit.h"
#include "util/Sjis.h"

namespace table {

namespace {
// Used for the random angles of the trail particles and for the turn of the flying supply cards.
constexpr double kPi = 3.14159265358979323846;
constexpr int kWindowSound = 9;
constexpr int kCardSound = 2;
}  // namespace

// Every easing curve below clamps its input first, so a frame count still below its start gives 0
// and one past its end gives 1.
double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
// A cubic ease-out, (t-1)^3+1: it goes from 0 to 1 and slows near the end. For t=0.5, u=-0.5, so
// the result is -0.125+1 = 0.875.
double E3(double t) {
    const double u = Clamp01(t) - 1;
    return u * u * u + 1;
}
// A quartic ease-out, 1-(t-1)^4. It arrives sooner than E3: for t=0.5 it gives 1-0.0625 = 0.9375.
double E4(double t) {
    const double u = Clamp01(t) - 1;
    return 1 - u * u * u * u;
}
// A quintic ease-out, (t-1)^5+1. For t=0.5 it gives -0.03125+1 = 0.96875.
double E5(double t) {
    const double u = Clamp01(t) - 1;
    return u * u * u * u * u + 1;
}
// A quadratic ease-out, 2u-u^2, the gentlest of the four curves: for t=0.5 it gives 1-0.25 = 0.75.
double Q(double t) {
    const double u = Clamp01(t);
    return 2 * u - u * u;
}

// ---- Layouts ----

double HandSpacing(int n) { return n < 7 ? 100.0 : 600.0 / n; }

// Only the targets are set here; MoveCard brings the cards there frame by frame. The spacing is
// 100 px up to six cards and 600/n beyond, so the row stays 600 px wide. For n=8 the spacing is 75
// and the last card aims at 263+75*7 = 788.
void LayOutHand(Pile& hand) {
    const int n = static_cast<int>(hand.size());
    const double s = HandSpacing(n);
    for (int i = 0; i < n; ++i) {
        CardPlace& at = PlaceOf(*hand[i]);
        at.TargetX = 263 + s * i;
        at.TargetY = kHandY;
        // MoveCard only holds a card back while its Delay is negative. A positive Delay just
        // counts the frames it has moved, so it is reset, but the negative wait of a card drawn
        // this frame is kept.
        if (at.Delay > 0) at.Delay = 0;
    }
}

// The count of leading row places that are drawn overlapped 10 px apart, by row length L. Up to 7
// places nothing overlaps. 999 makes every place overlap. For L=10, g=8: places 0..7 sit at
// 296..366, place 8 at 352+528-448 = 432 and place 9 at 498, which brings back the normal 66 px
// step.
int SqueezeCount(int L) {
    if (L <= 7) return 0;
    if (L <= 13) return 8;
    if (L <= 18) return 14;
    if (L <= 22) return 19;
    if (L == 23) return 23;
    return 999;
}

namespace {
// A card without Data counts as having no links, so it can hang under an open branch.
int LinksOf(const CCard& c) { return c.Data ? c.Data->Link : 0; }
}  // namespace

// Cards with no links hang under the oldest two-link card that has nothing attached yet. Every
// other card, and a no-link card that finds no open branch, takes the next row place.
RowLayout LayOutUsed(Pile& used) {
    RowLayout r;
    const int n = static_cast<int>(used.size());
    int z = 0, w = 0;
    for (const auto& c : used) {
        const int l = LinksOf(*c);
        if (l == 0) ++z;
        if (l >= 2) ++w;
    }
    // The expected row length: every card, minus the no-link ones as if they all hang under
    // branches, plus one place when there are fewer branching cards than no-link cards. For
    // example, n=10, z=3, w=1 gives L=8, which squeezes 8 places.
    const int L = n - z + (w < z ? 1 : 0);
    const int g = SqueezeCount(L);
    r.Squeeze = g;
    // Open branches: row places of two-link cards that have nothing attached yet.
    std::vector<int> open;
    for (const auto& cp : used) {
        CCard& c = *cp;
        const int l = LinksOf(c);
        CardPlace& at = PlaceOf(c);
        at.Delay = 0;
        // A no-link card that arrives while no branch is open falls through and takes a row place
        // of its own.
        if (l == 0 && !open.empty()) {
            const int place = open.front();
            open.erase(open.begin());
            r.Attached[place] = &c;
            // The attached card sits at y 365, below its branch card. The branch card came earlier
            // in the pile, so its TargetX has already been set in this pass.
            at.TargetX = PlaceOf(*r.Row[place]).TargetX;
            at.TargetY = 365;
            continue;
        }
        const int j = static_cast<int>(r.Row.size());
        // Without squeeze the places are 66 px apart from 296. With it, places below g are 10 px
        // apart and the rest keep 66 px spacing after the squeezed run.
        if (g == 0) at.TargetX = 296 + 66 * j;
        else if (j < g) at.TargetX = 296 + 10 * j;
        else at.TargetX = 352 + 66 * j - 56 * g;
        at.TargetY = 290;
        r.Row.push_back(&c);
        r.Attached.push_back(nullptr);
        // Each card with two or more links opens exactly one place, so it holds at most one
        // attached card.
        if (l >= 2) open.push_back(j);
    }
    return r;
}

// The vertical step of the dependency column, spread over 120 px in integer division. For n below
// 4 it is 60, for n=4 it is 40, for n=5 it is 30, and for n=8 it is 120/7 = 17. OPrincessField
// uses the same step to draw and hit-test.
int DependencyStep(int n) { return 120 / (n >= 4 ? n - 1 : 2); }

// Only the kept cards move here. The dependency cards themselves are drawn at fixed places (x 118,
// y 276+i*step) by OPrincessField, and each kept card lies at x 136 on the same line.
void LayOutDependency(Pile& dependency) {
    const int n = static_cast<int>(dependency.size());
    const int step = DependencyStep(n);
    for (int i = 0; i < n; ++i) {
        // A dependency card with nothing kept is skipped.
        CCard* kept = dependency[i]->Keep;
        if (!kept) continue;
        CardPlace& at = PlaceOf(*kept);
        at.TargetX = 136;
        at.TargetY = 276 + i * step;
        if (at.Delay > 0) at.Delay = 0;
    }
}

// The domain cards are stacked upward from y 378, 10 px per card.
void LayOutDomain(Pile& domain) {
    for (int i = 0; i < static_cast<int>(domain.size()); ++i) {
        CardPlace& at = PlaceOf(*domain[i]);
        at.TargetX = 30;
        at.TargetY = 378 - 10 * i;
        if (at.Delay > 0) at.Delay = 0;
    }
}

// Delay counts up each frame, capped at 1000, and the card stays put while it is negative. After
// that the card covers a fifth of the remaining distance each frame. It returns true while that
// step is over 1.5 px in all, so trails follow only fast moves. From 100 px away the first step is
// 20 px.
bool MoveCard(CCard& c) {
    CardPlace& at = PlaceOf(c);
    if (at.Delay < 1000) ++at.Delay;
    if (at.Delay < 1) return false;
    const double dx = (at.TargetX - at.X) * 0.2;
    const double dy = (at.TargetY - at.Y) * 0.2;
    at.X += dx;
    at.Y += dy;
    return std::fabs(dx) + std::fabs(dy) > 1.5;
}

// Five particles at random angles within 5 px of the card's current place, with random drift
// between -1 and 1 on each axis, added to particle list 1.
void AddTrail(const CCard& c) {
    plat::Random& r = plat::EffectRandom();
    const CardPlace& at = PlaceOf(c);
    for (int i = 0; i < 5; ++i) {
        const double a = r.Unit() * 2 * kPi;
        const double d = r.Unit() * 5;
        AddParticle(5, 3, static_cast<float>(0.01 + r.Unit() / 3), static_cast<float>(a),
                    static_cast<float>(at.X + std::cos(a) * d), static_cast<float>(at.Y + std::sin(a) * d),
                    static_cast<float>(r.Unit() * 2 - 1), static_cast<float>(r.Unit() * 2 - 1), ParticleListAt(1));
    }
}

// A snapshot of a pile as serials, with a null entry as 0. Step compares it with the snapshot of
// the last frame, so layouts run only when the contents or the order change.
std::vector<int> Serials(const Pile& pile) {
    std::vector<int> s;
    s.reserve(pile.size());
    for (const auto& c : pile) s.push_back(c ? c->Serial : 0);
    return s;
}

namespace {
// Both coordinates at -499 or below count as a card that was never placed on the table.
bool Unplaced(const CCard& c) {
    const CardPlace& at = PlaceOf(c);
    return at.X <= -499 && at.Y <= -499;
}

// The wait before a card drawn this frame appears (its draw still waits in the
// view queue): -10 for a card of a whole new hand, -5 for one drawn alone; 0
// for a card that was not drawn.
int DrawnDelay(int serial) {
    // This scans the whole view queue on each call. Value[1] is the card's serial, and a nonzero
    // Value[2] chooses the longer wait.
    for (const EvPack& r : Queues().Queue(kViewQueue))
        if (r.Kind == EVKIND::VIEW_DRAWN && r.Value[1] == serial) return r.Value[2] ? -10 : -5;
    return 0;
}
// A linear search; the piles are small.
bool Contains(const std::vector<int>& v, int serial) { return std::find(v.begin(), v.end(), serial) != v.end(); }
}  // namespace

// With the snapshots cleared, the next Step finds every pile changed and lays all of them out
// again.
void CTableMotion::Reset() {
    for (auto& w : watch_) w = Watch{};
}

// Snapshots are indexed directly by player number. A number outside 1..4 gets an empty layout
// instead of an index out of range.
const RowLayout& CTableMotion::RowOf(int playerNumber) const {
    if (playerNumber < 1 || playerNumber > 4) return empty_;
    return watch_[playerNumber].Row;
}

// Once per frame. It finds the cards that are new to each pile, gives them a starting place, lays
// out the piles that changed, then moves the cards. The play-area row is done for every player;
// the hand, kept cards and domain only for the local player.
void CTableMotion::Step() {
    CWorld& world = World();
    CBattle* b = world.Battle.get();
    // Between games there is no battle and nothing moves.
    if (!b) return;
    const CGamePlayer* local = b->LocalPlayer;
    for (const auto& pp : world.Players) {
        // Only players numbered 1..4 have a snapshot slot.
        if (!pp || pp->PlayerNumber < 1 || pp->PlayerNumber > 4) continue;
        CGamePlayer& p = *pp;
        Watch& w = watch_[p.PlayerNumber];
        const bool isLocal = &p == local;

        // The play-area row, every player.
        std::vector<int> used = Serials(p.Used);
        // A changed row also covers cards that were only reordered: their starting places are left
        // alone and only the layout is redone.
        if (used != w.Used) {
            for (const auto& c : p.Used) {
                if (Contains(w.Used, c->Serial)) continue;
                // A card new to the row starts where it came from: the local
                // hand's cards where they lie, an opponent's at its panel.
                CardPlace& at = PlaceOf(*c);
                // A local card that was not in the hand snapshot, or that never lay on the table,
                // starts at the deck. A card from the hand flies on from where it lies.
                if (isLocal) {
                    if (!Contains(w.Hand, c->Serial) || Unplaced(*c)) {
                        at.X = kDeckX;
                        at.Y = kDeckY;
                    }
                } else {
                    // An opponent's new row card starts at that player's panel, found by PanelY
                    // indexed by player number.
                    at.X = kPanelX;
                    at.Y = PanelY[p.PlayerNumber];
                }
            }
            // The layout comes after the starting places are set, so the new cards fly from there
            // to their row targets.
            w.Row = LayOutUsed(p.Used);
            w.Used = std::move(used);
        }
        // Row cards of all players move every frame, whether or not their row changed.
        for (const auto& c : p.Used)
            if (MoveCard(*c)) AddTrail(*c);
        // The hand, kept cards and domain are shown for the local player only.
        if (!isLocal) continue;

        std::vector<int> hand = Serials(p.Hand);
        if (hand != w.Hand) {
            for (const auto& c : p.Hand) {
                if (Contains(w.Hand, c->Serial)) continue;
                CardPlace& at = PlaceOf(*c);
                // A card drawn this frame waits 10 or 5 frames at the deck and then flies in. Any
                // other unplaced card enters from the right edge. A card that is already placed
                // flies from where it is.
                if (const int wait = DrawnDelay(c->Serial); wait < 0) {   // drawn: from the Deck
                    at.Delay = wait;
                    at.X = kDeckX;
                    at.Y = kDeckY;
                } else if (Unplaced(*c)) {   // from the right edge
                    at.X = 1124;
                    at.Y = kHandY;
                }
            }
            LayOutHand(p.Hand);
            w.Hand = std::move(hand);
        }
        std::vector<int> kept;
        // 0 marks a dependency card that keeps nothing, so keeping or freeing a card changes the
        // snapshot.
        for (const auto& d : p.Dependency) kept.push_back(d->Keep ? d->Keep->Serial : 0);
        if (kept != w.Kept) {
            LayOutDependency(p.Dependency);
            w.Kept = std::move(kept);
        }
        std::vector<int> domain = Serials(p.Domain);
        if (domain != w.Domain) {
            for (const auto& c : p.Domain)
                if (Unplaced(*c)) {
                    PlaceOf(*c).X = 30;   // from the left edge
                    PlaceOf(*c).Y = 378;
                }
            LayOutDomain(p.Domain);
            w.Domain = std::move(domain);
        }
        // The dragged card is not moved here, so MoveCard does not pull it back while the drag
        // code places it.
        const DragState& drag = TableInput().Drag;
        const CCard* dragged = drag.Active ? drag.Card.get() : nullptr;
        for (const auto& c : p.Hand)
            if (c.get() != dragged && MoveCard(*c)) AddTrail(*c);
        for (const auto& d : p.Dependency)
            if (d->Keep && d->Keep != dragged && MoveCard(*d->Keep)) AddTrail(*d->Keep);
        for (const auto& c : p.Domain)
            if (MoveCard(*c)) AddTrail(*c);
    }
}

// ---- Drawing helpers ----

void DrawAt(int handle, double x, double y, double scale, double angle, int alpha, int blend, bool turn) {
    // A null handle or an alpha of 0 or less draws nothing, and alpha is capped at 255. The blend
    // mode is set only for a non-default blend or a partial alpha, and it is reset to none
    // afterwards, so no caller inherits it.
    if (handle == 0 || alpha <= 0) return;
    if (alpha > 255) alpha = 255;
    const bool blended = blend != plat::kBlendAlpha || alpha < 255;
    if (blended) plat::SetDrawBlendMode(blend, alpha);
    plat::DrawRotaGraphF(static_cast<float>(x), static_cast<float>(y), scale, angle, handle, true, turn);
    if (blended) plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

// Size 0 is the large picture, 1 the medium and any other value the mini one. An image out of
// range gives handle 0, which DrawAt skips.
int CardPicture(int size, int image) {
    if (image < 0 || image >= IMGMAX::CARD) return 0;
    const CImage& im = Images();
    switch (size) {
        case 0: return im.Card[image];
        case 1: return im.CardMed[image];
        default: return im.CardMini[image];
    }
}

// Null between games. Every caller below checks it or runs only after a check.
CBattle* Battle() { return World().Battle.get(); }

CGamePlayer* LocalPlayer() {
    CBattle* b = Battle();
    return b ? b->LocalPlayer : nullptr;
}

// True only in the local seat's own turn, when it is played by a human and not by the computer.
bool LocalHumanTurn() {
    const CBattle* b = Battle();
    return b && b->LocalTurn && b->CurrentPlayer && !b->CurrentPlayer->IsCPU && b->CurrentPlayer == b->LocalPlayer;
}

// Places 0..13. Places below PRINCESS_FIRST are supply piles of the same index, and every place
// from PRINCESS_FIRST to 13 shows the one curse pile.
const SupplyPile* BoardPile(const CBattle& b, int place) {
    if (place < 0 || place > 13) return nullptr;
    return place < SLOT::PRINCESS_FIRST ? &b.Supply[place] : &b.CursePile;
}

// Clears DetailCard each frame, then fills it with the first card under the mouse in the order
// hand, kept or dependency card, princess, supply. Bits 0x1, 0x4, 0x8 and 0x2 of DetailMask leave
// those areas out, and -1 turns all of them off. Nothing is filled outside battle state 1.
void FillDetailCard() {
    CTableInput& table = TableInput();
    DetailCardInfo& d = table.DetailCard;
    d = DetailCardInfo{};
    const CBattle* b = Battle();
    if (!b || b->State != 1 || table.DetailMask == -1) return;
    const int mask = table.DetailMask;
    const CGamePlayer* p = b->LocalPlayer;
    const CInputState& in = Input();
    const int mx = in.MouseX, my = in.MouseY;
    auto over = [mx, my](double x, double y, double hw, double hh) {
        return std::fabs(mx - x) <= hw && std::fabs(my - y) <= hh;
    };
    auto fill = [&d](int kind, int select, int image, double x, double y) {
        d.Kind = kind;
        d.Select = select;
        d.Image = image;
        d.X = static_cast<int>(x);
        d.Y = static_cast<int>(y);
    };
    if (p && !(mask & 0x1)) {
        // The card drawn last lies on top.
        for (int i = static_cast<int>(p->Hand.size()) - 1; i >= 0; --i) {
            const CCard& c = *p->Hand[i];
            const CardPlace& at = PlaceOf(c);
            // Hand cards still waiting to appear (negative Delay) cannot be hit. The box is 84 by
            // 116 px around the card's centre.
            if (at.Delay >= 0 && over(at.X, at.Y, 42, 58)) {
                fill(DETAIL::HAND, i, c.Image(), at.X, at.Y);
                return;
            }
        }
    }
    if (p && p->Princess && !(mask & 0x4)) {
        const int n = static_cast<int>(p->Dependency.size());
        const int step = DependencyStep(n);
        // The search runs from the last card to the first, because later cards are drawn over
        // earlier ones. On each line the kept card is tested before its dependency card.
        for (int j = n - 1; j >= 0; --j) {
            const CCard& dep = *p->Dependency[j];
            const CardPlace* kept = dep.Keep ? &PlaceOf(*dep.Keep) : nullptr;
            if (kept && over(kept->X, kept->Y, 22, 29)) {
                fill(DETAIL::DEPENDENCY, j, dep.Keep->Image(), kept->X, kept->Y);
                return;
            }
            // The dependency card's place comes from the same formula OPrincessField draws with,
            // not from a CardPlace.
            const double y = 276 + j * step;
            if (over(118, y, 22, 29)) {
                fill(DETAIL::DEPENDENCY, j, dep.Image(), 118, y);
                return;
            }
        }
    }
    // The princess always lies at the fixed place (48, 365).
    if (p && p->Princess && !(mask & 0x8) && over(48, 365, 42, 58)) {
        fill(DETAIL::PRINCESS, 0, p->Princess->Image(), 48, 365);
        return;
    }
    // Every place from PRINCESS_FIRST up tests the curse pile's top at that place's own position.
    if (!(mask & 0x2)) {
        for (int i = 0; i < 14; ++i) {
            const SupplyPile* pile = BoardPile(*b, i);
            const CCard* top = pile ? pile->Top() : nullptr;
            if (top && over(kSupplyPos[i][0], kSupplyPos[i][1], 22, 29)) {
                fill(DETAIL::SUPPLY, i, top->Image(), kSupplyPos[i][0], kSupplyPos[i][1]);
                return;
            }
        }
    }
}

// Lets views that are not the table (the open piles, the flying cards) show a card in the detail
// view. Kind is VIEW_ONLY, so the hit has no index.
void SetDetail(int presence, int image, int x, int y, int extra1, int extra2) {
    DetailCardInfo& d = TableInput().DetailCard;
    d.Presence = presence;
    d.Image = image;
    d.X = x;
    d.Y = y;
    d.Extra1 = extra1;
    d.Extra2 = extra2;
    d.Select = 0;
    d.Kind = DETAIL::VIEW_ONLY;
}

}  // namespace table

using namespace table;

namespace {

// A triangle wave of alpha between 128 and 256 (DrawAt caps it at 255). For speed 10 and f=6:
// 60%128 = 60, |120-128| = 8, so the alpha is 136.
int Pulse(int f, int speed) { return 128 + std::abs(2 * ((speed * f) % 128) - 128); }

// A soft gold frame around a card that can be used or bought now. It holds
// still: a table waiting for the player's move draws nothing new.
void DrawMoveGlow(double x, double y, int hw, int hh) {
    // Three outlines, each 1 px further out, drawn in additive blend. The blend is reset
    // afterwards.
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    plat::SetDrawBlendMode(plat::kBlendAdd, 160);
    const plat::Color gold = plat::GetColor(255, 210, 90);
    for (int k = 0; k < 3; ++k) plat::DrawBox(cx - hw - k, cy - hh - k, cx + hw + k + 1, cy + hh + k + 1, gold, false);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

// A card effect is picking a supply pile (its own marks and prompt say what
// a click does).
bool EffectPicksPile(const CBattle& b) {
    // Any supply pile with a nonzero Selectable mark means a card effect is choosing a pile.
    return std::any_of(std::begin(b.Supply), std::end(b.Supply), [](const SupplyPile& s) { return s.Selectable != 0; });
}

// The local player may buy from the supply now (nothing bought or laid yet,
// no card effect picking a pile).
bool LocalMayBuy(const CBattle& b) {
    // BuyState 0 means nothing has been bought or laid this turn.
    return LocalHumanTurn() && b.Phase == PHASE::BUY && b.BuyState == 0 && !EffectPicksPile(b);
}

// The bounds are strict, so a point on the edge is outside.
bool InBox(int x, int y, int x1, int y1, int x2, int y2) { return x > x1 && x < x2 && y > y1 && y < y2; }

// Primary press of this frame that nothing before took.
bool PrimaryPress() {
    // PrimaryHold is 1 only on the first frame of a press, so a held button does not act again.
    const CInputState& in = Input();
    return !in.Consumed && in.PrimaryHold == 1;
}

}  // namespace

// ===========================================================================
// OSupply

OSupply::OSupply() : CDisplayObject(-352, 114, 1.0, 0.0, 0, 0, 0, 0, 2) {
    // The plate starts at x -352 and Draw slides it in. The two buttons raise the princess market
    // and battle log events when they are pressed.
    const CImage& im = Images();
    PrincessButton = UtilObjectButton(im.Battle[9], im.Battle[10], im.Battle[10], EVKIND::PRINCESS_MARKET);
    PrincessButton.GlowMode = 1;
    LogButton = UtilObjectButton(im.Battle[12], im.Battle[13], im.Battle[13], EVKIND::LOG_VIEW_OPEN);
    LogButton.PressShift = 1;
}

// Frame grows by 2 per Move, so each curve runs over 10 Move calls: the princess button goes from
// -45 to 112 between frames 40 and 60, and the round plate goes from -80 to 108 between frames 50
// and 70.
double OSupply::PrincessY() const { return E3((Frame - 40) / 20.0) * 157 - 45; }
double OSupply::PlateY() const { return E3((Frame - 50) / 20.0) * 188 - 80; }

void OSupply::MarkShown(int pile) {
    // Pile numbers out of range are ignored.
    if (pile >= 0 && pile < 14) shown_[pile] = true;
}

bool OSupply::Shown(int pile) const {
    if (pile < 0 || pile >= 14) return false;
    // Piles from CITY up are always shown. Lower piles show only after OCardGraphs has landed a
    // card on them.
    return pile >= SLOT::CITY || shown_[pile];
}

int OSupply::Move() {
    Frame += 2;
    CBattle* b = Battle();
    for (int i = 0; i < 8; ++i)
        if (!b || b->Supply[i].Cards.empty()) shown_[i] = false;
    const CInputState& in = Input();
    const int mx = in.MouseX, my = in.MouseY;

    const double py = PrincessY();
    // An 80 by 80 px box around the princess button at x 509, which follows the button's y.
    const bool hover = mx > 469 && mx < 549 && std::fabs(my - py) < 40;
    const CTableInput& table = TableInput();
    // The keyboard cursor on any place from PRINCESS_FIRST up lights the button too.
    const bool cursor = b && table.SelectArea == CTableInput::AREA_SUPPLY && table.Cursor >= SLOT::PRINCESS_FIRST;
    // Outside battle state 1 the button is updated as not hovered.
    if (b && b->State == 1) PrincessButton.Update(hover);
    else PrincessButton.Update(false);
    const bool lit = hover || cursor;
    // Glow rises or falls by one each frame and stays within 0..13.
    if (lit) Glow = std::min(Glow + 1, 13);
    else Glow = std::max(Glow - 1, 0);

    const double ly = PlateY() + 3;
    // The log button's hit box follows the plate, 3 px below PlateY.
    LogButton.Update(mx >= 718 && mx <= 766 && std::fabs(my - ly) <= 25);
    if (b) ExplainPileClick(*b);

    // The turn timer plate of matchmaking games.
    if (b && World().MatchingRoom) {
        // The timer plate eases to y 12 while the local human has the turn or a victim is timed,
        // and to 205 otherwise. Each frame it covers a fifth of the remaining distance.
        const double target = (LocalHumanTurn() || b->VictimTime > 0) ? 12 : 205;
        TimerY += (target - TimerY) / 5;
    }
    return 0;
}

int OSupply::Draw() {
    const CBattle* b = Battle();
    const CImage& im = Images();
    // The plate slides from x -355 to 355 over frames 0..60. At frame 30, E3(0.5) = 0.875 gives X
    // = 266.25.
    const double X = E3(Frame / 60.0) * 710 - 355;
    DrawAt(im.Battle[8], X, 114);
    if (!b) return 0;
    const int f = Frame;

    // The count of the market deck is drawn on a card back 212 px left of the plate.
    if (!b->MarketDeck.empty()) {
        DrawAt(CardPicture(2, 0), X - 212, 108);
        DrawNumber(DIGITS::WHITESMALL, static_cast<int>(b->MarketDeck.size()), static_cast<int>(X - 212), 108, 0);
    }
    const CTableInput& table = TableInput();
    const bool mayBuy = LocalMayBuy(*b);
    for (int i = 0; i < 14; ++i) {
        const SupplyPile& pile = *BoardPile(*b, i);
        const double x = kSupplyPos[i][0], y = kSupplyPos[i][1];
        // The keyboard cursor frame is drawn twice: once dimmed at alpha 128 and once pulsing in
        // additive blend.
        if (table.SelectArea == CTableInput::AREA_SUPPLY && table.Cursor == i && i < SLOT::PRINCESS_FIRST) {
            DrawAt(im.Battle[31], x, y, 1.0, 0.0, 128);
            DrawAt(im.Battle[31], x, y, 1.0, 0.0, Pulse(f, 10), plat::kBlendAdd);
        }
        const CCard* top = pile.Top();
        if (top) {
            const int pic = CardPicture(2, top->Image());
            // A pile below CITY is drawn as a stack 2 px per card, from the highest copy down to
            // the top card at y. For 3 cards the copies are at y-4, y-2 and y.
            if (i < SLOT::CITY) {
                if (Shown(i)) {
                    const int n = static_cast<int>(pile.Cards.size());
                    for (int k = 0; k < n; ++k) DrawAt(pic, x, y - 2 * (n - 1 - k));
                }
            } else {
                DrawAt(pic, x, y);
                // The DUKE pile's last card pulses: every 30 frames a copy grows from 0.8 to 1.2
                // in scale while fading from alpha 128 to 0.
                if (i == SLOT::DUKE && pile.Cards.size() == 1) {
                    const double p = (f % 30) / 30.0;
                    DrawAt(pic, x, y, 0.8 + 0.4 * E5(p), 0.0, static_cast<int>(128 * (1 - p)), plat::kBlendAdd);
                }
            }
        }
        // A selection mark wins over the buy glow. The glow needs a known price (PriceOf 0 or
        // more) that the current coins cover.
        if (pile.Selectable) DrawAt(im.Battle[60], x, y, 1.0, 0.0, 255, plat::kBlendAdd);
        else if (top && i < SLOT::PRINCESS_FIRST && mayBuy && b->PriceOf(i) >= 0 && b->PriceOf(i) <= b->Coins)
            DrawMoveGlow(x, y, 22, 29);
    }

    // Princess market button.
    const double py = PrincessY();
    PrincessButton.DrawButton(509, static_cast<int>(py), 1.0, false);
    if (Glow > 0) {
        // 20*Glow minus a triangle of 0..60 that cycles over the frames. At small Glow values the
        // alpha falls to 0 or below part of the time, and DrawAt then skips the draw.
        const int a = 20 * Glow - std::abs(((2 * f) % 60) * 2 - 60);
        DrawAt(im.Battle[10], 509, py, 1.0, 0.0, a, plat::kBlendAdd);
    }

    // Round plate: round, current player, phase picture, battle log button.
    const double ly = PlateY();
    DrawAt(im.Battle[11], 683, ly);
    DrawNumber(DIGITS::EMBOSS, b->RoundCounter, 667, static_cast<int>(ly - 31), 0);
    DrawNumber(DIGITS::EMBOSS, b->CurrentPlayerNumber, 667, static_cast<int>(ly), 0);
    // The phase is wrapped into 0..4 even when negative: Phase -1 gives ((-1%5)+5)%5 = 4.
    DrawAt(im.Battle[20 + ((b->Phase % 5) + 5) % 5], 682, ly + 31);
    LogButton.DrawButton(742, static_cast<int>(ly + 3), 1.0, false);
    DrawTurnState(*b, ly);

    // Turn timer.
    const bool mine = LocalHumanTurn();
    // The local human's own turn time, otherwise the victim's time.
    const int timer = mine ? b->TurnTime : b->VictimTime;
    if (timer > 0 && TimerY > -50) {
        DrawAt(im.Battle[109], 23, TimerY - 5);
        // Frames become seconds at 60 per second, capped at 99 so they fit in two digits.
        const int seconds = std::min(timer / 60, 99);
        DrawNumber(23 - 26, static_cast<int>(TimerY - 26), DIGITS::TIMER, seconds, 2, 26, false);
    }
    // In matchmaking games, the remaining turn time of the player now acting is also shown in
    // small digits during other players' turns.
    if (World().MatchingRoom && !mine && b->State == 1 && b->TurnTime > 0)
        DrawNumber(DIGITS::WHITESMALL, b->TurnTime / 60, 762, 412, 0);
    return 0;
}

// The pile under the mouse, named in full (the mini pictures are small),
// and what a click on it would do, said before the click: in the main phase
// it buys and ends the phase.
void OSupply::ExplainPileClick(const CBattle& b) const {
    // Reads the DetailCard that FillDetailCard filled. Only supply piles below PRINCESS_FIRST get
    // a hint.
    const DetailCardInfo& over = TableInput().DetailCard;
    if (b.State != 1 || over.Kind != DETAIL::SUPPLY || over.Select < 0 || over.Select >= SLOT::PRINCESS_FIRST) return;
    const CCard* top = b.Supply[over.Select].Top();
    const int price = b.PriceOf(over.Select);
    if (!top || price < 0) return;
    std::string hint = FormatText256("%s（価格 %d・残り %d枚）", top->Name(), price,
                                     static_cast<int>(b.Supply[over.Select].Cards.size()));
    // The sentence about what a click would do is added only when a click could buy: the local
    // human's main or buy phase, no card effect picking a pile, and no lock on the supply or on
    // buying.
    if (LocalHumanTurn() && !EffectPicksPile(b) && (b.Phase == PHASE::MAIN || b.Phase == PHASE::BUY) &&
        !(b.UiLock & (UILOCK::NO_SUPPLY | UILOCK::NO_BUY))) {
        if (b.BuyState != 0) hint += "：このターンはもう購入できません";
        else if (price > b.Coins) hint += "：コインが足りません";
        else if (b.Phase == PHASE::MAIN) hint += "：クリックで購入し、メインフェイズを終えます";
        else hint += "：クリックで購入";
    }
    // The hint is handed to the hint strip.
    UHint::Set(hint);
}

// The turn's state under the round plate, on every machine: whose turn it
// is, and the links, purchases and coins left to the current player.
void OSupply::DrawTurnState(const CBattle& b, double ly) const {
    // Only during play, and only when someone holds the turn.
    if (b.State != 1 || !b.CurrentPlayer) return;
    const CImage& im = Images();
    const int top = static_cast<int>(ly) + 48;
    plat::SetDrawBlendMode(plat::kBlendAlpha, 200);
    dlg::DrawFramedPanel(558, top, 722, top + 44);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    const plat::Color white = plat::GetColor(255, 255, 255), gold = plat::GetColor(255, 222, 140);
    const plat::Color edge = plat::GetColor(0, 0, 0);
    const std::string whose = LocalHumanTurn() ? std::string("あなたの番") : b.CurrentPlayer->Name + "の番";
    DrawTextAligned(640, top + 4, gold, edge, im.FontDialog, 2, "%s", sjis::CutToBytes(whose, 22).c_str());
    // The single purchase of a turn is still open while the phase is no later than BUY and
    // BuyState is 0.
    const int buys = b.Phase <= PHASE::BUY && b.BuyState == 0 ? 1 : 0;
    // Negative links and coins are shown as 0.
    DrawTextAligned(640, top + 24, white, edge, im.FontDialog, 2, "リンク%d  購入%d  コイン%d", std::max(b.Links, 0), buys,
                    std::max(b.Coins, 0));
}

// ===========================================================================
// OSupplyInfo

int OSupplyInfo::PriceFor(int i) {
    // The top card's cost, plus 1 on a taxed pile unless the local player has NO_TAX, minus 1 when
    // the local princess is P03, and never below 0. For cost 3 on a taxed pile with P03 the price
    // stays 3. An empty or missing pile gives 0.
    const CBattle* b = Battle();
    if (!b || i < 0 || i > 13) return 0;
    const SupplyPile& pile = *BoardPile(*b, i);
    const CCard* top = pile.Top();
    if (!top) return 0;
    int price = top->Cost();
    const CGamePlayer* local = b->LocalPlayer;
    if (pile.Taxed && !(local && (local->Ability & ABILITY::NO_TAX))) ++price;
    if (local && local->PrincessId() == CARDID::P03_PIPOLIN) --price;
    return std::max(price, 0);
}

int OSupplyInfo::Draw() {
    const CConfig& cfg = Cfg();
    // These mini hints appear only when the config option is on.
    if (!cfg.Show_MiniCardHint) return 0;
    const CBattle* b = Battle();
    if (!b) return 0;
    const CImage& im = Images();
    // The sibling supply plate tells which lower piles have been landed on. Without it every pile
    // gets a hint.
    const auto* supply = dynamic_cast<const OSupply*>(Parent ? Parent->FindChild(GAMEDEPTH::SUPPLY) : nullptr);
    const plat::Color white = plat::GetColor(255, 255, 255);
    const plat::Color edge = plat::GetColor(0, 0, 0);
    for (int i = 0; i < 14; ++i) {
        const SupplyPile& pile = *BoardPile(*b, i);
        const CCard* top = pile.Top();
        if (!top) continue;
        if (i < SLOT::CITY && supply && !supply->Shown(i)) continue;
        const int x = kSupplyPos[i][0], y = kSupplyPos[i][1];
        if (pile.Taxed) DrawAt(im.Battle[88], x, y);
        const std::string name = top->Name();
        // Names of 9 bytes or more are cut at 8 bytes and go on two lines.
        if (sjis::ByteLength(name) >= 9) {
            const std::string first = sjis::CutToBytes(name, 8);
            plat::DrawString(x - 20, y - 27, first, white, im.FontSmallEdge, edge);
            plat::DrawString(x - 20, y - 15, name.substr(first.size()), white, im.FontSmallEdge, edge);
        } else {
            plat::DrawString(x - 20, y - 27, name, white, im.FontSmallEdge, edge);
        }
        DrawAt(im.Battle[30], x - 18, y + 24);
        const int n = static_cast<int>(pile.Cards.size());
        int digits = 1;
        // The digit count for DrawDigits: n=12 gives 2.
        for (int v = n; v >= 10; v /= 10) ++digits;
        DrawDigits(x - 16, DIGITS::WHITETINY, n, digits, y + 17, 6, false);
        const int price = PriceFor(i);
        // Coin mode 1 puts the price on a corner badge; any other mode puts it at the card's
        // centre.
        if (cfg.CoinShowMode == 1) {
            DrawAt(im.Battle[27], x + 11, y + 19, 1.0, 0.0, 160);
            DrawNumber(DIGITS::COINSMALL, price, x + 11, y + 19, 10);
        } else {
            DrawAt(im.Battle[28], x + 2, y, 1.0, 0.0, 160);
            DrawNumber(DIGITS::COINSMALL, price, x + 2, y, 0);
        }
    }
    // The ten market cards of the game, over the centre of the ring.
    const CInputState& in = Input();
    const int mx = in.MouseX, my = in.MouseY;
    // Hovering the market deck shows a dark box with the game's ten market cards in two rows of
    // five, and the set's name.
    if (mx > 122 && mx < 165 && my > 80 && my < 138) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, 160);
        plat::DrawBox(mx + 2, my - 76, mx + 258, my + 76, plat::GetColor(0, 0, 0), true);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        for (int k = 0; k < 10; ++k) {
            // A market id without card data leaves its slot empty.
            const CCardData* d = World().CardDataOf(b->MarketIds[k]);
            if (!d) continue;
            DrawAt(CardPicture(2, d->Image), mx + 30 + 50 * (k % 5), my - 40 + 80 * (k / 5));
        }
        DrawTextAligned(mx + 130, my - 3, white, plat::GetColor(28, 28, 28), im.FontSmallEdge, 2, "%s",
                        World().SupplySetName);
    }
    return 0;
}

// ===========================================================================
// OCenterHand

OCenterHand::OCenterHand() : CDisplayObject(0, 0, 1.0, 0.0, 0, 0, 0, 0, 1) {}

int OCenterHand::Show() {
    // Show restarts the board's rise and parks the cursor marker at x -30, off the left edge.
    Frame = -10;
    Marker = -30;
    return 0;
}

int OCenterHand::Move() {
    ++Frame;
    const CBattle* b = Battle();
    const CGamePlayer* p = LocalPlayer();
    if (!b || !p) return 0;
    const int n = static_cast<int>(p->Hand.size());
    const CTableInput& table = TableInput();
    // The marker covers 30% of the distance per frame: to the cursor's card when the hand is
    // selected, back to -30 otherwise.
    if (table.SelectArea != CTableInput::AREA_HAND || n == 0) Marker += (-30 - Marker) * 0.3;
    else if (table.Cursor >= 0 && table.Cursor < n) Marker += (PlaceOf(*p->Hand[table.Cursor]).X - Marker) * 0.3;
    return 0;
}

int OCenterHand::Draw() {
    const CImage& im = Images();
    // The hand board rises from y 650 to 544 over 12 frames.
    DrawAt(im.Battle[7], 512, 650 - E3(Frame / 12.0) * 106);
    const CBattle* b = Battle();
    const CGamePlayer* p = LocalPlayer();
    if (!b || !p) return 0;
    const int n = static_cast<int>(p->Hand.size());
    const CTableInput& table = TableInput();
    const bool onHand = table.SelectArea == CTableInput::AREA_HAND;
    // The keyboard cursor counts only in the local human's turn.
    const int cursor = (onHand && LocalHumanTurn() && table.Cursor >= 0 && table.Cursor < n) ? table.Cursor : -1;
    const CCard* dragged = table.Drag.Active ? table.Drag.Card.get() : nullptr;
    // The cards the local player can use now glow; the one under the mouse is lifted.
    const bool mine = LocalHumanTurn() && (b->Phase == PHASE::MAIN || b->Phase == PHASE::BUY);
    const int hovered = table.DetailCard.Kind == DETAIL::HAND ? table.DetailCard.Select : -1;
    for (int i = 0; i < n; ++i) {
        const CCard& c = *p->Hand[i];
        const CardPlace& at = PlaceOf(c);
        // The cursor card, the dragged card and cards still waiting are left out of this pass. The
        // cursor card is drawn after the rest and the dragged card last, so both lie on top.
        if (i == cursor || &c == dragged || at.Delay < 0) continue;
        // The card the mouse is over is lifted 12 px.
        const double y = at.Y - (i == hovered ? 12 : 0);
        // A card glows when CCardEffect::Destination gives it a place other than -1.
        if (mine && CCardEffect::Destination(c, *b, *p) != -1) DrawMoveGlow(at.X, y, 42, 58);
        DrawAt(CardPicture(1, c.Image()), at.X, y);
    }
    if (cursor >= 0) {
        const CCard& c = *p->Hand[cursor];
        const CardPlace& at = PlaceOf(c);
        DrawAt(im.Battle[19], at.X, at.Y, 1.0, 0.0, 128);
        DrawAt(im.Battle[19], at.X, at.Y, 1.0, 0.0, Pulse(Frame, 5), plat::kBlendAdd);
        if (&c != dragged && at.Delay >= 0) DrawAt(CardPicture(1, c.Image()), at.X, at.Y);
    }
    // The drag code sets the dragged card's place, since CTableMotion::Step does not move it.
    if (dragged) DrawAt(CardPicture(1, dragged->Image()), PlaceOf(*dragged).X, PlaceOf(*dragged).Y);
    if (onHand) DrawAt(im.Battle[32], Marker, 589);
    return 0;
}

// ===========================================================================
// OPrincessField

OPrincessField::OPrincessField() : CDisplayObject(0, 0, 1.0, 0.0, 0, 0, 0, 0, 1) {}

int OPrincessField::Show() {
    // The fade-in of the unbacked panel starts 10 frames after Show.
    Frame = -10;
    return 0;
}

// Before a princess is backed her place shows who sits here and the points
// so far, so that the player's own seat reads like the opponents' panels.
void OPrincessField::DrawUnbacked(const CGamePlayer& p) const {
    // The panel fades in at 12 alpha per frame up to 200, which it reaches at frame 17.
    if (Frame < 0) return;
    const CImage& im = Images();
    const int a = std::min(Frame * 12, 200);
    plat::SetDrawBlendMode(plat::kBlendAlpha, a);
    dlg::DrawFramedPanel(6, 318, 92, 412);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    const plat::Color white = plat::GetColor(255, 255, 255), gold = plat::GetColor(255, 222, 140);
    const plat::Color edge = plat::GetColor(0, 0, 0);
    DrawTextAligned(49, 326, gold, edge, im.FontMessage, 2, "%s", sjis::CutToBytes(p.Name, 12).c_str());
    DrawTextAligned(49, 348, white, edge, im.FontMessage, 2, "継承点");
    DrawNumber(DIGITS::EMBOSS, p.Points, 49, 378, 0);
    DrawTextAligned(49, 396, white, edge, im.FontMessage, 2, "姫は未擁立");
}

int OPrincessField::RoyalColonyAt(const CGamePlayer& p, int x, int y) {
    const int n = static_cast<int>(p.Dependency.size());
    const int step = DependencyStep(n);
    for (int j = 0; j < n; ++j) {
        const CCard& d = *p.Dependency[j];
        const int yj = 305 + j * step;
        if (!(y > yj - 58 && y < yj)) continue;
        if (d.Keep && x > 114 && x < 158) continue;
        if (!(x > 96 && x < 140)) continue;
        if (d.Id != CARDID::S01_ROYALCOLONY || (d.Status & CARDSTATUS::USED_THIS_TURN)) continue;
        return j;
    }
    return -1;
}

int OPrincessField::Move() {
    ++Frame;
    CGamePlayer* p = LocalPlayer();
    if (!p || !p->Princess) return 0;
    ++Counter;
    CBattle* b = Battle();
    // Only a fresh press in the local human's main phase can use the card.
    if (b->Phase != PHASE::MAIN || !LocalHumanTurn() || !PrimaryPress()) return 0;
    const CInputState& in = Input();
    const int j = RoyalColonyAt(*p, in.MouseX, in.MouseY);
    if (j < 0) return 0;
    // The press is marked consumed, so no other view acts on the same click.
    Input().Consumed = true;
    CTurnActions(*b).UseDependencyCard(j);
    return 0;
}

int OPrincessField::Draw() {
    const CGamePlayer* p = LocalPlayer();
    if (!p) return 0;
    if (!p->Princess) {
        DrawUnbacked(*p);
        return 0;
    }
    const CBattle* b = Battle();
    const CImage& im = Images();
    // Counter counts frames since the princess was backed. Over 20 frames the pieces slide in from
    // 20 px left and fade in.
    const double u = std::min(Counter / 20.0, 1.0);
    const double g = 20 * Q(u) - 20;
    const int a = static_cast<int>(255 * Q(u));
    const int number = p->PrincessNumber();
    const bool twin = p->PrincessId() == CARDID::P06_NELLANDVANE;
    // The twin princess's large picture is placed 97 px further right.
    if (number > 0 && number < IMGMAX::PRINCESS) DrawAt(im.PrincessLarge[number], (twin ? 140 : 43) + g, 461, 1.0, 0.0, a);
    // The domain is drawn from last to first, so the first card lies on top of the stack.
    for (int i = static_cast<int>(p->Domain.size()) - 1; i >= 0; --i) {
        const CCard& c = *p->Domain[i];
        const CardPlace& at = PlaceOf(c);
        DrawAt(CardPicture(2, c.Image()), at.X, at.Y, 1.0, 0.0, a);
    }
    const bool spent = (p->Ability & ABILITY::PRINCESS_USED) != 0;
    // Dimmed while the princess ability is used, and the brightness is reset right after.
    if (spent) plat::SetDrawBright(120, 120, 120);
    DrawAt(CardPicture(1, p->Princess->Image()), 48 + g, 365, 1.0, 0.0, a);
    if (spent) plat::SetDrawBright(255, 255, 255);
    int k = 0;
    // The twin's own tokens come first in rows of 7, up to 49. The score tokens then start one row
    // lower.
    if (twin)
        for (; k < p->Princess->Counter && k < 49; ++k)
            DrawAt(im.Token[4], 28 + g + 7 * (k % 7), 331 + 13 * (k / 7), 1.0, 0.0, a);
    const int r = twin ? 344 : 331;
    for (int s = 0; s < p->Counter[TOKEN::SCORE] && s < 49; ++s)
        DrawAt(im.Token[0], 28 + g + 7 * (s % 7), r + 13 * (s / 7), 1.0, 0.0, a);
    // A negative total gets a minus sign picture and shifts 10 px right. From 20 up, the digits
    // are spaced 19 px apart instead of 16.
    if (p->Points != 0) {
        DrawAt(im.Battle[25], 48, 387, 1.0, 0.0, a);
        const int v = std::abs(p->Points);
        const int spacing = v < 20 ? 16 : 19;
        if (p->Points < 0) {
            DrawAt(im.UI[2], 38, 396, 1.0, 0.0, a);
            DrawNumber(DIGITS::CROWN, v, 58, 396, spacing);
        } else {
            DrawNumber(DIGITS::CROWN, v, 48, 396, spacing);
        }
    }
    const int n = static_cast<int>(p->Dependency.size());
    const int step = DependencyStep(n);
    const CTableInput& table = TableInput();
    // The dependency cursor shows only in the local human's turn.
    const bool cursorRow = b && table.SelectArea == CTableInput::AREA_DEPENDENCY && LocalHumanTurn();
    for (int j = 0; j < n; ++j) {
        const CCard& d = *p->Dependency[j];
        const double y = 276 + j * step;
        DrawAt(CardPicture(2, d.Image()), 118 + g, y, 1.0, 0.0, a);
        if (d.Id == CARDID::S01_ROYALCOLONY)
            for (int t = 0; t < d.Counter && t < 49; ++t)
                DrawAt(im.Token[0], 103 + g + 5 * (t % 7), y - 21 + 13 * (t / 7), 0.9, 0.0, a);
        const bool here = cursorRow && table.Cursor == j;
        if (d.Keep) {
            const CardPlace& kept = PlaceOf(*d.Keep);
            if (here) DrawAt(im.Battle[33], kept.X, kept.Y, 1.0, 0.0, a);
            // The kept card is not drawn while the drag holds this dependency card.
            if (!(table.Drag.Active && table.Drag.Card.get() == &d))
                DrawAt(CardPicture(2, d.Keep->Image()), kept.X, kept.Y, 1.0, 0.0, a);
        } else if (here) {
            // An empty keep slot under the cursor pulses.
            DrawAt(im.Battle[18], 136, y, 1.0, 0.0, Pulse(Frame, 5));
        }
    }
    return 0;
}

// ===========================================================================
// ORightHand

ORightHand::ORightHand() {
    const CImage& im = Images();
    // Each button raises its own event when pressed. CommandValue of the phase button is set in
    // Move.
    PhaseButton = UtilObjectButton(im.Battle[34], im.Battle[35], im.Battle[36], EVKIND::END_PHASE_BUTTON);
    PhaseButton.GlowMode = 2;
    PayButton = UtilObjectButton(im.Battle[77], im.Battle[78], im.Battle[77], EVKIND::PAYMENT_BUTTON);
    PayButton.GlowMode = 1;
    PayButton.PressShift = 1;
    HelpButton = UtilObjectButton(im.Help[0], im.Help[1], im.Help[2], EVKIND::TUTORIAL_OPEN);
    HelpButton.GlowMode = 2;
    LeaveButton = UtilObjectButton(im.Battle[110], im.Battle[111], im.Battle[110], EVKIND::EXIT_BUTTON);
    LeaveButton.GlowMode = 1;
    LeaveButton.PressShift = 1;
}

// The panel slides from x 1114 to 934 over 20 frames. At frame 10, t=0.5 gives 1.5*0.5*180 = 135,
// so x = 979.
double ORightHand::PanelX() const {
    const double t = std::min(Frame / 20.0, 1.0);
    return 1114 - (2 - t) * t * 180;
}

// The strip grows 80 px per counter kind (at least one) plus 180 px as open goes to 15. With open
// 15 and 2 kinds it starts 170 px left of the panel.
double ORightHand::StripLeft(double panelX, int open, int kinds) {
    return panelX + 170 - E3(open / 15.0) * (std::max(kinds, 1) * 80 + 180);
}

int ORightHand::PayOneCoin() {
    CBattle* b = Battle();
    CGamePlayer* p = LocalPlayer();
    // When paying is not possible, payment mode ends, which closes the strip.
    if (!b || !p || b->Phase != PHASE::MAIN || !LocalHumanTurn() || p->Counter[TOKEN::COIN] <= 0) {
        Payment = false;
        return 0;
    }
    // One coin token is taken from the counter and one coin is added, as two raised events.
    CBattle::Raise(EVKIND::COUNTER, p->PlayerNumber, TOKEN::COIN, -1, RelayCodeOf(EVKIND::COUNTER), 30);
    CBattle::Raise(EVKIND::COIN, p->PlayerNumber, 1, -1, RelayCodeOf(EVKIND::COIN), 30);
    return 1;
}

int ORightHand::Move() {
    ++Frame;
    const CBattle* b = Battle();
    const CGamePlayer* p = LocalPlayer();
    CInputState& in = Input();
    const int mx = in.MouseX, my = in.MouseY;
    const double px = PanelX();
    const bool mine = LocalHumanTurn();

    // The phase button eases to y 564 in the local human's turn and to 635 otherwise, covering a
    // fifth of the distance each frame.
    PhaseY += ((mine ? 564 : 635) - PhaseY) / 5;
    // The phase is carried in the button's command value, offset by 100.
    if (b) PhaseButton.CommandValue = b->Phase + 100;
    PhaseButton.Update(b && b->CurrentPlayer && mine && mx > 827 && mx < 951 && my > PhaseY - 35 && my < PhaseY + 35);

    PayButton.Update(std::hypot(mx - (px + 3), my - 517) < 24);
    // Payment mode opens when the pay button's event is taken from the main queue. Only a refused
    // PayOneCoin ends it.
    if (Queues().Take(kMainQueue, EVKIND::PAYMENT_BUTTON, nullptr)) Payment = true;
    // Open counts frames toward the 15 of a fully open strip.
    if (Payment) Open = std::min(Open + 1, 15);
    else Open = std::max(Open - 1, 0);
    // Each unconsumed click inside the open strip pays one coin and is then consumed.
    if (Payment && p && in.PrimaryClick && !in.Consumed) {
        const double left = StripLeft(px, 15, p->CounterKinds);
        if (mx > left && mx < 1024 && my > 458 && my < 526) {
            PayOneCoin();
            in.Consumed = true;
        }
    }

    HelpButton.Update(std::hypot(mx - (px + 52), my - 575) < 24);
    // The leave button exists only in local-only games or when the local player number is 9.
    const bool leave = World().LocalOnly || (b && b->LocalPlayerNumber == 9);
    LeaveButton.Update(leave && mx > -7 && mx < 103 && my > -9 && my < 47);
    return 0;
}

int ORightHand::Draw() {
    const CImage& im = Images();
    const double px = PanelX();
    const CBattle* b = Battle();
    const CGamePlayer* p = LocalPlayer();
    DrawAt(im.Battle[5], px, 527);
    // The counter strip opens over the panel, leftwards from under its button.
    if (Open > 0 && p) {
        // The strip is drawn from its left edge across to x 1024, with its end piece 30 px left of
        // it.
        const double s = StripLeft(px, Open, p->CounterKinds);
        plat::DrawExtendGraph(static_cast<int>(s), 458, 1024, 526, im.Battle[80], true);
        DrawAt(im.Battle[79], s - 30, 492);
        double x = s + 40;
        // Only counters above 0 are listed, 70 px apart, with a label when one exists.
        for (int k = 0; k < TOKEN::MAX; ++k) {
            if (p->Counter[k] <= 0) continue;
            DrawAt(im.CounterIcon[k], x, 485);
            DrawNumber(DIGITS::WHITESMALL, p->Counter[k], static_cast<int>(x), 485, 0);
            if (k < static_cast<int>(im.TokenLabel.size()) && im.TokenLabel[k]) {
                im.TokenLabel[k]->Place(x, 512);
                im.TokenLabel[k]->Draw(grad::kWhite, grad::kNone, 255);
            }
            x += 70;
        }
    }
    PayButton.DrawButton(static_cast<int>(px + 3), 520, 1.0, false);
    HelpButton.DrawButton(static_cast<int>(px + 52), 575, 1.0, false);
    // The phase button is hidden once it has eased down to its resting place.
    if (b && b->CurrentPlayer && PhaseY < 634) PhaseButton.DrawButton(889, static_cast<int>(PhaseY), 1.0, false);
    if (World().LocalOnly || (b && b->LocalPlayerNumber == 9))
        LeaveButton.DrawButton(48, 19, std::min(Frame / 20.0, 1.0), false);
    return 0;
}

// ===========================================================================
// OLeftHand

OLeftHand::OLeftHand() = default;

// The left panel slides from x -60 to 42 between frames 25 and 45.
double OLeftHand::BaseX() const { return E5((Frame - 25) / 20.0) * 102 - 60; }

void OLeftHand::TakeViewMessage(const EvPack& ev) {
    if (ev.Kind == EVKIND::VIEW_COINS) {
        Flash = 255;
        return;
    }
    if (ev.Kind != EVKIND::VIEW_ACTION_WINDOW) return;
    const CBattle* b = Battle();
    // Action windows of other players are ignored.
    if (!b || ev.Value[0] != b->LocalPlayerNumber) return;
    std::string text = sjis::FromField(ev.Text, sizeof ev.Text);
    // A new text, or the reveal text, starts a fresh card list. The same text again adds to the
    // cards already shown.
    if (text != PanelText || text == "手札を公開しました") PanelCards.clear();
    // Card pictures are read from Value[1] to Value[31] and stop at the first zero. Pictures out
    // of range are logged and skipped, and at most 31 are kept.
    for (int i = 1; i < 32 && ev.Value[i] != 0; ++i) {
        if (ev.Value[i] < 0 || ev.Value[i] >= IMGMAX::CARD) {
            plat::LogPrintf("Warning: revealed card picture out of range: %d\n", ev.Value[i]);
            continue;
        }
        if (PanelCards.size() < 31) PanelCards.push_back(ev.Value[i]);
    }
    PanelText = text;
    // Texts over 28 bytes get a '%' between the first 28 bytes and the rest, and the label is made
    // 421 px wide instead of 426.
    const bool longText = sjis::ByteLength(text) > 28;
    std::string shown = text;
    if (longText) {
        const std::string head = sjis::CutToBytes(text, 28);
        shown = head + "%" + text.substr(head.size());
    }
    PanelLabel = std::make_shared<CGradText>(16, shown, Images().FontMessage, 1, longText ? 421 : 426, 11);
    // Counter 0, not closing, starts the panel opening.
    PanelCounter = 0;
    PanelClosing = false;
    Sounds().Play(kWindowSound);
}

int OLeftHand::Move() {
    ++Frame;
    if (Flash > 0) Flash = std::max(Flash - 10, 0);
    // PanelCounter -1 means closed. Counting up from 0 means opening or open. When closing, it
    // counts down from 20 and then returns to -1.
    if (PanelCounter >= 0) {
        if (PanelClosing) {
            if (--PanelCounter <= 0) {
                PanelCounter = -1;
                PanelClosing = false;
            }
        } else {
            ++PanelCounter;
            CInputState& in = Input();
            // A click inside the panel, or 600 frames open, starts the close. A click is then
            // consumed.
            const bool click = in.PrimaryClick && !in.Consumed && in.MouseX >= -27 && in.MouseX < 212 &&
                               in.MouseY > 403 && in.MouseY < 533;
            if (click || PanelCounter > 600) {
                if (click) in.Consumed = true;
                PanelCounter = 20;
                PanelClosing = true;
                // The text is cleared, so a later message with the same text starts a fresh card
                // list.
                PanelText.clear();
            }
        }
    }
    return 0;
}

int OLeftHand::Draw() {
    const CImage& im = Images();
    const double u = std::min(Frame / 30.0, 1.0);
    // The pedestal rises from y 700 to 563 over 30 frames, turning from pi radians to upright.
    DrawAt(im.Battle[3], 51, 700 - E5(Frame / 30.0) * 137, 1.0, kPi * (1 - u) * (1 - u));
    const double x = BaseX();
    DrawAt(im.Battle[4], x, 507);
    DrawAt(im.Battle[29], x + 6, 467);
    const CBattle* b = Battle();
    const CGamePlayer* p = LocalPlayer();
    if (p) {
        // The top of the deck shows its face only when the card is known.
        if (!p->Deck.empty() && (p->Deck.back()->Status & CARDSTATUS::KNOWN))
            DrawAt(CardPicture(1, p->Deck.back()->Image()), x + 6, 465, 0.75);
        DrawNumber(DIGITS::COINSMALL, static_cast<int>(p->Deck.size()), static_cast<int>(x + 5), 466, 10);
        const int count = static_cast<int>(p->Discard.size());
        const bool mine = LocalHumanTurn();
        // Hand cards still flying to the discard pile are not shown on it yet.
        const auto* graphs = dynamic_cast<const OCardGraphs*>(Parent ? Parent->FindChild(GAMEDEPTH::CARD_GRAPHS) : nullptr);
        // In the local turn, cards still flying to the discard pile are left out. With count 5 and
        // 2 flying, index 2 is shown. When all are flying, nothing is shown.
        const int flying = graphs ? graphs->FlyingToDiscard() : 0;
        if (count > 0 && (!mine || count > flying)) {
            const int at = mine ? count - flying - 1 : count - 1;
            DrawAt(CardPicture(2, p->Discard[at]->Image()), x - 6, 554);
            DrawNumber(DIGITS::WHITESMALL, count, static_cast<int>(x - 4), 554, 11);
        }
        if (mine && b && b->State == 1) {
            // The coin count is clamped to 0..999 for the big digits.
            DrawNumber(DIGITS::COINBIG, std::clamp(b->Coins, 0, 999), 120, 543, 0);
            if (Flash > 0) DrawAt(im.Battle[40], 120, 543, 1.0, 0.0, Flash, plat::kBlendAdd);
        }
    }

    if (PanelCounter > 0) {
        // The panel opens vertically to 57 px above and below y 468. The label and cards appear
        // once it has been open 18 frames.
        const double o = E3(std::min(PanelCounter / 20.0, 1.0));
        plat::DrawExtendGraph(0, static_cast<int>(468 - 57 * o), 186, static_cast<int>(468 + 57 * o), im.Battle[80], true);
        DrawAt(im.Battle[38], 97, 468 - 64 * o, 1.0, 0.0, 255, plat::kBlendAlpha, true);
        DrawAt(im.Battle[39], 97, 468 + 62 * o, 1.0, 0.0, 255, plat::kBlendAlpha, true);
        if (PanelCounter > 18 && !PanelCards.empty()) {
            if (PanelLabel) PanelLabel->Draw(grad::kWhite, grad::kNone, 255);
            const int n = static_cast<int>(PanelCards.size());
            // The cards' spacing shares 128 px, capped at 50, centred at x 92. For 2 cards it is
            // 50, for 5 cards it is 32.
            const double v = std::min(128.0 / (std::max(n, 2) - 1), 50.0);
            const double x0 = 92 - v * (n - 1) / 2;
            for (int i = 0; i < n; ++i) DrawAt(CardPicture(2, PanelCards[i]), x0 + v * i, 478);
        }
    }
    return 0;
}

// ===========================================================================
// OPileOpen

int OPileOpen::DiscardSpacing(int n) { return n < 16 ? 45 : (n < 31 ? 30 : 22); }

// A fresh press closes any open list. A press on the deck or discard box opens that list when it
// has cards.
int OPileOpen::Move() {
    CBattle* b = Battle();
    const CGamePlayer* p = LocalPlayer();
    CInputState& in = Input();
    const int mx = in.MouseX, my = in.MouseY;
    const bool wasOpen = DeckOpen || DiscardOpen;
    if (p && in.PrimaryHold == 1 && !in.Consumed) {
        if (DeckOpen) {
            DeckOpen = false;
        } else if (!p->Deck.empty() && InBox(mx, my, 18, 424, 78, 510)) {
            DeckOpen = true;
            Sounds().Play(kWindowSound);
            // One card sound per card, up to five.
            for (int i = 0; i < std::min<int>(5, static_cast<int>(p->Deck.size())); ++i) Sounds().Play(kCardSound);
        }
        if (DiscardOpen) {
            DiscardOpen = false;
        } else if (!p->Discard.empty() && InBox(mx, my, 14, 524, 58, 584)) {
            DiscardOpen = true;
            Sounds().Play(kWindowSound);
            for (int i = 0; i < std::min<int>(5, static_cast<int>(p->Discard.size())); ++i) Sounds().Play(kCardSound);
        }
    }
    // Moving the mouse out of a list's band closes it.
    if (DeckOpen && (my < 414 || my > 524)) DeckOpen = false;
    if (DiscardOpen && (my < 518 || my > 590)) DiscardOpen = false;
    // The counters count frames open, up to 1000, and count down when closed. Draw uses them for
    // the slide.
    DeckCounter = DeckOpen ? std::min(DeckCounter + 1, 1000) : std::max(DeckCounter - 1, 0);
    DiscardCounter = DiscardOpen ? std::min(DiscardCounter + 1, 1000) : std::max(DiscardCounter - 1, 0);

    if (DeckOpen || DiscardOpen) {
        // While a list is open, the table's detail view is turned off and every input is consumed
        // below, so the views underneath do not react. When the list closes, the mask is put back
        // to 0.
        if (b) TableInput().DetailMask = -1;
        // Detail of the card under the mouse while the secondary button is held.
        if (p && in.SecondaryHold > 0 && !in.Consumed) {
            if (DeckOpen && my >= 414 && my <= 524) {
                for (int i = 0; i < static_cast<int>(p->Deck.size()); ++i) {
                    const CCard& c = *p->Deck[i];
                    const int cx = 91 + 30 * i;
                    // Only known deck cards can be inspected. The first card within 22 px of the
                    // mouse is taken.
                    if ((c.Status & CARDSTATUS::KNOWN) && std::abs(mx - cx) <= 22) {
                        SetDetail(2, c.Image(), cx, 469, 2, 1);
                        break;
                    }
                }
            }
            if (DiscardOpen && my > 518 && my < 590) {
                // The spacing is the same as in Draw, so the hit matches the picture.
                const int s = DiscardSpacing(static_cast<int>(p->Discard.size()));
                for (int i = 0; i < static_cast<int>(p->Discard.size()); ++i) {
                    const int cx = 81 + s * i;
                    if (std::abs(mx - cx) <= 22) {
                        SetDetail(2, p->Discard[i]->Image(), cx, 554);
                        break;
                    }
                }
            }
        }
        in.Consumed = true;
    } else if (wasOpen && b) {
        TableInput().DetailMask = 0;
    }
    return 0;
}

int OPileOpen::Draw() {
    const CGamePlayer* p = LocalPlayer();
    if (!p) return 0;
    const CImage& im = Images();
    if (DeckCounter > 0) {
        const int a = DeckOpen ? 255 : static_cast<int>(std::min(DeckCounter / 20.0, 1.0) * 255);
        // The strip slides in from the left over 20 frames. Each card flies in from x 1060 over 10
        // frames, 3 frames after the one before it.
        const double left = E3(DeckCounter / 20.0) * 1024 - 1024;
        plat::SetDrawBlendMode(plat::kBlendAlpha, a);
        plat::DrawGraphF(static_cast<float>(left), 413, im.Battle[81], true);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        for (int i = 0; i < static_cast<int>(p->Deck.size()); ++i) {
            const CCard& c = *p->Deck[i];
            // A deck card that is not known is drawn with picture 0 instead of its own.
            const int pic = CardPicture(1, (c.Status & CARDSTATUS::KNOWN) ? c.Image() : 0);
            const double x = 1060 + (91 + 30 * i - 1060) * Q((DeckCounter - 3 * i) / 10.0);
            DrawAt(pic, x, 469, 0.75, 0.0, a);
        }
    }
    if (DiscardCounter > 0) {
        const int a = DiscardOpen ? 255 : static_cast<int>(std::min(DiscardCounter / 20.0, 1.0) * 255);
        const double left = E3(DiscardCounter / 20.0) * 1024 - 1024;
        plat::SetDrawBlendMode(plat::kBlendAlpha, a);
        plat::DrawGraphF(static_cast<float>(left), 517, im.Battle[83], true);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        const int s = DiscardSpacing(static_cast<int>(p->Discard.size()));
        for (int i = 0; i < static_cast<int>(p->Discard.size()); ++i) {
            const double x = 1060 + (81 + s * i - 1060) * Q((DiscardCounter - 3 * i) / 10.0);
            DrawAt(CardPicture(2, p->Discard[i]->Image()), x, 554, 1.0, 0.0, a);
        }
    }
    return 0;
}

// ===========================================================================
// OUsingCard

OUsingCard::OUsingCard() : CDisplayObject(704, -88) {}

// The card slides down past the round plate and the turn state below it and
// rests at the top of the play area, so that it never covers them.
double OUsingCard::RestY() const { return E5(Counter / 14.0) * 370 - 90; }

// Image follows the last used card when it is in range. Counter rises to 14 while there is a last
// card and the secondary button is not held; otherwise it falls, and the card slides back up.
int OUsingCard::Move() {
    const CInputState& in = Input();
    const int last = ActionLog().LastUsedCard;
    if (last > 0 && last < IMGMAX::CARD) Image = last;
    if (last != 0 && in.SecondaryHold == 0) Counter = std::min(Counter + 1, 14);
    else Counter = std::max(Counter - 1, 0);
    const double y = RestY();
    // The hit box is centred on the small card (X-1, y-16) and is 84 by 116 px.
    const bool over = Counter > 0 && std::fabs(in.MouseX - (X - 1)) <= 42 && std::fabs(in.MouseY - (y - 16)) <= 58;
    ZoomCounter = over ? std::min(ZoomCounter + 1, 14) : std::max(ZoomCounter - 1, 0);
    return 0;
}

int OUsingCard::Draw() {
    if (Counter <= 0 && ZoomCounter <= 0) return 0;
    const CImage& im = Images();
    const double y = RestY();
    DrawAt(im.Battle[103], X, y);
    DrawAt(CardPicture(1, Image), X - 1, y - 16);
    // The large picture appears to the right, its y capped at 470, fading in as
    // ZoomCounter*255/14.
    if (ZoomCounter > 0) DrawAt(CardPicture(0, Image), X + 187, std::min(y + 116, 470.0), 1.0, 0.0, ZoomCounter * 255 / 14);
    return 0;
}

// ===========================================================================
// OCardGraphs

namespace {

bool ImageOk(int image) { return image >= 0 && image < IMGMAX::CARD; }

// Each flight starts at its start point, with the medium picture, and is eased toward its target
// by Move.
std::shared_ptr<FlyingCard> MakeFlying(int kind, int image, double sx, double sy, double tx, double ty) {
    auto f = std::make_shared<FlyingCard>();
    f->Kind = kind;
    f->Image = image;
    f->Graph = CardPicture(1, image);
    f->X = f->StartX = sx;
    f->Y = f->StartY = sy;
    f->TargetX = tx;
    f->TargetY = ty;
    return f;
}

}  // namespace

int OCardGraphs::FlyingToDiscard() const {
    int n = 0;
    // Kind 1 marks a card flying from the hand to the discard pile.
    for (const auto& f : Cards) n += f->Kind == 1;
    return n;
}

// Returns 0 when the message is taken, including ones with nothing to show, such as a player
// without a panel. Returns -1 for messages it rejects or does not handle.
int OCardGraphs::TakeViewMessage(const EvPack& ev) {
    const CBattle* b = Battle();
    const int local = b ? b->LocalPlayerNumber : 0;
    switch (ev.Kind) {
        case EVKIND::VIEW_SUPPLY_TAKEN: {
            const int image = ev.Value[0], pile = ev.Value[1];
            if (pile < 0 || pile >= 14 || !ImageOk(image)) {
                plat::LogPrintf("Warning: view message 122 dropped (EvPack.Value[1]<14, EvPack.Value[1]<IMGMAX::CARD): %d %d\n",
                                pile, image);
                return -1;
            }
            // Value[2] above 10 sends the card to the deck of player Value[2]-10, so 12 means
            // player 2's deck. Otherwise it goes to that player's discard pile.
            const bool toDeck = ev.Value[2] > 10;
            const int player = toDeck ? ev.Value[2] - 10 : ev.Value[2];
            double tx, ty;
            if (player == local) {
                tx = toDeck ? kDeckX : kDiscardX;
                ty = toDeck ? kDeckY : kDiscardY;
            } else {
                // The panel y comes from the callback. Without a callback, or without a panel (y 0
                // or less), no card flies.
                const double py = PanelYOf ? PanelYOf(player) : 0;
                if (py <= 0) return 0;
                tx = kPanelX;
                ty = py;
            }
            Cards.push_back(MakeFlying(0, image, kSupplyPos[pile][0], kSupplyPos[pile][1], tx, ty));
            return 0;
        }
        case EVKIND::VIEW_MARKET_LANDED: {
            const int image = ev.Value[0], pile = ev.Value[1];
            if (pile < 0 || pile >= 14 || !ImageOk(image)) {
                plat::LogPrintf("Warning: view message 123 dropped (EvPack.Value[1]<14): %d %d\n", pile, image);
                return -1;
            }
            // The card flies from (143, 108) to its pile. Value keeps the pile so that Move can
            // mark it shown when the card lands.
            auto f = MakeFlying(2, image, 143, 108, kSupplyPos[pile][0], kSupplyPos[pile][1]);
            f->Value = pile;
            Cards.push_back(f);
            return 0;
        }
        case EVKIND::VIEW_DRAWN: {
            if (ev.Value[0] != local) return 0;
            // A card back flies left from the deck off the screen.
            auto f = MakeFlying(3, 0, 48, 465, -48, 465);
            f->Scale = 0.75;
            Cards.push_back(f);
            return 0;
        }
        case EVKIND::VIEW_HAND_TO_DISCARD: {
            const int image = ev.Value[0];
            if (!ImageOk(image)) {
                plat::LogPrintf("Warning: view message 126 dropped (EvPack.Value[1]<IMGMAX::CARD): %d\n", image);
                return -1;
            }
            const CGamePlayer* p = LocalPlayer();
            // From where the card lay in the hand (Value[1] is its serial).
            const CardPlace* at = FindPlace(ev.Value[1]);
            // The card flies from where it lay in the hand. An unknown serial or an unplaced card
            // starts at x 512.
            const double x = at != nullptr && at->X > -499 ? at->X : 512.0;
            std::shared_ptr<FlyingCard> f;
            // With cards in the discard pile, the card shrinks into it (Flags 1). With an empty
            // pile it drops off the bottom at y 700.
            if (p && !p->Discard.empty()) {
                f = MakeFlying(1, image, x, kHandY, kDiscardX, 555);
                f->Flags = 1;
            } else {
                f = MakeFlying(1, image, x, kHandY, x, 700);
            }
            Cards.push_back(f);
            return 0;
        }
        case EVKIND::VIEW_SHOW_TOP: {
            const int player = ev.Value[0], image = ev.Value[1];
            if (!ImageOk(image)) {
                plat::LogPrintf("Warning: view message 127 dropped (EvPack.Value[1]<IMGMAX::CARD): %d\n", image);
                return -1;
            }
            if (player == local) return 0;
            const double py = PanelYOf ? PanelYOf(player) : 0;
            if (py <= 0) return 0;
            plat::Random& r = plat::EffectRandom();
            // The card lands near x 855, jittered by up to 10 px in x and 20 px in y.
            const double tx = 855 + (r.Unit() * 20 - 10);
            const double ty = py + (r.Unit() * 40 - 20);
            Cards.push_back(MakeFlying(4, image, 1050, py, tx, ty));
            Sounds().Play(kCardSound);
            return 0;
        }
        case EVKIND::VIEW_NET_NOTICE: {
            int result = 0;
            // The notice is run as a show-top message for each of players 1..4. Any rejection
            // makes the result -1.
            for (int p = 1; p <= 4; ++p) {
                EvPack one = ev;
                one.Kind = EVKIND::VIEW_SHOW_TOP;
                one.Value[0] = p;
                if (TakeViewMessage(one) != 0) result = -1;
            }
            return result;
        }
        default:
            return -1;
    }
}

int OCardGraphs::Move() {
    const CInputState& in = Input();
    plat::Random& r = plat::EffectRandom();
    for (auto it = Cards.begin(); it != Cards.end();) {
        FlyingCard& f = **it;
        // t runs from 0 to 1 as Countdown falls from 20 to 0: Countdown 10 gives 0.5.
        const double t = Clamp01((20 - f.Countdown) / 20.0);
        const double e = f.Kind == 4 ? E4(t) : E3(t);
        f.X = f.StartX + (f.TargetX - f.StartX) * e;
        f.Y = f.StartY + (f.TargetY - f.StartY) * e;
        // Particles follow a card only while it is still flying.
        if (f.Countdown > 0)
            for (int i = 0; i < 3; ++i)
                AddParticle(6, 3, static_cast<float>(0.2 + r.Unit() * 0.3), 0.0f,
                            static_cast<float>(f.X + r.Unit() * 20 - 10), static_cast<float>(f.Y + r.Unit() * 20 - 10),
                            static_cast<float>(r.Unit() - 0.5), static_cast<float>(r.Unit() - 0.5), ParticleListAt(1));
        if (f.Kind == 1 && (f.Flags & 1)) f.Scale = 1.0 - 0.5 * E3(t);
        bool remove = false;
        if (f.Kind == 4) {
            f.Hovered = std::fabs(in.MouseX - f.X) <= 22 && std::fabs(in.MouseY - f.Y) <= 29;
            if (f.Hovered) SetDetail(1, f.Image, static_cast<int>(f.X), static_cast<int>(f.Y));
            // A shown card stops counting down while hovered after it lands. It fades between
            // Countdown -30 and -50: at -40 its alpha is 255*10/20 = 127.
            if (!(f.Hovered && f.Countdown <= 0)) --f.Countdown;
            if (f.Countdown < -30) f.Alpha = std::max(0, 255 * (f.Countdown + 50) / 20);
            remove = f.Countdown <= -50;
        } else {
            --f.Countdown;
            // The other kinds are removed 4 frames after they land.
            remove = f.Countdown < -4;
        }
        if (remove) {
            // A landing market card unhides its pile on the supply plate.
            if (f.Kind == 2 && Parent) {
                if (auto* supply = dynamic_cast<OSupply*>(Parent->FindChild(GAMEDEPTH::SUPPLY))) supply->MarkShown(f.Value);
            }
            it = Cards.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

int OCardGraphs::Draw() {
    for (const auto& fp : Cards) {
        const FlyingCard& f = *fp;
        const double t = Clamp01((20 - f.Countdown) / 20.0);
        // A card taken from the supply turns once around as it flies.
        const double angle = f.Kind == 0 ? 2 * kPi * (1 - t) : 0.0;
        // Cards flying to the discard pile shrink to half size along the same curve as in Move.
        const double scale = (f.Flags & 1) ? 1 - 0.5 * E3(t) : f.Scale;
        DrawAt(f.Graph, f.X, f.Y, scale, angle, f.Alpha);
    }
    return 0;
}
