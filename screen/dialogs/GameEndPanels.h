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
    DWinner(std::vector<ResultLine> lines, int start, int end);
    int Move() override;
    int Draw() override;
    std::vector<ResultLine> Lines;
    int Value, End;
};

// The experience panel with the player's dignity picture, counting up from
// the old to the new experience total.
class DEXP : public CDisplayObject {
public:
    DEXP(int oldExp, int newExp);
    ~DEXP() override;
    int Move() override;
    int Draw() override;
    // The dignity picture's number for an experience total (0..19).
    static int DignityOf(int exp);
    int Value, End;
    int Picture = 0;
};
