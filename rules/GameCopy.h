#pragma once
// A copy of a running game that plays forward on its own: a computer player
// looking ahead plays copies of the game it sits in, and nothing a copy does
// reaches the game it was made from.
//
// A copy is made at a quiet point of the game (it is being played, no card
// effect waits for a choice or an answer, no game record waits to be applied
// or is on its way through the relay); the buy step of a computer player is
// such a point. It holds its own world (settings, players, battle, supply,
// market deck, counters; every card a card of its own, the cards' links and
// the players' ring rebuilt between the copies), its own queues, action log,
// save data and generators. Every seat of a copy is played by a computer
// player with the profile of the seat's computer player (the game's cached
// profile table, not a new read), and the copy hosts itself through a
// connection that hands every record straight back to its own main queue
// (rules/DirectNetwork.h): records are applied in order and with the same
// checks as in a game, without packets.
//
// A copy runs its frames on the calling thread, binding itself for the time
// of each call (rules/Game.h), without a screen, with the game record off and
// with internal errors only logged. The thread must show no game screen (the
// screen's table step is per thread and would run on the copy's world): the
// look-ahead search (ai/Lookahead.h) plays its copies on a thread of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rules/Game.h"
#include "rules/RulesUi.h"

class CBattle;
class CDirectNetwork;
class CGameGate;
class CIntelligence;

// What a copy is made from: a game's world, its queues and its screen.
struct GameSource {
    const CWorld& world;
    const CMessageQueues& queues;
    IRulesUi* ui = nullptr;   // nullptr: a headless game

    static GameSource Of(const CGame& game) { return GameSource{game.world, game.queues, game.ui}; }
    // The game bound to this thread, or the application's own (its screen included).
    static GameSource Bound();
};

// Why the game cannot be copied now (nullptr: it is at a quiet point).
const char* CopyRefusal(const GameSource& source);

struct CloneOptions {
    // The profile for the seats the game has no computer player for (a
    // person's seat): a copy of this one's; nullptr: the profile the
    // configuration chooses, from the profile cache.
    const CIntelligence* profileForPeople = nullptr;
};

class CGameCopy {
public:
    ~CGameCopy();
    CGameCopy(const CGameCopy&) = delete;
    CGameCopy& operator=(const CGameCopy&) = delete;

    const CGame& Game() const { return *game_; }
    CDirectNetwork& Network() const { return *network_; }

    // Forgets what `seat` cannot know, drawing from `seed` (which the deciding
    // computer player takes from its own generator; the original game's
    // generator is never read): the copy's game generator, from which every
    // later shuffle of the copy is seeded, and its computer players' and
    // cosmetic generators are seeded anew; the cards of every Deck, the cards
    // in the other players' hands and the market deck change places among
    // the places that hold no known card (a card marked known stays where it is).
    void Determinize(int seat, std::uint32_t seed);

    // Runs `fn` on the copy's game, bound to this thread like a frame.
    void Run(const std::function<void(CGame&)>& fn);

    // Plays frames until `turns` more player turns have ended (the turn
    // running at the start counts when it ends), the game has ended, or the
    // copy has run `frameCap` more frames (frames inside card effects'
    // choices count too; the copy is then stalled and plays no more).
    // Returns the player turns that ended.
    int PlayTurns(int turns, long long frameCap);

    bool Over() const;            // the game has ended
    int Winner() const;           // the player who acceded, 0 while none
    bool Stalled() const { return stalled_; }
    int TurnsEnded() const { return turnsEnded_; }
    long long Frames() const { return frames_; }
    std::uint32_t Checksum() const;

private:
    friend std::unique_ptr<CGameCopy> CloneGame(const GameSource&, std::string*, const CloneOptions&);
    CGameCopy();
    void Build(const GameSource& source, const CloneOptions& options);
    // One frame of the bound copy; false once it must stop (frame cap).
    bool FrameBody();

    CHeadlessRulesUi ui_;
    std::unique_ptr<CGameGate> gate_;
    std::unique_ptr<CGame> game_;      // goes first: its queues still name the gate
    CDirectNetwork* network_ = nullptr;
    long long frames_ = 0;
    long long frameCap_ = 0;
    int turnsEnded_ = 0;
    bool stalled_ = false;
};

// A copy of the game, or nullptr with the reason in *refusal when the game
// is not at a quiet point. A copy of a copy is made the same way.
std::unique_ptr<CGameCopy> CloneGame(const GameSource& source, std::string* refusal = nullptr,
                                     const CloneOptions& options = {});
inline std::unique_ptr<CGameCopy> CloneGame(const CGame& game, std::string* refusal = nullptr,
                                            const CloneOptions& options = {}) {
    return CloneGame(GameSource::Of(game), refusal, options);
}
