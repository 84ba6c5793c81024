#pragma once
// The pile dialogs: the carousel of one pick (DSelectPile, "カード選択") and
// of the multiple pick (DSelectPile2, "複数選択"), and the loops that run them.
#include <string>
#include <vector>

#include "display/Dialog.h"

// Where a card of a carousel stands this frame.
struct CarouselPlace {
    double X = 0, Y = 0;
    double Depth = 0;      // 0 back .. 1 front
    double Scale = 1;
};

namespace carousel {
// Horizontal radius: 220 below 21 cards, 320 from 21, plus 80 above 12.
int Radius(int n);
// DSelectPile: the centre's y (240 below 13 cards, else 278) and the
// vertical radius (20, 40 or 45 by the same sizes).
int CentreY(int n);
int VerticalRadius(int n);
// Card i of n at the given rotation (radians): angle rotation + 2 pi i / n,
// x = 512 + R sin a, y = y0 + r cos a; the front (cos a = 1) is nearest.
CarouselPlace Place(int i, int n, double rotation);
// The rotation that brings card i to the front.
double FrontRotation(int i, int n);
}  // namespace carousel

// One pick. Data: the highlighted index; command 2 (index, angle x 100000).
class DSelectPile : public CDialogWindow {
public:
    DSelectPile(const std::string& prompt, std::vector<int> images, const char* title = "カード選択");
    int Message(int command, int value1, int value2) override;
    int MoveDialog() override;
    int DrawBack() override;
    int DrawFront() override;

    // Brightness of card i: the highlighted one 195 (185 for the multiple
    // pick), the others 140 in the front half, 100 behind; picked cards 30.
    virtual int Brightness(int i, double depth) const;

    std::string Prompt;
    std::vector<int> Images;
    double Rotation = 0;         // drawn rotation, eases toward Target
    double Target = 0;
};

// The multiple pick: picked cards dimmed, the end button at (730, 443).
// Command 10 (index) adds a picked card, 20 clears them.
class DSelectPile2 : public DSelectPile {
public:
    DSelectPile2(const std::string& prompt, std::vector<int> images);
    int Message(int command, int value1, int value2) override;
    int DrawFront() override;
    int Brightness(int i, double depth) const override;
    std::vector<int> Picked;     // indices in pick order
    bool EndHovered = false;
    // The end button's live area.
    static bool OnEndButton(int mx, int my) { return mx >= 678 && mx <= 772 && my >= 423 && my <= 457; }
};

// Runs the one pick over cards of the given pictures. victimTime: the loop
// also ends when the victim's time runs out (returns -1) and only a press
// reveals. Returns the index, -1 when cancelled, stopped or out of time.
int RunPilePick(const std::string& prompt, const std::vector<int>& images, bool victimTime);
// Runs the multiple pick: fills `picked` with indices in pick order (at most
// `most`). 0, or -1 when stopped.
int RunMultiPick(const std::string& prompt, const std::vector<int>& images, int most, std::vector<int>& picked);
