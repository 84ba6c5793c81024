#pragma once
// The versus lobby screen of the title (offline and local-network games): the
// players and their seats, ready and start, the number of players, the
// supply set with its list and the host's card picker, the variant rule and
// the room's address. It only shows the lobby the world holds and turns
// clicks into the lobby's main-queue requests.
#include <memory>
#include <string>
#include <vector>

#include "display/Dialog.h"
#include "display/DisplayObject.h"

class CGradString;
class CGradText;
class scTitle;

// Main-queue kinds the lobby screen posts and takes.
namespace LOBBYMSG {
enum : int {
    SUPPLY_SET = 12, SUPPLY_CARD = 13, TAKE_SEAT = 92, READY = 93, START = 94, FEWER = 95, MORE = 96,
    VARIANT = 97, BACK = 98, RESET_READY = 120,
};
}

class OVersusLobby : public CDisplayObject {
public:
    explicit OVersusLobby(scTitle* owner);
    ~OVersusLobby() override;
    int Move() override;
    int Draw() override;
    int Show() override;
    int Hide() override;
    // Any command: the supply name shows "？？？" until the lobby's name is
    // known, and the selection is reset.
    int Message(int command, int v1, int v2) override;

    // Escape while the supply-set list or the card picker is open closes it
    // (true) instead of leaving the lobby.
    bool CloseOverlays();

    // Geometry, shared with the tests.
    // Supply slot i: 503 + 100 (i mod 5) < x < 587 + 100 (i mod 5),
    // 162 + 125 (i div 5) < y < 278 + 125 (i div 5); -1 outside.
    static int SlotAt(int x, int y);
    // The picker cell under the mouse: the card id (18..60, never 48), or 0.
    static int PickerCardAt(int x, int y, double scroll);
    static constexpr int kFirstPickerCard = 18;
    static constexpr int kLastPickerCard = 60;
    static constexpr int kSkippedPickerCard = 48;

    // State for the tests.
    bool ListOpen() const { return listState_ == 1; }
    int PickerSlot() const { return pickerSlot_; }
    int HighlightedSlot() const { return slot_; }
    const std::string& SupplyNameShown() const { return supplyNameText_; }

private:
    bool IsHost() const;
    bool Starting() const;
    void ResetSelection();
    void UpdateSupplyName();
    void MoveList();
    void MovePicker();
    void MoveSlots();
    void MoveButtons();
    void DrawPlayers() const;
    void DrawSupply() const;
    void DrawList() const;
    void DrawPicker() const;
    void DrawZoom() const;
    void SetGuide(const char* text);
    void HideDetail();
    std::string AddressLine(int port);
    // The host of a room on the network may let lost players come back.
    static bool RejoinOffered();

    scTitle* owner_;
    UtilObjectButton seat_, start_, ready_, variant_, rejoin_, fewer_, more_, back_;
    std::unique_ptr<CGradString> supplyName_;
    std::string supplyNameText_;
    bool nameKnown_ = false;         // the lobby's set name has been shown
    int market_[10] = {};            // the lobby's ten supply ids, copied while no game starts
    int popFrame_ = 0;               // frames since the supply last changed (cards pop in)
    int listState_ = 0;              // 0 closed, 1 open, 2 just closed
    double listScroll_ = 0;
    int listRow_ = -1;
    mutable std::vector<std::unique_ptr<CGradString>> listNames_;
    int pickerSlot_ = -1;            // slot being edited, -1 none
    int pickerCounter_ = 0;          // picker fade 0..14
    double pickerScroll_ = 0;
    int pickerCard_ = 0;
    bool pickerCloseHover_ = false;   // the mouse on the picker's close button
    int slot_ = -1;                  // highlighted supply slot
    int zoomCard_ = 0;               // card shown large while the secondary button is held
    int zoomFrames_ = 0;             // 0..14
    int zoomX_ = 230;
    int detailCard_ = 0;             // card shown in the card detail view, 0 none
    std::unique_ptr<CGradText> guide_;
    const char* guideText_ = nullptr;
    std::string address_;            // the host's address line
    int addressPort_ = -1;
};
