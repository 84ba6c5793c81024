#pragma once
// Where each card of the running game lies on this screen and how it moves:
// the table views' own state, kept apart from the game (the rules know piles,
// never screen positions). Places are found by the card's serial and are
// forgotten when another game starts.
#include "rules/Card.h"

struct CardPlace {
    double X = -500.0, Y = -500.0;              // current screen position
    double TargetX = -500.0, TargetY = -500.0;  // where the card moves to
    int Delay = 0;   // frames before the card's view appears (-5 drawn, -10 a new hand), then its age
};

// The card's place, made (off screen) on first use.
CardPlace& PlaceOf(const CCard& card);
// The place of a serial, nullptr when the card was never placed.
const CardPlace* FindPlace(int serial);
// Forgets every place (a new game; tests).
void ForgetPlaces();
