#pragma once
// The card detail view (overlay depth 6000) and its highlight (4500), opened
// by US::ShowCardDetail for a card picture: the large picture eases in at
// the right of the table; the highlight glows behind it.
#include "display/DisplayObject.h"

class DCardDetail : public CDisplayObject {
public:
    explicit DCardDetail(int image);
    int Move() override;
    int Draw() override;
    int Image;
    static constexpr int kX = 880, kY = 300;
};

class DCardHilight : public CDisplayObject {
public:
    explicit DCardHilight(int image);
    int Move() override;
    int Draw() override;
    int Image;
};

// Installs the factories through which the common dialogs build the detail
// view and the card-reveal dialog of this screen.
void InstallCardDialogFactories();
