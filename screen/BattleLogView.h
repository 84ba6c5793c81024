#pragma once
// The battle log view: the game record read during a game, laid over the
// game screen on the overlay root.
//
// The entries scroll on the left half (drag, wheel, Up/Down, Home/End); the
// supply, the ten market cards and the seats stand on the right. While the
// view is open nothing below it reacts to the input. The close button posts
// main-queue command 113, which the game scene turns into a toggle.
#include <string>
#include <vector>

#include "display/Dialog.h"
#include "display/DisplayObject.h"

struct GameRecord;

class UBattleLog : public CDisplayObject {
public:
    UBattleLog();
    ~UBattleLog() override;
    int Move() override;
    int Draw() override;
    // 2 toggles open/closed; 0 and 1 set the open flag.
    int Message(int command, int value1, int value2) override;

    // The scroll position is the y of the first entry: 40 at the top, down to
    // min(300 - content height, 40) at the bottom.
    static constexpr double kTop = 40;
    static constexpr double kBottomLine = 300;
    double BottomLimit() const;
    // Height of all entries as laid out.
    int ContentHeight() const;
    // The scroll position that puts the last turn start at the top (within
    // the limits): where the view opens.
    double LatestTurnScroll() const;

    bool Open = false;
    // Shown outside a game (the records screen reads an old game's log): it
    // stays open without a running game.
    bool Standalone = false;
    int ViewAlpha = 0;                   // 0..255, 13 per frame
    double ScrollY = kTop;
    double Speed = 0;
    int Font = 0;                        // the text font, made on the first opening
    UtilObjectButton CloseButton;

    // One seat line of the header, in turn order.
    struct Seat {
        int Order = 0;                   // 1..4
        int PlayerNumber = 0;
        std::string Name;                // UTF-8
    };
    std::vector<Seat> Seats;

private:
    void OnOpen();
    void SyncTexts();
    // The entry's height and, for the drawer, where its parts go.
    static int EntryHeight(int code, int cardId);

    int prevMouseY_ = 0;
    int cachedStart_ = -1;               // the record the texts were converted from
    std::vector<std::string> texts_;     // entry texts in UTF-8
};
