#pragma once
// The Internet room list of the title: the rooms of the matching service as
// the last refresh left them in the save data, one row each ("%02d. %s%s",
// "[ゲーム中]" for a room in a game), with the back, refresh and
// join-by-address buttons. It only shows the list and turns clicks into the
// title's main-queue requests; the title scene runs them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/Dialog.h"
#include "display/DisplayObject.h"

class CGradString;
class scTitle;

// Main-queue kinds the room list posts.
namespace BOARDMSG {
enum : int { JOIN_ROW = 11, BACK = 98, REFRESH = 100, BY_ADDRESS = 101 };
}

class OLobbyBoard : public CDisplayObject {
public:
    explicit OLobbyBoard(scTitle* owner);
    ~OLobbyBoard() override;
    int Move() override;
    int Draw() override;
    int Show() override;
    int Hide() override;
    // Command 1: the rows are built again from the save data's room list.
    int Message(int command, int v1, int v2) override;

    // The text of each row as shown (UTF-8), for the tests.
    const std::vector<std::string>& Rows() const { return rows_; }
    int HighlightedRow() const { return row_; }

    // Geometry, shared with the tests: the list area (exclusive bounds), the
    // row pitch, and the buttons' centres on the bottom line.
    static constexpr int kListLeft = 256, kListRight = 768, kListTop = 133, kListBottom = 471;
    static constexpr int kRowPitch = 30;
    static constexpr int kButtonY = 501;
    static constexpr int kBackX = 705, kRefreshX = 745, kAddressX = 367;
    // The row text of one room of the list.
    static std::string RowText(const std::map<std::string, std::string>& room);
    // The centre line of row r with the list scrolled by scroll (0 or below).
    static double RowCentre(int r, double scroll) { return kListTop + kRowPitch / 2.0 + kRowPitch * r + scroll; }
    double Scroll() const { return scroll_; }
    int Opening() const { return open_; }

private:
    struct Row {
        std::unique_ptr<CGradString> text;
        bool playing = false;
        bool locked = false;
        std::string seats;     // "count/players"
    };
    void Rebuild();
    bool Busy() const;
    void MoveButtons();
    void MoveList();
    int RowAt(int y) const;

    scTitle* owner_;
    std::vector<std::string> rows_;
    std::vector<Row> shown_;
    int row_ = -1;
    double scroll_ = 0;
    int open_ = 0;                 // opening counter 0..20
    bool closing_ = false;         // hidden: the counter falls, then the screen goes
    UtilObjectButton back_, refresh_, address_;
};
