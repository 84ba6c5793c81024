#include "title/scTitle.h"

#include <algorithm>
#include <cmath>

#include "app/Config.h"
#include "app/Image2.h"
#include "app/Sound2.h"
#include "app/InputState.h"
#include "platform/Graphics.h"

namespace {

double E5(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return std::pow(t - 1.0, 5) + 1.0;
}

}  // namespace

OTitleGraph::OTitleGraph() : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 1) {}

int OTitleGraph::Draw() {
    ++Frame;
    CImage& img = Images();
    const double y = E5(std::min(Frame / 180.0, 1.0)) * 235 + 120;
    plat::DrawRotaGraph(512, static_cast<int>(y), 1.0, 0.0, img.Title[2], true);

    const int settle = std::clamp(3 * Frame, 0, 255);
    plat::SetDrawBlendMode(plat::kBlendAlpha, settle);
    plat::DrawRotaGraph(512, 161, 1.0, 0.0, img.Title[0], true);
    plat::SetDrawBlendMode(plat::kBlendAdd, 255 - settle);
    plat::DrawRotaGraph(512, 161, 1.0, 0.0, img.Title[0], true);

    const bool fast = blinkFrame_ >= 0;
    if (!fast || Frame - blinkFrame_ < 10) {
        const double speed = fast ? 40.0 : 1.5;
        const double phase = std::fmod(g_FrameCounter * speed, 200.0);
        const int alpha = static_cast<int>(std::fabs(phase * 2 - 200)) + 55;
        plat::SetDrawBlendMode(plat::kBlendAlpha, std::min(alpha, 255));
        plat::DrawRotaGraph(512, 521, 1.0, 0.0, img.Title[1], true);
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

int OTitleGraph::Message(int command, int, int) {
    if (blinkFrame_ < 0) blinkFrame_ = Frame;
    return 0;
}

scTitle::scTitle() { Images().LoadImageSet(1); }

scTitle::~scTitle() { Images().ReleaseImageSet(1); }

int scTitle::Initialize() {
    Root->AddChild(std::make_shared<ODummy>(), 0);
    Root->AddChild(std::make_shared<OTitleGraph>(), 1);
    Root->ShowTag(1);
    Sounds().StopBGM(-1);
    Sounds().PlayBGM(1);
    return 0;
}

int scTitle::Draw() {
    if (int bg = Images().Background[4]) plat::DrawGraph(0, 0, bg, false);
    return IView::Draw();
}

int scTitle::Move() { return 0; }

int scTitle::KeyInput() {
    ++StartFrame;
    return 0;
}
