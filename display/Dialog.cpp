// The dialog window and the push button.
#include "display/Dialog.h"

#include <algorithm>

#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/GradText.h"
#include "platform/Graphics.h"

namespace {

// Opening counts Frame up from 0, closing counts it down from 20; Progress reads Frame / 20.
constexpr int kCloseFrames = 20;
constexpr int kOpenAlphaStep = 40;
constexpr int kCloseAlphaStep = 20;
// The centre of the title plate (and of the title on it) of the framed
// window, d pixels higher when the window is open d pixels.
constexpr int kTitleX = 515, kTitleY = 218;

// A trailing separator gives an empty last piece: "a\n" gives "a" and "". Empty text gives one
// empty piece.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

void DrawCentred(int x, int y, int image) {
    // Image handle 0 is skipped.
    if (image) plat::DrawRotaGraph(x, y, 1.0, 0.0, image, true);
}

void DrawText(const CGradString& s, int alpha) {
    s.DrawGradient(grad::kTop, grad::kBottom, grad::kWhite, grad::kNone, alpha);
}

}  // namespace

// The curve rises quickly and slows near the end: t = 0.5 gives 1 - 0.125 = 0.875. Inputs outside
// 0..1 are clamped.
double EaseOut3(double t) {
    t = std::clamp(t, 0.0, 1.0) - 1.0;
    return t * t * t + 1.0;
}

// ---------------------------------------------------------------------------
// CDialogWindow

CDialogWindow::CDialogWindow(const std::string& title, const std::string& text, int style)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0), Style(style) {
    Alpha = 0;
    const int font = Images().FontDialog;
    Title = std::make_shared<CGradString>(1, title, font, 622.0, 224.0);
    for (const std::string& piece : SplitAt(text, '\n'))
        Lines.push_back(std::make_shared<CGradString>(1, piece, font, 512.0, 318.0));
    LayOutLines();
}

CDialogWindow::~CDialogWindow() {
    Lines.clear();
    Title.reset();
}

void CDialogWindow::LayOutLines() {
    const int n = static_cast<int>(Lines.size());
    // The lines are stacked around y 303 plus LineOffset: with n = 2 they sit at 288 and 318.
    for (int i = 0; i < n; ++i) Lines[i]->Place(512.0, 318.0 + LineOffset + 30.0 * i - 15.0 * n);
}

void CDialogWindow::SetLineOffset(int offset) {
    LineOffset = offset;
    LayOutLines();
}

double CDialogWindow::Progress() const { return EaseOut3(Frame / static_cast<double>(kCloseFrames)); }

int CDialogWindow::DrawAlpha() const { return std::clamp(Alpha, 0, 255); }

// While open, Alpha rises 40 per step up to 255 and Frame keeps growing; Progress clamps at 1.
// While closing, Frame falls from 20 and Removed is set once it goes below 0, after 21 steps.
// Alpha may go negative, so DrawAlpha clamps it.
void CDialogWindow::Step() {
    if (Closing == 0) {
        Alpha = std::min(Alpha + kOpenAlphaStep, 255);
        ++Frame;
    } else if (Closing == 2 && !Removed) {
        Alpha -= kCloseAlphaStep;
        --Frame;
        if (Frame < 0) Removed = true;
    }
}

int CDialogWindow::Move() {
    Step();
    return MoveDialog();
}

int CDialogWindow::Message(int command, int value1, int) {
    switch (command) {
    case 1:
        // A repeated close request does not restart the closing.
        if (Closing != 2) {
            Frame = kCloseFrames;
            Closing = 2;
        }
        break;
    case 2: Data = value1; break;
    // Code 3 runs one extra step.
    case 3: Step(); break;
    default: break;
    }
    return 0;
}

int CDialogWindow::Draw() {
    const CImage& img = Images();
    const int alpha = DrawAlpha();
    const double p = Progress();
    const double s = ScaleX;
    const int n = static_cast<int>(Lines.size());
    int d = 0;

    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    switch (Style) {
    case 0: {
        // d opens from 0 to 20 × ScaleX pixels on each side of the frame.
        d = static_cast<int>(20.0 * s * p);
        plat::DrawExtendGraph(315, 233 - d, 712, 371 + d, img.Dialog[3], true);
        DrawCentred(515, 303 - (d + 50), img.Dialog[0]);
        DrawCentred(515, 303 + (d + 50), img.Dialog[1]);
        if (d > 0) plat::DrawExtendGraph(285, 303 - d, 745, 303 + d, img.Dialog[2], true);
        // The title plate sits on the top border, clear of the text below.
        DrawCentred(kTitleX, kTitleY - d, img.Dialog[5]);
        break;
    }
    case 2: {
        const double band = 20.0 * s * p;
        DrawCentred(515, static_cast<int>(283.0 + band), img.Dialog[4]);
        // Styles 2 and 3 place the lines here on every draw, which overrides LayOutLines and so
        // LineOffset.
        for (int i = 0; i < n; ++i) Lines[i]->Place(512.0, band - 15.0 * n + 295.0 + 30.0 * i);
        break;
    }
    case 3: {
        const int h = static_cast<int>(115.0 * p);
        plat::DrawExtendGraph(225, 330 - h, 800, 330 + h, img.Dialog[8], true);
        DrawCentred(512, 319 - h, img.Dialog[6]);
        DrawCentred(513, 331 + h, img.Dialog[7]);
        // The lines slide up 20 pixels as the window opens.
        for (int i = 0; i < n; ++i) Lines[i]->Place(512.0, (20.0 - 20.0 * p) + 279.0 - 15.0 * n + 30.0 * i);
        break;
    }
    default: break;
    }
    // The blend mode is reset before the children and the text are drawn.
    plat::SetDrawBlendMode(plat::kBlendNone, 0);

    DrawBack();

    if (Style == 0 && Title) {
        Title->Place(kTitleX, kTitleY - d);
        DrawText(*Title, alpha);
    }
    for (const auto& line : Lines) DrawText(*line, alpha);

    DrawFront();
    return 0;
}

// ---------------------------------------------------------------------------
// UtilObjectButton

int UtilObjectButton::Update(bool hovered) {
    // HoverLevel climbs to 10 while hovered and falls by one per call otherwise. The hover sound
    // plays only when it reaches 1.
    Hovered = hovered;
    if (!hovered) {
        // Leaving the rect drops a press, so releasing outside sends nothing.
        PressCount = 0;
        if (HoverLevel > 0) --HoverLevel;
        return 0;
    }
    if (HoverLevel < 10) {
        ++HoverLevel;
        if (HoverLevel == 1 && SoundHover > 0) Sounds().Play(SoundHover);
    }
    const CInputState& in = Input();
    // The press sound plays once per press; PressCount counts the frames held.
    if (in.PrimaryHold > 0 && !in.Consumed) {
        if (PressCount == 0) Sounds().Play(SoundPress > 0 ? SoundPress : SE::BUTTONPUSH);
        ++PressCount;
        return 0;
    }
    if (PressCount > 0) {
        PressCount = 0;
        // A release after a press posts CommandKind, unless one is already queued, and returns 1.
        if (CommandKind != 0 && !Queues().Contains(CommandKind)) Queues().Post(CommandKind, CommandValue, -1, -1, 30);
        return 1;
    }
    return 0;
}

int UtilObjectButton::DrawButton(int x, int y, double alpha, bool mirror) const {
    const bool pressed = PressCount > 0;
    int image = ImageNormal;
    if (pressed && ImagePressed) image = ImagePressed;
    else if (Hovered && GlowMode == 0 && ImageHover) image = ImageHover;
    // PressShift moves a pressed button 2 pixels down.
    const int drawY = y + (pressed && PressShift ? 2 : 0);
    const double a = std::clamp(alpha, 0.0, 1.0);
    bool faded = a < 1.0;

    if (faded) plat::SetDrawBlendMode(plat::kBlendAlpha, static_cast<int>(a * 255));
    if (image) plat::DrawRotaGraph(x, drawY, 1.0, 0.0, image, true, mirror);
    if ((GlowMode == 1 || GlowMode == 2) && HoverLevel > 0 && ImageHover) {
        // The glow follows hover and alpha: level 5 at alpha 1 gives 127.5, truncated to 127.
        const int glow = static_cast<int>(a * HoverLevel / 10.0 * 255.0);
        plat::SetDrawBlendMode(GlowMode == 1 ? plat::kBlendAdd : plat::kBlendAlpha, glow);
        plat::DrawRotaGraph(x, drawY, 1.0, 0.0, ImageHover, true, mirror);
        faded = true;
    }
    // The blend mode is reset only when it was changed above.
    if (faded) plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

int UpdateInRect(UtilObjectButton& button, int left, int top, int right, int bottom) {
    const CInputState& in = Input();
    // The comparisons are strict, so a mouse on the border is outside.
    const bool inside = in.MouseX > left && in.MouseX < right && in.MouseY > top && in.MouseY < bottom;
    return button.Update(inside);
}
