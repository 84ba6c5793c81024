#pragma once
// One player of a game: the piles of cards, the succession points, the six
// counters and the per-turn flags. Owned by the world through a shared
// pointer; `Next` links the players into a ring by turn order.
#include <cstdint>
#include <memory>
#include <string>

#include "rules/Card.h"

class CIntelligence;
class CBattle;
struct PlayerResultRecord;
struct PileStatistics;

// Counter kinds.
namespace TOKEN {
enum : int { SCORE = 0, MINE = 1, COIN = 2, DEBT = 3, TWINS = 4, ROYAL = 5, MAX = 6 };
}  // namespace TOKEN

// Value[2] of a counter record that means a royal colony's own counter
// (Value[1] the colony's serial, or -1: off the first colony that has one)
// instead of an amount of a player's counter.
namespace COLONYMODE {
enum : int {
    COUNTER = 5,   // one counter on or off a colony (the fairies)
    USE = 6,       // the colony is used this turn: one counter on it, and no second use until the turn ends
};
}  // namespace COLONYMODE

// Ability flags of the current turn.
namespace ABILITY {
enum : int {
    BROKER = 0x1,          // a bought market card may go under the Deck
    EXTRA_TURN = 0x4,      // the player takes another turn after this one
    IN_EXTRA_TURN = 0x8,   // this turn is such an extra turn
    SWIDDEN = 0x10,        // each village used gives one more coin
    END_OF_BUY = 0x20,     // an effect runs when the buy phase ends
    BUYOUT = 0x40,
    PRINCESS_USED = 0x80,  // the princess's once-per-turn ability is used
    LENDER = 0x100,
    LEAGUE_MAID = 0x200,
    LEAGUE_MILITARY = 0x400,
    LEAGUE_MERCHANT = 0x800,
    LEAGUE_MAGIC = 0x1000,
    LEAGUE_SCHEME = 0x2000,
    NO_TAX = 0x4000,       // taxed supply piles cost no extra coin
};
}  // namespace ABILITY

class CGamePlayer {
public:
    // CloneGame (rules/GameCopy.cpp) copies the fields by name: a new one goes there too.
    CGamePlayer();
    ~CGamePlayer();
    CGamePlayer(const CGamePlayer&) = delete;
    CGamePlayer& operator=(const CGamePlayer&) = delete;

    std::string Name;               // display name, at most 7 characters (UTF-8)
    int Handle = 0;                 // connection handle of the player's machine
    int PlayerNumber = 0;           // 1..4
    int UserId = 0;                 // matching-service user id, 0 for computer players
    int Order = 0;                  // 1..4, position in the turn order
    CGamePlayer* Next = nullptr;    // next player in turn order (a ring)
    int Ability = 0;                // ABILITY bits of the current turn
    int Bonus[3] = {};              // per-turn bonus counters
    Pile Hand;                      // pile 0
    Pile Used;                      // pile 1; the last is "LastUsed"
    Pile Deck;                      // pile 2; back = top
    Pile Discard;                   // pile 3
    Pile Exiled;                    // pile 4; kept cards (pile 7) too
    CardPtr Princess;               // the backed princess, null until one is backed
    Pile Dependency;                // pile 5; each may keep one card
    Pile Domain;                    // pile 6
    int Points = 0;                 // succession points (CountPoints)
    int Counter[TOKEN::MAX] = {};   // the six counters
    int CounterKinds = 0;           // how many of the six are non-zero
    int Crowned = 0;                // 1 once the player had the coronation
    int InGame = 1;                 // 1 while the player still takes turns
    int Ready = 0;                  // ready value from the lobby entry
    int IsCPU = 0;                  // a computer player controls this player
    std::unique_ptr<CIntelligence> Intelligence;  // null for humans (unless autoplayed)
    // This machine lets a computer player play its own human seat
    // (--autoplay). Every other machine still sees a human seat that acts
    // through the relay; the flag never leaves this machine.
    int Autoplay = 0;
    // A computer player makes this seat's decisions (here or on the host).
    bool PlayedByAi() const { return IsCPU || Autoplay; }
    int SeatPosition = 0;           // screen seat relative to the local player (0 = local)

    // The pile of a code: 0 Hand, 1 Used, 2 Deck, 3 Discard, 5 Dependency,
    // 6 Domain, anything else Exiled; a code above 7 warns "不正なパイルの指定です"
    // and gives the Hand.
    Pile& PileOf(int code);

    // Piles.
    void Draw(bool newHand = false);   // newHand: one card of a whole new hand (the screen shows it slower)
    void DrawFive();
    int DiscardDeckTop(int position);        // 1 = top; returns the card id or 0
    void DiscardDeckTops(int count);
    void RevealDeckTop(int count);
    void HideDeckTop(int count);
    void ShuffleDeck();
    void ShuffleDiscard();
    void Reshuffle();
    void Cleanup();
    void EndTurnReset();
    // Takes the card out of `from` and appends it to `to`. 0, or -1 when the
    // card is not in `from`.
    int MoveCard(const CardPtr& card, int from, int to);
    // The card-play step of the use-card events. Returns UseCard's result.
    int PlayCard(const CardPtr& card, int destination);
    // Gains a card (purchases and effects): princess -> backing; 0 Hand,
    // 2 under the Deck, otherwise Discard.
    void GainCard(const CardPtr& card, int destination, bool free);
    // Backs the princess of the given card (a new card object of the battle).
    void BackPrincess(const CardPtr& princessCard);
    // Keep / recall (kinds 29 and 30).
    int KeepCard(int handIndex, int dependencyPosition);
    int RecallCard(int dependencyPosition);

    // Lookups. FindCardD returns the position in the pile, or the pile's size
    // (the end) after reporting a missing serial.
    int FindCardD(const char* caller, int line, int serial, int pileCode);
    // Searches Deck (2), Discard (3), then the kept cards (4); -1 after a report.
    int FindCardInMultiPlace(int serial, int* pileCode);
    // The card of a serial in a pile, or null (no report).
    CardPtr CardInPile(int serial, int pileCode);
    // The Dependency card that keeps `card`, or -1.
    int KeeperOf(const CCard* card) const;
    bool HasCardOfType(int pileCode, int typeBits);
    int CountOfType(int pileCode, int typeBits);
    int CountActionsUsed() const;            // type 0x10 in Used
    int PrincessId() const;                  // 0 when none
    int PrincessNumber() const;              // 1..7, 0 when none

    // The effect core: accounting, dispatch, triggers (rules/CardEffect.cpp).
    int UseCard(bool fromEffect, const CardPtr& card);

    void CountPoints();
    // Pile statistics for the result screens (pile code 7: kept cards only);
    // coin_average holds the plain sum of positive value-11 numbers.
    void Statistics(int pileCode, PileStatistics* out);
    // The statistics over Hand, Used, Deck, Discard and the kept cards
    // together, the coin average taken over all of them.
    void TotalStatistics(PileStatistics* out);
    // This player's result record (Save().Results[number - 1]), or null.
    PlayerResultRecord* Result();
};

using PlayerPtr = std::shared_ptr<CGamePlayer>;

// The deck shuffle: seed the game generator, stable-sort the pile by serial,
// then for i = 1 .. n-1 swap element i with a uniform draw from 0..i; every
// card's status bits are cleared. The result depends only on which cards are
// in the pile and on the seed.
void ShufflePileSeeded(Pile& pile, std::uint32_t seed);
