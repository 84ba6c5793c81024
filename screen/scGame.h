#pragma once
// The game scene: builds the views of the table, the opponents' panels, the
// chat plate, the tutorial and, on the overlay root, the drag-selection box,
// the hint strip and the battle log; reveals them in a fixed order when the
// game starts; turns a few keys and queue messages into view changes. Its
// table (screen/TableInput.h) plays the local seat with the keys and the
// mouse. The game itself is run by the world's update, whatever scene is
// shown.
#include <deque>
#include <functional>
#include <memory>

#include "app/EvPack.h"
#include "app/GameApp.h"
#include "display/DisplayObject.h"

namespace table {
class CTableMotion;
}
class CTableInput;
struct DetailCardInfo;

// The opponent each panel 0..2 shows, by local player number (9 counts as 1).
int SeatOpponent(int localNumber, int panel);
// The y of the three panels: the panels of seated players by their place,
// the empty seats' panels stacked below them. exists[n] tells whether
// player n (1..4) is in the game.
void PanelPlaces(int localNumber, int playerCount, const bool exists[5], double outY[3]);

// The table's view messages: takes them out of the view queue, in order,
// handing each to `take`, and moves the table's delayed ones into `delayed`;
// every other record stays in its queue in its order. Then the front of
// `delayed` is released to `take` once its delay has run out (one per call).
void PumpTableMessages(std::deque<EvPack>& delayed, const std::function<void(const EvPack&)>& take);

class scGame : public IView {
public:
    scGame();
    ~scGame() override;
    int Initialize() override;
    int Move() override;
    int KeyInput() override;

    // Run by the turn engine each frame: lays out and moves the cards of the
    // piles, hands the view messages to the views that animate them (the
    // ones it does not show stay in the view queue, in order) and lets the
    // table follow the phase.
    void TableStep();
    // One view message to the view that shows it. -1 when nobody takes it.
    int DispatchViewMessage(const EvPack& ev);
    // Seats the three panels anew (view message 138).
    void Reseat();

    int StartFrame = 0;
    int BackIndex = 0;
    std::shared_ptr<table::CTableMotion> Motion;
    std::unique_ptr<CTableInput> Table;   // installed as the table and the local seat while the scene lives

private:
    // Holding the secondary button over a card shows it large, with its whole
    // rules text, until the button is let go.
    void FollowCardDetail(const DetailCardInfo& over);

    std::deque<EvPack> delayed_;   // delayed view messages of the table, released one by one
    int detailImage_ = -1;         // the card picture the detail view shows, -1 none
};

// The drag-selection box (overlay depth 4900).
class UInput : public CDisplayObject {
public:
    int Draw() override;
};

// The table background and its three ornaments (depth 1). Once the
// ornaments have faded in, the picture no longer changes: it is composed once
// into an off-screen of its own and copied whole each frame.
class OBackGround : public CDisplayObject {
public:
    explicit OBackGround(int backIndex);
    ~OBackGround() override;
    int Move() override;
    int Draw() override;
    int BackIndex;

private:
    void DrawLayers() const;
    int cache_ = 0;           // the composed picture, 0 until composed
    int cachedIndex_ = -1;    // the BackIndex the cache shows
};
