// The corner plate and the tutorial of the game screen.
#include "screen/scGameHelp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/ErrorReport.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/GradText.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "rules/Tutorial.h"
#include "rules/World.h"

namespace {

constexpr int kTutorialOpen = 108;
constexpr int kTutorialNext = 110;
constexpr int kTutorialBack = 111;
constexpr int kFadeFrames = 24;
constexpr int kKeyRepeatAfter = 20;
constexpr int kTextLineHeight = 20;

double E3(double t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return (t - 1) * (t - 1) * (t - 1) + 1;
}

int HelpImage(int n) { return n >= 0 && n < 20 ? Images().Help[n] : 0; }

void DrawCentred(int image, int x, int y, bool mirror = false) {
    if (image) plat::DrawRotaGraph(x, y, 1.0, 0.0, image, true, mirror);
}

// A key went down this frame, or has been held long enough to repeat (every
// second frame).
bool KeyRepeats(const CInputState& in, int scanCode) {
    if (in.Pressed(scanCode)) return true;
    const int hold = in.KeyHold[scanCode];
    return !in.Consumed && hold > kKeyRepeatAfter && hold % 2 == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Corner plate

int OChatWindow::Move() {
    if (Frame < 1000000) ++Frame;
    return 0;
}

int OChatWindow::Draw() {
    DrawCentred(Images().Battle[14], 777, 11);
    if (Frame > 60) {
        const double t = (Frame - 60) / 150.0;
        const int opacity = static_cast<int>(255 - 255 * t * t);
        if (opacity > 0 && Images().Help[13]) {
            plat::SetDrawBlendMode(plat::kBlendAlpha, opacity);
            DrawCentred(Images().Help[13], 903, 509);
            plat::SetDrawBlendMode(plat::kBlendNone, 0);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Tutorial

OTutorial::OTutorial()
    : BackButton(HelpImage(9), HelpImage(10), 0, 0), NextButton(HelpImage(9), HelpImage(10), 0, 0) {
    // The buttons post through PostPage, which keeps the page sound with them.
    BackButton.GlowMode = NextButton.GlowMode = 2;
    BackButton.SoundPress = NextButton.SoundPress = SE::SELECTA;
}

const std::vector<TutorialPage>& OTutorial::Pages() const { return World().Tutorial; }

const TutorialPage* OTutorial::CurrentPage() const {
    const auto& pages = Pages();
    if (CurrentHelp < 0 || CurrentHelp >= static_cast<int>(pages.size())) return nullptr;
    return &pages[CurrentHelp];
}

void OTutorial::PostPage(int kind) {
    if (!Queues().Contains(kind)) Queues().Post(kind, -1, -1, -1, 30);
    Sounds().Play(SE::SELECTA);
}

void OTutorial::BuildTextsUpTo(int page) {
    const auto& pages = Pages();
    while (static_cast<int>(GradTexts.size()) <= page && GradTexts.size() < pages.size()) {
        const TutorialPage& p = pages[GradTexts.size()];
        GradTexts.push_back(std::make_shared<CGradText>(kTextLineHeight, p.Text, Images().FontDialog, 0,
                                                        p.BalloonX - 190, p.BalloonY - 70));
    }
}

void OTutorial::Close() { Visible = 0; }

int OTutorial::Move() {
    ++Tick;
    CInputState& in = Input();
    const int pageCount = static_cast<int>(Pages().size());
    // A new game brings a new table: start again from the first page.
    if (pageCount == 0 || static_cast<int>(GradTexts.size()) > pageCount) {
        GradTexts.clear();
        CurrentHelp = 0;
    }
    if (CurrentHelp >= pageCount) CurrentHelp = std::max(0, pageCount - 1);

    // 1. The help button.
    if (Queues().Take(kMainQueue, kTutorialOpen, nullptr) && pageCount > 0) {
        const TutorialPage* page = CurrentPage();
        // A waiting page that was shown has been tried out: go on to the next.
        const bool reached = CurrentHelp < static_cast<int>(GradTexts.size());
        if (Visible == 0 && reached && page && page->Wait && CurrentHelp + 1 < pageCount) ++CurrentHelp;
        Visible = 1;
        BuildTextsUpTo(CurrentHelp);
    }
    // 2. Hidden: fade out.
    if (!Visible) {
        if (Frame > 0) --Frame;
        return 0;
    }
    const TutorialPage* page = CurrentPage();
    if (!page) {
        Visible = 0;
        return 0;
    }

    // 3. Buttons, the balloon and the arrow keys.
    bool onControl = false;
    const auto near = [&in](int x, int y, int dx, int dy) {
        return std::abs(in.MouseX - x) < dx && std::abs(in.MouseY - y) < dy;
    };
    const bool overBack = near(kBackButtonX, kButtonY, 32, 32);
    const bool overNext = near(kNextButtonX, kButtonY, 32, 32);
    if (BackButton.Update(overBack)) PostPage(kTutorialBack);
    if (NextButton.Update(overNext)) PostPage(kTutorialNext);
    onControl = overBack || overNext;
    const bool click = in.PrimaryClick && !in.Consumed;
    if (!onControl && click && near(page->BalloonX, page->BalloonY, 200, 90)) {
        PostPage(kTutorialNext);
        onControl = true;
    }
    if (KeyRepeats(in, plat::key::Left)) PostPage(kTutorialBack);
    if (KeyRepeats(in, plat::key::Right)) PostPage(kTutorialNext);

    // 4. Fade in.
    if (Frame < kFadeFrames) ++Frame;

    // 5. Turning pages.
    if (Queues().Take(kMainQueue, kTutorialBack, nullptr)) {
        if (CurrentHelp > 0) --CurrentHelp;
    } else if (Queues().Take(kMainQueue, kTutorialNext, nullptr)) {
        if (page->Wait) {
            // The player is to try it in the game; the help button brings the next page.
            Close();
        } else if (CurrentHelp + 1 < pageCount) {
            ++CurrentHelp;
        } else {
            // Next on the last page ends the tutorial; it opens again where it stands.
            Close();
        }
    } else if (click && !onControl) {
        Close();
    }
    BuildTextsUpTo(CurrentHelp);
    VM_ASSERT(CurrentHelp<(int)GradTexts.size());

    // 6. Nothing below reacts while the tutorial is shown (the closing click included).
    in.Consumed = true;
    return 0;
}

int OTutorial::Draw() {
    if (Frame <= 0) return 0;
    const TutorialPage* page = CurrentPage();
    if (!page) return 0;
    const CImage& img = Images();
    const int opacity = std::clamp(Frame * 255 / kFadeFrames, 0, 255);

    // The dark sheet sweeps in from the left.
    if (img.Help[3]) {
        const int right = static_cast<int>(E3(Frame / 20.0) * 1024);
        if (right > 0) plat::DrawExtendGraph(0, 0, right, 600, img.Help[3], true);
    }
    plat::SetDrawBlendMode(plat::kBlendAlpha, opacity);
    // The guide, her exclamation and the marker.
    if (page->Guide >= 1) DrawCentred(img.Help[4], 225, 345);
    if (page->Guide >= 2) DrawCentred(img.Help[5], 203, 205);
    // The marker circles what the page explains: at the page's own place
    // when it gives one, else at the marker's usual place.
    if (page->Marker >= 1 && page->Marker <= 3) {
        static constexpr int kMarkerPlace[3][2] = {{314, 161}, {308, 188}, {312, 181}};
        const bool own = page->MarkerX != 0 || page->MarkerY != 0;
        DrawCentred(img.Help[5 + page->Marker], own ? page->MarkerX : kMarkerPlace[page->Marker - 1][0],
                    own ? page->MarkerY : kMarkerPlace[page->Marker - 1][1]);
    }
    // The page picture.
    if (page->Picture > 0) DrawCentred(HelpImage(page->Picture), page->PictureX, page->PictureY);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    // The buttons.
    const double alpha = Frame / static_cast<double>(kFadeFrames);
    BackButton.DrawButton(kBackButtonX, kButtonY, alpha, true);
    NextButton.DrawButton(kNextButtonX, kButtonY, alpha, false);
    // The balloon and its text.
    plat::SetDrawBlendMode(plat::kBlendAlpha, opacity);
    DrawCentred(img.Help[11], page->BalloonX, page->BalloonY);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    if (Frame >= kFadeFrames && CurrentHelp < static_cast<int>(GradTexts.size()) && GradTexts[CurrentHelp])
        GradTexts[CurrentHelp]->Draw(grad::kWhite, grad::kNone, 255);
    // The arrow bobs where the page points.
    if (page->Arrow) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, opacity);
        DrawCentred(img.Help[12], page->ArrowX, static_cast<int>(page->ArrowY + 2 * std::sin(Tick / 5.0)));
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    return 0;
}
