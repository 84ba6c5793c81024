#pragma once
// The campaign scene.
#include "app/GameApp.h"

class scCampaign : public IView {
public:
    scCampaign();
    ~scCampaign() override;
    int Initialize() override;
};
