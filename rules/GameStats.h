#pragma once
// Bookkeeping of what a game applied, for the balance report of simulated
// games: per seat, the cards bought, the princess backed and the cards used.
//
// The appliers of the purchases and the card uses note here what they have
// just applied, so the figures are the game's own and need no mapping of
// slots or serials to card ids after the fact (the market's slots change with
// every refill, and the recording keeps dropped records beside applied ones).
// It is not game state: it lives outside the world, enters no checksum and no
// replay, and nothing of the game reads it. A simulation installs a block for
// the games of its thread (GameStatsScope); without one, noting costs a
// thread-local load.
#include <cstdint>

#include "rules/CardData.h"

struct GameStats {
    static constexpr int SEATS = 4;
    // Purchases: cards taken from a supply pile for a price, as the game logs
    // them (購入); a gain by an effect comes at price 0 (獲得) and is not one.
    std::uint16_t Bought[SEATS][CARDID::MAX] = {};
    std::uint16_t Used[SEATS][CARDID::MAX] = {};   // cards used, from the hand or by an effect
    int Backed[SEATS] = {};                        // card id of the princess backed, 0 none
};

namespace gamestats {

// The block of the game this thread plays, or nullptr.
inline thread_local GameStats* tActive = nullptr;

inline bool Seat(int player) { return player >= 1 && player <= GameStats::SEATS; }

// `player` took card `id` from a supply pile for `price` coins.
inline void NoteTaken(int player, int id, int price, bool princess) {
    GameStats* s = tActive;
    if (s == nullptr || !Seat(player) || id <= 0 || id >= CARDID::MAX) return;
    if (princess) s->Backed[player - 1] = id;
    else if (price > 0) ++s->Bought[player - 1][id];
}

// `player` used a card of `id`.
inline void NoteUsed(int player, int id) {
    GameStats* s = tActive;
    if (s == nullptr || !Seat(player) || id <= 0 || id >= CARDID::MAX) return;
    ++s->Used[player - 1][id];
}

}  // namespace gamestats

// Installs `stats` for the games of the calling thread during the scope.
class GameStatsScope {
public:
    explicit GameStatsScope(GameStats* stats) : was_(gamestats::tActive) { gamestats::tActive = stats; }
    ~GameStatsScope() { gamestats::tActive = was_; }
    GameStatsScope(const GameStatsScope&) = delete;
    GameStatsScope& operator=(const GameStatsScope&) = delete;

private:
    GameStats* was_;
};
