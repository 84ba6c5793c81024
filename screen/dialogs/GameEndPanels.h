#pragma once
// The game-end panels on the overlay root: the winner's panel (depth 6100)
// and the experience panel (depth 6101). Plain display objects; the game's
// result handling removes them when the players leave.
#include <string>
#include <vector>

#include "display/DisplayObject.h"
#include "rules/RulesUi.h"

constexpr int kWinnerDepth = 6100;
constexpr int kExpDepth = 6101;

// One count-up step toward `end`: +200 while more than 500 below, +20 while
// more than 100 below, +5 while more than 10 below, else +1; never past end.
int CountUpStep(int value, int end);

// The winner's panel: the ranking of the game, the winner's name and
// princess, and a number that counts up from `start` to `end`.
class DWinner : public CDisplayObject {
public:
    // own: the local player's number (its row is marked; 0 or 9 none).
    DWinner(std::vector<ResultLine> lines, int start, int end, int own = 0);
    int Move() override;
    int Draw() override;
    // The row of Lines (in rank order) that is the local player's, or -1.
    int OwnRow() const;
    std::vector<ResultLine> Lines;
    int Value, End;
    int Own = 0;
};

// The two buttons under the results: back to the title (any click away from
// the table's buttons leaves as well) and play again.
constexpr int kResultButtonTop = 530, kResultButtonBottom = 568;
constexpr int kToTitleLeft = 372, kToTitleRight = 502;
constexpr int kAgainLeft = 522, kAgainRight = 652;
inline bool OnPlayAgainButton(int x, int y) {
    return x >= kAgainLeft && x <= kAgainRight && y >= kResultButtonTop && y <= kResultButtonBottom;
}

// The experience panel with the player's dignity picture, counting up from
// the old to the new experience total.
class DEXP : public CDisplayObject {
public:
    DEXP(int oldExp, int newExp);
    // The experience a dignity needs (the next dignity's threshold), or -1
    // for the last dignity.
    static int NextDignityAt(int exp);
    ~DEXP() override;
    int Move() override;
    int Draw() override;
    // The dignity picture's number for an experience total (0..19).
    static int DignityOf(int exp);
    int Value, End;
    int Start;               // the total before this game
    int Picture = 0;
};
