#pragma once
// The Internet room list of the title: the rooms of the matching service as
// the last refresh left them in the save data, one row each ("%02d. %s%s",
// "[ゲーム中]" for a room in a game), with the back, refresh and
// join-by-address buttons. It only shows the list and turns clicks into the
// title's main-queue requests; the title scene runs them.
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayObject.h"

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

private:
    scTitle* owner_;
    std::vector<std::string> rows_;
    int row_ = -1;
};
