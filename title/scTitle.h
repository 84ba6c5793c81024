#pragma once
// The title scene: the title picture now; the main menu and its sub-screens
// hang under the same scene root.
#include "app/GameApp.h"
#include "display/DisplayObject.h"

// The title picture: the picture slides in, the logo flashes and settles, the
// prompt pulses until any command makes it blink fast and vanish.
class OTitleGraph : public CDisplayObject {
public:
    OTitleGraph();
    int Draw() override;
    int Message(int command, int v1, int v2) override;

private:
    int blinkFrame_ = -1;   // Frame at which the fast blink started, -1 before
};

class scTitle : public IView {
public:
    scTitle();
    ~scTitle() override;
    int Initialize() override;
    int Draw() override;
    int Move() override;
    int KeyInput() override;

    int Cursor = 0;
    int Choice = 0;
    int TitleState = 0;
    int Page = 0;
    int HostJoin = 0;
    int MatchKind = 0;
    int StartFrame = 0;
    int BoardBusy = 0;
};
