#pragma once
// The opponent panels on the right edge of the game screen: one per other
// seat, with the player's piles, counters, princess and last turn.
//
// A panel rests with its hand and counters icons beyond the right edge and
// stands out (60 pixels further left) while it is that player's turn or the
// mouse is near. Clicking the icons or the top cards opens peeks of the
// player's hand, Deck and Discard and the strip of its six counters. The
// panel reads the world and the battle every frame; the only thing it ever
// posts is the target button's command 112 (the buyout's choice of victim).
#include <memory>
#include <string>
#include <vector>

#include "app/EvPack.h"
#include "display/Dialog.h"
#include "display/DisplayObject.h"

class CBattle;
class CCard;
class CGamePlayer;
class CGradString;
class CGradText;

class OPlayerS : public CDisplayObject {
public:
    // panelNo 1..3; playerNumber the seat shown; x, y the panel's place.
    OPlayerS(int panelNo, int playerNumber, double x, double y);
    ~OPlayerS() override;
    int Move() override;
    int Draw() override;
    // The panels enter one after another: Frame starts at -6 x panel number.
    int Show() override;
    // Any command with value1 = y: slide to y over 20 frames.
    int Message(int command, int value1, int value2) override;

    // Peeks, in this order.
    enum Peek : int { PEEK_HAND = 0, PEEK_DECK = 1, PEEK_DISCARD = 2, PEEKS = 3 };

    // The revealed-cards panel (the cards an effect showed of this player).
    struct RevealedPanel {
        bool Open = false;
        int Counter = 0;
        std::vector<int> Cards;          // image indexes, at most 31
        std::string LastText;            // UTF-8 as it arrived ("" once closed)
        bool LongText = false;           // more than 28 bytes: two lines
        std::shared_ptr<CGradText> Text;
    };

    int PanelNo;
    int SeatNo;
    int PrincessCounter = 0;
    int ActiveCounter = 0;               // 0..20
    int SlideLeft = -1;                  // frames left of a slide, -1 none
    double SlideFromY = 0, SlideToY = 0;
    double HandIconX = 0;
    int HistoryCounter = 0;              // 0..20
    std::shared_ptr<CGradString> NameString;
    std::string NameShown;               // the name NameString was built from
    bool PeekOpen[PEEKS] = {};
    int PeekCounter[PEEKS] = {};
    bool StripOpen = false;
    int StripCounter = 0;                // 0..15
    int HandHover = 0, CountersHover = 0;  // 0..15
    std::unique_ptr<UtilObjectButton> TargetButton;  // only with A02_BUYOUT in the market
    int TargetCounter = 0;               // 0..20
    RevealedPanel Revealed;

    // The player shown, or null when the seat is empty (looked up each frame,
    // so a player replaced or removed is never read through a stale pointer).
    CGamePlayer* Player() const;
    // The target button's centre for the current counter.
    int TargetButtonX() const;
    // X - 30: the left reference of the plate's contents.
    double Edge() const { return X - 30; }
    // Shows the cards an effect revealed for this panel's seat (view record 135).
    void TakeRevealed(const EvPack& ev);

private:
    void UpdateName(const CGamePlayer* p);
    void MoveRevealed();
    void MoveDetails(CGamePlayer* p, CBattle* b);
    void DrawPrincessRow(const CGamePlayer* p) const;
    // Place k of the princess row (the Dependency cards, then the Domain
    // cards): the card and its x.
    const CCard* RowCard(const CGamePlayer* p, int k, double* x) const;
    void DrawPeeks(const CGamePlayer* p) const;
    void DrawCounterStrip(const CGamePlayer* p) const;
    void DrawHistory() const;
    void DrawRevealed() const;

    bool maskSet_ = false;               // this panel set the table's detail mask
};
