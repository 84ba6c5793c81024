#include "title/LobbyBoard.h"

#include "title/scTitle.h"

OLobbyBoard::OLobbyBoard(scTitle* owner) : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_BOARD), owner_(owner) {}

OLobbyBoard::~OLobbyBoard() = default;

int OLobbyBoard::Move() { return 0; }

int OLobbyBoard::Draw() { return 0; }

int OLobbyBoard::Show() { return CDisplayObject::Show(); }

int OLobbyBoard::Hide() { return CDisplayObject::Hide(); }

int OLobbyBoard::Message(int, int, int) { return 0; }
