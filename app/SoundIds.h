#pragma once
// Indices of the sound table, shared by the sound table and the rules.

// Sound effects.
namespace SE {
enum : int {
    SCREENSHOT = 1, CARD = 2, NEXTTURN = 3, PICK = 4, RECRUIT = 5, SHUFFLE = 6,
    SELECTA = 7, SELECTB = 8, WINDOW = 9, CHIME = 10, BUTTONPUSH = 11, BUY = 12,
    BEEP = 13, CORONATION = 14, ACCESSION = 15, SPELL = 16, DECIDE = 17,
    CANCEL = 18, BELL = 19, CURSE = 20,
};
}  // namespace SE

// Music tracks.
namespace BGM {
enum : int { NONE = 0, MENU = 1, TROOPS = 2, USER = 3, TOWNSFLOWER = 4, CORONATION = 5 };
}  // namespace BGM
