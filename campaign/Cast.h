#pragma once
// The campaign's cast: the character ids the scripts name, the speaker's name
// shown over the message board, and which expression pictures a character
// and expression take.

// Character pictures "Book/Campaign/Character/p%02d.png" 0..12 and
// expression overlays "…/pf%02d.png" 0..38.
constexpr int kCharacterPictures = 13;
constexpr int kExpressionPictures = 39;

// The name shown for a character id; "" for ids without one.
const char* CastName(int character);

// The expression overlay of a character and expression: expression + 3 ×
// character − 7, 3 more below character 7 (so 1..3 are neutral, happy and
// troubled). Values outside the overlay pictures are returned as they are;
// the drawing skips them.
inline int ExpressionPicture(int character, int expression) {
    return expression + 3 * character - 7 + (character < 7 ? 3 : 0);
}
