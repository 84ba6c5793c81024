#include "campaign/scCampaign.h"

#include "app/Image2.h"
#include "display/DisplayObject.h"

scCampaign::scCampaign() { Images().LoadImageSet(4); }

scCampaign::~scCampaign() { Images().ReleaseImageSet(4); }

int scCampaign::Initialize() {
    Root->AddChild(std::make_shared<ODummy>(), 0);
    return 0;
}
