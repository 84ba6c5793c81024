#pragma once
// The blocking full-screen effects of the game: recruit, coronation,
// ascension, the three princess cut-ins and the turn banner. Each effect
// counts its age in Frame (incremented at the start of its Draw), draws
// itself, and answers Message(0, ...) with 1 once it has finished.
#include "display/DisplayObject.h"

// Depths on the overlay root.
constexpr int kTurnBannerDepth = 7499;
constexpr int kEffectDepth = 7500;
constexpr int kCutinDepth = 8000;
// A card-effect dialog that stays live (moved) while an effect plays.
constexpr int kLiveDialogDepth = 4980;

// Effect kinds of PlayEffect.
namespace EFFECT {
enum { RECRUIT = 0, CORONATION = 1, ASCENSION = 2, CUTIN_NELLVANE = 3, CUTIN_YARROWEN = 4, CUTIN_SORREL = 5,
       MYTURN = 6 };
}

// Base of the effects: a full-screen object at (0, 0) that is never moved by
// its parent's traversal in a way that matters (Move does nothing).
class UEffect : public CDisplayObject {
public:
    UEffect();
    // 0: 1 when finished, else 0 (the effect may emit particles here).
    int Message(int command, int value1, int value2) override;
    // Whether the effect has run its course.
    virtual bool Finished() const = 0;
    // Called from Message(0) before the finished test.
    virtual void Emit() {}
};

class URecruit : public UEffect {
public:
    int Draw() override;
    bool Finished() const override { return Frame >= 91; }
    void Emit() override;
};

class UCoronation : public UEffect {
public:
    int Draw() override;
    bool Finished() const override { return Frame > 90; }
};

class UAscension : public UEffect {
public:
    int Draw() override;
    bool Finished() const override { return Frame >= 121; }
    void Emit() override;
};

// A princess picture sweeping across the screen over a band of speed lines.
class UCutin : public UEffect {
public:
    // princess: princess number (large picture); total: frames of the sweep;
    // fromLeft: enters from the left instead of the right.
    UCutin(int princess, int total, bool fromLeft);
    int Draw() override;

protected:
    int Princess;
    int Total;
    bool FromLeft;
};

class UCutinNELLVANE : public UCutin {
public:
    UCutinNELLVANE();
    bool Finished() const override { return Frame >= 101; }
    void Emit() override;
};

class UCutinYARROWEN : public UCutin {
public:
    UCutinYARROWEN();
    bool Finished() const override { return Frame >= 101; }
    void Emit() override;
};

class UCutinSORREL : public UCutin {
public:
    UCutinSORREL();
    bool Finished() const override { return Frame > 80; }
};

// The turn banner: finishes at once for PlayEffect and then runs on by
// itself, removing itself after 80 frames.
class UItsmyturn : public UEffect {
public:
    int Draw() override;
    bool Finished() const override { return true; }
};

// Blocking: plays effect `kind` (EFFECT::...) on the overlay root and runs
// frames until it has finished; the game is not updated meanwhile (only a
// card-effect dialog at depth 4980 is moved, and both particle lists).
// Other kinds do nothing. Returns 0 (-1 without an overlay root).
int PlayEffect(int kind);
// The view messages 129..133 at the view queue's front, tested in that order:
// takes one and plays its effect (recruit, coronation, ascension, Yarrowen,
// Sorrel). Returns 1 when an effect was played, else 0.
int PlayQueuedEffect();
// True while PlayEffect runs its frames.
bool EffectLoopActive();
