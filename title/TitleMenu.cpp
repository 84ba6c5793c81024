// The title's main menu (both pages, the dial, the hint line) and its pop-ups.
#include <algorithm>
#include <cmath>

#include "app/Image2.h"
#include "app/InputState.h"
#include "display/Dialog.h"
#include "display/GradText.h"
#include "platform/Graphics.h"
#include "title/scTitle.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The hint line's top-left corner and its plate.
constexpr int kHintX = 68, kHintY = 381;
constexpr int kHintLineHeight = 24;
// The dial sits at the menu's right edge, half off the screen.
constexpr int kDialX = 1000, kDialY = 305;

double E3(double t) { return EaseOut3(t); }

}  // namespace

// ---------------------------------------------------------------------------
// OTitleMenu

OTitleMenu::OTitleMenu(scTitle* owner)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_MENU), owner_(owner) {}

OTitleMenu::~OTitleMenu() = default;

int OTitleMenu::Show() {
    Frame = 0;
    highlightFrame_ = 0;
    for (int i = 0; i < 10; ++i) {
        labelAlpha_[i] = 128;
        pageAlpha_[i] = 0;
    }
    return 0;
}

int OTitleMenu::Message(int command, int, int) {
    if (command == 2) highlightFrame_ = 0;
    return 0;
}

void OTitleMenu::SetHint(int item) {
    if (item == hintItem_ && hint_) return;
    hintItem_ = item;
    hint_ = std::make_unique<CGradText>(kHintLineHeight, TitleHint(item), Images().TitleFont18, 0, kHintX + 12,
                                        kHintY + 16);
}

int OTitleMenu::Move() {
    ++Frame;
    ++highlightFrame_;
    const CInputState& in = Input();
    // The welcome text while the mouse rests on the left half, else the
    // highlighted item's hint.
    SetHint(in.MouseX <= TITLE::kHintMouseLimit ? -1 : owner_->Choice);
    if (Frame <= 30) return 0;

    const int page = owner_->Page == 2 ? 2 : 1;
    for (int item = 0; item < 10; ++item) {
        const bool onPage = (item < 5) == (page == 1);
        int& a = labelAlpha_[item];
        a = item == owner_->Choice ? std::min(a + 16, 255) : std::max(a - 8, 128);
        int& p = pageAlpha_[item];
        p = onPage ? std::min(p + 26, 255) : std::max(p - 26, 0);
    }
    static constexpr double kRowAngles[5] = {kPi / 6, kPi / 12, 0, -kPi / 12, -kPi / 6};
    const int row = std::clamp(owner_->Cursor, 0, 4);
    dialAngle_ += (kRowAngles[row] - dialAngle_) / 7.0;
    return 0;
}

int OTitleMenu::Draw() {
    const CImage& img = Images();
    // The menu's backdrop slides in from the right with the first frames.
    const double enter = E3(std::min(Frame / 30.0, 1.0));
    const int slide = static_cast<int>((1.0 - enter) * 120);
    const int enterAlpha = static_cast<int>(enter * 255);
    plat::SetDrawBlendMode(plat::kBlendAlpha, enterAlpha * 220 / 255);
    plat::DrawRotaGraph(790 + slide, 300, 1.0, 0.0, img.Title[3], true);
    // The dial turns behind the labels.
    plat::SetDrawBlendMode(plat::kBlendAlpha, enterAlpha * 150 / 255);
    plat::DrawRotaGraph(kDialX + slide, kDialY, 1.0, dialAngle_, img.Title[5], true);
    plat::DrawRotaGraph(kDialX + slide, kDialY, 1.0, 0.0, img.Title[7], true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, enterAlpha);
    plat::DrawRotaGraph(790 + slide, 34, 1.0, 0.0, img.Title[owner_->Page == 2 ? 12 : 10], true);

    // The highlighted row's glow pulses for 20 frames after each change.
    if (Frame > 30 && owner_->Cursor >= 0) {
        const double t = std::min(highlightFrame_ / 20.0, 1.0);
        const int glow = static_cast<int>(255 * (0.55 + 0.45 * (1.0 - t)));
        plat::SetDrawBlendMode(plat::kBlendAdd, glow * enterAlpha / 255);
        plat::DrawRotaGraph(TITLE::kLabelX, TITLE::kRowCentre + TITLE::kRowPitch * owner_->Cursor,
                            0.9 + 0.1 * E3(t), 0.0, img.Title[9], true);
    }

    // The labels of both pages; the page that goes fades and slides away.
    for (int item = 0; item < 10; ++item) {
        const int p = pageAlpha_[item];
        // The versus page's first row cannot be chosen: its page header says it.
        if (p <= 0 || item == 5) continue;
        const int row = item % 5;
        const double shift = (1.0 - E3(p / 255.0)) * 30.0;
        const int alpha = labelAlpha_[item] * p / 255 * enterAlpha / 255;
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        plat::DrawRotaGraph(TITLE::kLabelX + static_cast<int>(shift) + slide,
                            TITLE::kRowCentre + TITLE::kRowPitch * row, 1.0, 0.0, img.TitleMenu[item], true);
    }

    // The hint plate and its text.
    plat::SetDrawBlendMode(plat::kBlendAlpha, enterAlpha * 230 / 255);
    plat::DrawGraph(kHintX - 20, kHintY - 10, img.Title[6], true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    if (hint_) hint_->Draw(grad::kWhite, grad::kNone, enterAlpha);
    return 0;
}

// ---------------------------------------------------------------------------
// OTitlePopup

OTitlePopup::OTitlePopup(scTitle* owner, bool matchmaking)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_MENU), owner_(owner), matchmaking_(matchmaking) {}

int OTitlePopup::Move() {
    const int state = matchmaking_ ? owner_->MatchKind : owner_->HostJoin;
    const bool open = state == 1 || state == 2;
    fade_ = open ? std::min(fade_ + 1, 20) : std::max(fade_ - 1, 0);
    return 0;
}

int OTitlePopup::Draw() {
    if (fade_ <= 0) return 0;
    const CImage& img = Images();
    const int state = matchmaking_ ? owner_->MatchKind : owner_->HostJoin;
    const double t = fade_ / 20.0;
    int image, x;
    double y;
    if (matchmaking_) {
        image = state == 2 ? img.Title[27] : img.Title[26];
        x = 742;
        y = 320 + (t - 2) * t * 20;
    } else {
        image = state == 2 ? img.Title[14] : img.Title[13];
        x = 803;
        y = 220 + (t - 2) * t * 21;
    }
    plat::SetDrawBlendMode(plat::kBlendAlpha, static_cast<int>(t * 255));
    plat::DrawRotaGraph(x, static_cast<int>(y), 1.0, 0.0, image, true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}
