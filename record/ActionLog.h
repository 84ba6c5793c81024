#pragma once
// The action log of a game: the one-line message strip that tells what just
// happened, the row of cards used or bought in the current turn (each flying in
// from where it came from) and, per player, the cards of that player's last
// turn, shown by the player panels.
//
// This object keeps data and timing only; it draws nothing. The game screen
// draws the strip and the row from the state kept here (positions, alphas,
// texts, card image indices) and calls nothing but the read-only helpers.
// Texts are UTF-8 in memory.
#include <cstdint>
#include <deque>
#include <string>

// One card of the row (and of a history). Positions are relative to the
// row's centre: the card is drawn centred at (512 + X, 422 + Y).
struct ActionLogCard {
    int Image = 0;            // image index of the card (card id for the pictures)
    int Player = 0;           // owner player number 1..4, 0 when none
    double X = 0, Y = 0;      // current position
    double TargetX = 0, TargetY = 0;
    int Kind = 0;             // 1 bought from a supply slot, 2 used or laid by a player
    int HistoryOwner = -1;    // index 0..3 of the history that takes it at the turn's end, -1 none
    int Serial = 0;           // serial of the physical card, 0 when not given
    int Age = 0;              // frames since the card was added
};

// One line of the message strip.
struct ActionLogMessage {
    std::string Text;         // UTF-8; its CP932 form is at most kMessageBytes - 1 bytes
    int Time = 0;             // frames left
    std::uint32_t Serial = 0; // running number of the line, so that a drawer can cache its rendered text
};

class CActionLog {
public:
    static constexpr int kMessageBytes = 128;  // CP932 field of a line, terminator included
    static constexpr int kHintBytes = 64;      // CP932 field of the hint, terminator included
    static constexpr double kStartOffset = 0;
    static constexpr double kStartHeight = 20;
    static constexpr int kRowCentreX = 512;    // row cards are drawn at (512 + X, 422 + Y)
    static constexpr int kRowCentreY = 422;

    // Fields in declaration order.
    int DisplayTime = 80;                      // frames a new line is shown for (from LOG_SPEED)
    std::deque<ActionLogCard> Row;             // cards of the current turn, in order
    std::deque<ActionLogCard> Histories[4];    // players 1..4: the cards of their last turn
    std::deque<ActionLogMessage> Messages;     // waiting lines; only the front one is shown
    double RowOffset = kStartOffset, RowHeight = kStartHeight;       // current frame half-width and height
    double TargetOffset = kStartOffset, TargetHeight = kStartHeight; // where they ease to
    int RowAlpha = 0;                          // 0..255, grows by 20 per frame after a change
    int LastUsedCard = 0;                      // image index the used-card view shows; 0 none
    int HintFlag = 0;                          // a hint is to be drawn this frame
    std::string HintText;                      // UTF-8; CP932 form at most kHintBytes - 1 bytes
    int TurnPlayer = 0;                        // player whose turn the row belongs to (NewTurn), 0 none

    // Adds a line to the message strip: formatted, cut to 127 CP932 bytes at a
    // character boundary, shown for the current display time. A failed format
    // is an assertion ("len!=EOF"). Returns 0 (also when quiet).
    int Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The same with a ready text (for instance an event's text, after
    // sjis::FromField).
    int LogText(const std::string& utf8);

    // Appends a card to the row and lays the row out again.
    // kind 1: bought; slotOrSeat is the supply slot it flies from (slots 0..13
    //         start at their screen positions, other slots at (-1, -270)).
    // kind 2: used or laid; slotOrSeat is the player number whose panel or
    //         pile it flies from (the origins the game screen set with
    //         SetPlayerOrigin); 0 or an unknown seat starts it off the bottom
    //         right of the screen. A used card also becomes LastUsedCard.
    // player: the owner player number (1..4, 0 none). The card goes to the
    // history of the player whose turn it is (TurnPlayer), or of the owner
    // when no turn was started. Returns -1 for a bad kind.
    int AddCard(int slotOrSeat, int image, int player, int kind, int serial = 0);

    // Start of a turn of `player`: every row card with a history owner moves
    // into that history (a history keeps only that player's last turn: it is
    // replaced, and the history of the player whose turn just ended is emptied
    // even when that turn added nothing); then the row is cleared. Returns 0.
    int NewTurn(int player);
    // Frame of the row back to its start values (the turn engine does this at
    // the start of a turn).
    void ResetRowFrame();
    // Game start: row, messages and all four histories cleared; frame values,
    // last used card, hint and turn player back to start values.
    void Reset();

    // Once per frame (turn engine): ages the front line, eases the row, and
    // takes the display time from the configuration's LOG_SPEED.
    void Update();
    void Update(int logSpeed);   // the same with an explicit LOG_SPEED (0, 1, 2)

    // The row card whose centre lies within 22 pixels horizontally and 29
    // vertically of the screen point: its image index (and its screen centre in
    // *cx, *cy when given); 0 when none.
    int CardAt(int x, int y, int* cx = nullptr, int* cy = nullptr) const;

    // Sets the hint text drawn at the mouse this frame (cut to 63 CP932 bytes).
    int SetHint(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // For the drawer: the hint of this frame, if any; clears the flag.
    bool TakeHint(std::string* text);

    // Screen position (centre of the panel or pile) that cards of a player fly
    // in from; set by the game screen when it places the panels.
    void SetPlayerOrigin(int player, int x, int y);

    // Suppresses the message strip and hints (headless simulations): Log and
    // SetHint then do nothing. The row and the histories are still kept.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    bool Quiet() const { return quiet_; }

    // Read-only helpers for the drawer.
    const ActionLogMessage* FrontMessage() const { return Messages.empty() ? nullptr : &Messages.front(); }
    // Alpha of the front line: 255, or proportionally less while its time is
    // below half the display time.
    int MessageAlpha() const;
    int RowDrawAlpha() const { return RowAlpha > 255 ? 255 : (RowAlpha < 0 ? 0 : RowAlpha); }
    // Top-left corner of a hint box w pixels wide for a hint at (px, py):
    // moved 3 pixels left and up, right edge at most 1021, top at most 581.
    static void PlaceHintBox(int px, int py, int w, int* bx, int* by);

    static int DisplayTimeFor(int logSpeed);          // 200, 80, 50
    static bool SlotPosition(int slot, int* x, int* y);  // screen position of supply slots 0..13
    // Frames the front line loses per frame with `waiting` lines waiting.
    static int DrainStep(std::size_t waiting);

private:
    void LayOutRow();
    void PushMessage(std::string text);

    bool quiet_ = false;
    std::uint32_t nextSerial_ = 1;
    int originX_[5] = {};
    int originY_[5] = {};
    bool originSet_[5] = {};
};

// The action log of the game bound to this thread (rules/Game.h), else the application's.
CActionLog& ActionLog();
CActionLog* BindActionLog(CActionLog* log);
