#pragma once
// The card table of the game screen: where the cards of the players' piles
// lie and how they move there, and the views that show the table — the
// supply board and its hints, the local hand, the princess with the
// Dependency row, the resource panel with the phase button, the Deck and
// Discard corner with the revealed-cards panel, the pile viewers, the card in
// use and the cards flying between places.
//
// The views read the world and the battle every frame and never change the
// game themselves: a click posts a command to the main queue or takes a turn
// action, a detail-only card goes into the table's DetailCard
// (screen/TableInput.h).
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/EvPack.h"
#include "display/Dialog.h"
#include "display/DisplayObject.h"
#include "rules/Card.h"

class CBattle;
class CGamePlayer;
class CGradText;
struct SupplyPile;

namespace table {

// Easing, progress clamped to 0..1.
double Clamp01(double t);
double E3(double t);   // (t - 1)^3 + 1
double E4(double t);   // 1 - (t - 1)^4
double E5(double t);   // (t - 1)^5 + 1
double Q(double t);    // 2t - t^2

// Screen places of the supply piles 0..13 (market ring 0..7, basic piles 8..13).
constexpr int kSupplyPos[14][2] = {
    {143, 40}, {193, 74}, {243, 108}, {193, 142}, {143, 176}, {93, 142}, {43, 108},
    {93, 74},  {314, 143}, {366, 143}, {314, 73}, {366, 73},  {418, 73}, {418, 143},
};
constexpr double kDeckX = 47, kDeckY = 466;         // the local Deck
constexpr double kDiscardX = 36, kDiscardY = 554;   // the local Discard
constexpr double kHandY = 537;
constexpr double kPanelX = 1054;                    // opponents' panels, cards fly to and from here
constexpr double kPanelY[3] = {97, 237, 377};

// ---- Layouts: target place and delay of the cards of one pile ----

// Distance between hand cards: 100 below seven cards, else 600 / n.
double HandSpacing(int n);
// Card i of n at (263 + s i, 537); delay 0 (a card still waiting after a draw keeps its wait).
void LayOutHand(Pile& hand);
// Squeeze count of the play-area row for a row length estimate.
int SqueezeCount(int rowLength);
// The play-area row of one player's Used pile: the row cards in order, for
// each the card attached below it (null when none), and the squeeze count.
struct RowLayout {
    std::vector<const CCard*> Row;
    std::vector<const CCard*> Attached;
    int Squeeze = 0;
};
// Lays the Used pile out as the play-area row; every delay becomes 0. The
// row links are returned, not stored in the cards, so that a Used card that
// moves on to the Dependency row carries nothing the rules would read.
RowLayout LayOutUsed(Pile& used);
// Vertical step of the Dependency row: 120 / (n - 1) from four cards on, else 60.
int DependencyStep(int n);
// The cards kept by the Dependency cards, at (136, 276 + i step); delay 0.
void LayOutDependency(Pile& dependency);
// Domain card i at (30, 378 - 10 i); delay 0.
void LayOutDomain(Pile& domain);
// One frame of motion: the delay grows by 1; from 1 on the card moves a fifth
// of the way to its target. True when it moved more than 1.5 pixels (the
// caller adds the trail particles).
bool MoveCard(CCard& card);
// The five trail particles of a moving card (second particle list).
void AddTrail(const CCard& card);

// Keeps the layouts of the players' piles up to date and moves the cards
// once per frame: the Used cards of every player, and the local player's
// Hand, kept cards and Domain. A pile is laid out again when its cards
// change. One per game scene.
class CTableMotion {
public:
    void Step();
    // The play-area row of a player (an empty row for an unknown number).
    const RowLayout& RowOf(int playerNumber) const;
    // The panel y of each player number 1..4 (set by the scene when it seats
    // the panels); cards an opponent plays fly in from its panel.
    double PanelY[5] = {0, 97, 237, 377, 377};
    // Forgets every pile (a new game).
    void Reset();

private:
    struct Watch {
        std::vector<int> Hand, Used, Kept, Domain;
        RowLayout Row;
    };
    Watch watch_[5];
    RowLayout empty_;
};

// Serial list of a pile (what the motion compares).
std::vector<int> Serials(const Pile& pile);

// ---- Drawing helpers ----
// Image centred at (x, y); alpha 0..255 with the blend mode (alpha blending
// when below 255, or the given mode); nothing for a 0 handle or alpha <= 0.
void DrawAt(int handle, double x, double y, double scale = 1.0, double angle = 0.0, int alpha = 255,
            int blend = 1, bool turn = false);
// Card pictures by image index: 0 large, 1 medium, 2 mini; 0 for an index
// out of range.
int CardPicture(int size, int image);

// The local player's seat helpers.
CBattle* Battle();
CGamePlayer* LocalPlayer();
// The local human plays the current turn.
bool LocalHumanTurn();

// The pile the board shows at place 0..13: supply slots 0..12, and at 13 the
// curse pile (no supply slot: nothing buys it). Null out of range.
const SupplyPile* BoardPile(const CBattle& b, int place);
// The table's DetailCard gets the hand card, the Dependency card (or the card
// it keeps), the princess or the supply pile under the mouse, by the table
// geometry; the areas whose bit is set in the table's DetailMask are skipped
// (bit 0 hand, 1 supply, 2 Dependency, 3 princess); a mask of -1 fills
// nothing. Views that show detail-only cards fill it afterwards.
void FillDetailCard();

// Fills the table's DetailCard with a card shown for detail only.
void SetDetail(int presence, int image, int x, int y, int extra1 = 0, int extra2 = 0);

}  // namespace table

// Depths of the game scene's views (scene root unless stated).
namespace GAMEDEPTH {
enum : int {
    DUMMY = 0, BACKGROUND = 1, PRINCESS_FIELD = 200, ACTION_WINDOW = 300, SUPPLY = 360, SUPPLY_INFO = 380,
    CENTER_HAND = 400, LEFT_HAND = 401, RIGHT_HAND = 402, PANEL1 = 601, PANEL2 = 602, PANEL3 = 603,
    USING_CARD = 750, PILE_OPEN = 780, CARD_GRAPHS = 800, CHAT = 1000, PARTICLE = 1050, TUTORIAL = 1100,
    // overlay root
    INPUT = 4900, BATTLE_LOG = 6200, HINT = 7900,
};
}  // namespace GAMEDEPTH

// Supply board (depth 360, tag 2).
class OSupply : public CDisplayObject {
public:
    OSupply();
    int Move() override;
    int Draw() override;
    // A market pile is drawn once its first card has landed (the flying card
    // of the refill marks it); an emptied pile is hidden again.
    void MarkShown(int pile);
    bool Shown(int pile) const;
    UtilObjectButton PrincessButton;
    UtilObjectButton LogButton;
    int Glow = 0;               // princess button glow 0..13
    double TimerY = -51;        // turn timer plate
    double PrincessY() const;   // princess market button
    double PlateY() const;      // round plate

private:
    void DrawTurnState(const CBattle& b, double ly) const;
    void ExplainPileClick(const CBattle& b) const;
    bool shown_[14] = {};
};

// Pile hints (depth 380).
class OSupplyInfo : public CDisplayObject {
public:
    int Draw() override;
    // The price the local player pays for a pile's top card (never below 0).
    static int PriceFor(int pile);
};

// The local hand (depth 400, tag 1).
class OCenterHand : public CDisplayObject {
public:
    OCenterHand();
    int Move() override;
    int Draw() override;
    int Show() override;
    double Marker = -30;        // x of the cursor marker
};

// The local princess, Domain and Dependency row (depth 200, tag 1).
class OPrincessField : public CDisplayObject {
public:
    OPrincessField();
    int Move() override;
    int Draw() override;
    int Show() override;
    int Counter = 0;
    // The Dependency position whose royal colony a press at (x, y) uses, or -1.
    static int RoyalColonyAt(const CGamePlayer& p, int x, int y);

private:
    void DrawUnbacked(const CGamePlayer& p) const;
};

// Resource panel with the phase, payment, help and leave buttons (depth 402).
class ORightHand : public CDisplayObject {
public:
    ORightHand();
    int Move() override;
    int Draw() override;
    double PanelX() const;
    // Left end of the counter strip for an opening 0..15 and k counter kinds.
    static double StripLeft(double panelX, int open, int kinds);
    // A click on the open strip: outside the main phase, off the local
    // human's turn or without a coin counter the mode goes off; otherwise one
    // coin counter becomes one coin. Returns 1 when the events were raised.
    int PayOneCoin();
    double PhaseY = 635;
    int Open = 0;               // counter strip 0..15
    bool Payment = false;
    UtilObjectButton PhaseButton, PayButton, HelpButton, LeaveButton;
};

// Deck, Discard and coins, with the revealed-cards panel (depth 401).
class OLeftHand : public CDisplayObject {
public:
    OLeftHand();
    int Move() override;
    int Draw() override;
    // View messages 124 (coin flash) and 135 (revealed cards).
    void TakeViewMessage(const EvPack& ev);
    double BaseX() const;
    int Flash = 0;
    int PanelCounter = -1;      // revealed-cards panel; -1 closed and never opened
    bool PanelClosing = false;
    std::string PanelText;      // the text of the last message (UTF-8)
    std::vector<int> PanelCards;
    std::shared_ptr<CGradText> PanelLabel;
};

// Deck and Discard viewers (depth 780).
class OPileOpen : public CDisplayObject {
public:
    int Move() override;
    int Draw() override;
    bool DeckOpen = false, DiscardOpen = false;
    int DeckCounter = 0, DiscardCounter = 0;
    // Spacing of the Discard viewer's cards.
    static int DiscardSpacing(int n);
};

// The card just used (depth 750).
class OUsingCard : public CDisplayObject {
public:
    OUsingCard();
    int Move() override;
    int Draw() override;
    int Counter = 0, ZoomCounter = 0;
    int Image = 0;              // last image shown (kept while it slides out)

private:
    double RestY() const;
};

// One card flying between places.
struct FlyingCard {
    int Graph = 0;
    int Image = 0;
    double X = 0, Y = 0, TargetX = 0, TargetY = 0, StartX = 0, StartY = 0;
    double Scale = 1.0;
    int Countdown = 20;
    int Kind = 0;               // 0 bought, 1 hand to Discard, 2 market landing, 3 drawn, 4 opponent's card
    int Flags = 0;              // bit 0: shrinks while flying
    int Value = 0;              // pile of kind 2
    int Alpha = 255;
    bool Hovered = false;
};

// The flying cards (depth 800).
class OCardGraphs : public CDisplayObject {
public:
    int Move() override;
    int Draw() override;
    // View messages 122, 123, 125, 126, 127 and 128. A message with a pile or
    // picture out of range is dropped (with a log line). Returns 0 when taken,
    // -1 when dropped.
    int TakeViewMessage(const EvPack& ev);
    std::deque<std::shared_ptr<FlyingCard>> Cards;
    // Hand cards of the local player on their way to the discard pile.
    int FlyingToDiscard() const;
    // The panel y of an opponent (0 when it has no panel).
    std::function<double(int playerNumber)> PanelYOf;
};
