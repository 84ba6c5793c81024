#pragma once
// One physical card of a game. Cards are created only by the battle (market
// deck, basic, curse and princess piles, starting decks) and live in shared
// pointers; moving a card between piles moves the pointer, never the card.
#include <memory>
#include <string>
#include <vector>

#include "rules/CardData.h"

// Pile codes as every event and effect addresses them.
namespace PILE {
enum : int {
    HAND = 0,
    USED = 1,
    DECK = 2,        // back of the vector = top of the deck
    DISCARD = 3,
    EXILED = 4,
    DEPENDENCY = 5,
    DOMAIN = 6,
    KEPT = 7,        // kept cards, stored in Exiled
};
}  // namespace PILE

// Status bits of a card.
namespace CARDSTATUS {
enum : int {
    KNOWN = 0x1,         // face up / known to all while on the Deck
    KEPT = 0x2,          // stored in Exiled as a kept card
    REMOVED = 0x4,       // removed from the game
    USED_THIS_TURN = 0x8,// on Dependency cards; cleared at the end of the owner's turn
};
}  // namespace CARDSTATUS

class CCard {
public:
    int Serial = 0;              // unique in the game: ++battle card counter
    int Id = 0;                  // card id
    int Type = 0;                // copy of the master's type bits
    int State = 0;               // per-use marks ORed in by effects; cleared on Used -> Discard
    CCardData* Data = nullptr;   // the card master record
    int Status = 0;              // CARDSTATUS bits
    int Counter = 0;             // counters lying on the card (royal colony, princess)
    CCard* Keep = nullptr;       // Dependency card: the card it keeps; Used card: next of its row
    CCard* Branch = nullptr;     // Used card laid out in the play area: the card attached below

    bool Is(int typeBits) const { return (Type & typeBits) != 0; }
    int Cost() const { return Data ? Data->Cost : 0; }
    int Image() const { return Data ? Data->Image : 0; }
    int Point() const { return Data ? Data->Point : 0; }
    const char* Name() const { return Data ? Data->Name.c_str() : ""; }
};

using CardPtr = std::shared_ptr<CCard>;
using Pile = std::vector<CardPtr>;
