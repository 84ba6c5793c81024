#pragma once
// The choices made on the table itself rather than in a window: hand
// selection, defence selection and the market picks. The hand view and the
// supply view have no selection mode of their own: these loops move the
// table's cursor (screen/TableInput.h), the hand cards' target positions (a
// selected card lies 15 pixels higher) and the supply piles' selectable
// marks, show the prompt in the simple dialog, and the views draw what they
// find.
#include <cstdint>
#include <vector>

#include "rules/Card.h"
#include "rules/RulesUi.h"

class CBattle;

namespace tablepick {

// Hand row geometry: card i of n lies at (263 + s i, 537), s = 100 below 7
// cards, else 600 / n; a selected card 15 pixels higher.
constexpr int kHandY = 537;
constexpr int kRaise = 15;
double HandX(int i, int n);
// The hand card under the mouse (medium pictures 84 x 116 at their current
// positions, the later card on top), or -1.
int HandCardAt(const Pile& hand, int mx, int my);
// The hand area in which a click confirms.
inline bool InHandArea(int mx, int my) { return mx >= 188 && mx <= 834 && my >= 458 && my <= 599; }

// Supply pile positions 0..13 of the supply board.
extern const int kPilePos[14][2];
// The supply slot (0..12) under the mouse, or -1.
int SupplySlotAt(int mx, int my);
// Whether a primary click at (mx, my) is a click on the supply for a pick.
bool InSupplyClickArea(int mx, int my);

// Sets (clears) the selectable mark of a supply pile and reads it back. The
// marks are kept here as well, so that a battle without the display byte
// still knows what is offered.
void SetSelectable(CBattle& b, int slot, bool on);
bool Selectable(int slot);
void ClearSelectable(CBattle* b);

// The bar under the prompt of a multiple hand selection: "n / m" chosen and
// the decide button that ends the selection like X.
constexpr int kPickBarDepth = 4990;
constexpr int kDecideLeft = 556, kDecideTop = 404, kDecideRight = 652, kDecideBottom = 436;
inline bool OnDecideButton(int mx, int my) {
    return mx >= kDecideLeft && mx <= kDecideRight && my >= kDecideTop && my <= kDecideBottom;
}
// The most cards a selection can end with: two of different names, else
// every eligible card.
int MostSelectable(int mode, const std::vector<std::uint8_t>& eligible);

// The loops; results as IRulesUi documents them.
int SelectHand(const HandSelectRequest& req, std::vector<int>& positions);
int SelectDefence(const DefenceSelectRequest& req, std::vector<int>& serials);
int PickMarket(const MarketPickRequest& req);
int PickMarketPair(const MarketPickRequest& req, const std::uint8_t twice[kPickSlots], int slots[2]);

}  // namespace tablepick
