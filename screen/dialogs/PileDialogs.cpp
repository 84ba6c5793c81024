/*
 * Lays pile cards out on an elliptical carousel and runs the one-pick and multiple-pick loops over
 * it. A loop shows the dialog, steers a highlighted index by keys, the wheel and the mouse's pull,
 * and sends command 2 with the index and a target rotation scaled by 100000 each time the index
 * changes. The dialog eases its drawn rotation toward that target in MoveDialog and draws the
 * cards back to front. The multiple pick also sends command 10 for each added card and 20 to
 * clear, so the dialog's Picked mirrors the loop's list. Both loops hide the dialog on leaving
 * when the show gave a positive depth.
 */
#include "screen/dialogs/PileDialogs.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <utility>

#include "app/Image2.h"
#include "app/InputState.h"
#include "display/StdBox.h"
#include "platform/Graphics.h"
#include "screen/dialogs/DialogKit.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
const plat::Color kPaper = plat::GetColor(250, 248, 240);
const plat::Color kInk = plat::GetColor(40, 34, 90);

// The card area of both pile dialogs.
bool InCardArea(int mx, int my) { return mx >= 224 && mx <= 800 && my >= 214 && my <= 444; }
}  // namespace

namespace carousel {

// Worked: 10 cards give 220, 15 give 300 and 25 give 400.
int Radius(int n) { return (n < 21 ? 220 : 320) + (n > 12 ? 80 : 0); }
// Worked with CentreY and VerticalRadius: 10 cards give y 240 and radius 20, 15 give 278 and 40,
// and 25 give 278 and 45.
int CentreY(int n) { return n < 13 ? 240 : 278; }
int VerticalRadius(int n) { return n < 13 ? 20 : n < 21 ? 40 : 45; }

CarouselPlace Place(int i, int n, double rotation) {
    CarouselPlace p;
    // With no cards the default place is returned, which also avoids dividing by zero.
    if (n <= 0) return p;
    // Worked: with 4 cards, card 1 and rotation 0, a is pi/2. That gives x 732, y 240, depth 0.5
    // and scale 0.65.
    const double a = rotation + 2.0 * kPi * i / n;
    p.X = 512.0 + Radius(n) * std::sin(a);
    p.Y = CentreY(n) + VerticalRadius(n) * std::cos(a);
    // Depth maps cos a from -1..1 onto 0..1, so the scale runs from 0.45 at the back to 0.85 at
    // the front.
    p.Depth = (std::cos(a) + 1.0) / 2.0;
    p.Scale = 0.45 + 0.4 * p.Depth;
    return p;
}

// The negative angle cancels 2 pi i / n in Place, so card i lands at cos a = 1, the front.
double FrontRotation(int i, int n) { return n > 0 ? -2.0 * kPi * i / n : 0.0; }

}  // namespace carousel

// ---------------------------------------------------------------------------

DSelectPile::DSelectPile(const std::string& prompt, std::vector<int> images, const char* title)
    : CDialogWindow(title, "", 3), Prompt(prompt), Images(std::move(images)) {
    for (int im : Images) dlg::PrepareCard(im);
}

int DSelectPile::Message(int command, int value1, int value2) {
    if (command == 2) {
        // value2 carries the angle in radians times 100000 as an int. Data holds the highlighted
        // index that DataValue reads back.
        Data = value1;
        Target = value2 / 100000.0;
        return 0;
    }
    return CDialogWindow::Message(command, value1, value2);
}

int DSelectPile::MoveDialog() {
    // Each frame closes a quarter of the remaining gap. A gap of 1 rad becomes 0.75, then 0.5625,
    // and so on.
    Rotation += (Target - Rotation) * 0.25;
    return 0;
}

int DSelectPile::Brightness(int i, double depth) const {
    // The highlight wins over depth.
    if (i == DataValue()) return 195;
    return depth >= 0.5 ? 140 : 100;
}

int DSelectPile::DrawBack() {
    const int alpha = DrawAlpha();
    const int n = static_cast<int>(Images.size());
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<CarouselPlace> places(n);
    for (int i = 0; i < n; ++i) places[i] = carousel::Place(i, n, Rotation);
    // Sorting by rising depth draws the front cards last, so they cover the back ones. The stable
    // sort keeps index order for equal depths.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return places[a].Depth < places[b].Depth; });
    for (int i : order)
        dlg::DrawCard(dlg::kMedium, Images[i], places[i].X, places[i].Y, places[i].Scale, Brightness(i, places[i].Depth),
                      alpha);
    return 0;
}

int DSelectPile::DrawFront() {
    const int alpha = DrawAlpha();
    if (alpha <= 0) return 0;
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    // The prompt is split at newlines, and each line is centred from y 380, 20 pixels apart.
    std::istringstream lines(Prompt);
    std::string line;
    int y = 380;
    while (std::getline(lines, line)) {
        DrawTextAligned(512, y, kPaper, kInk, ::Images().FontDialog, 2, "%s", line.c_str());
        y += 20;
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

DSelectPile2::DSelectPile2(const std::string& prompt, std::vector<int> images)
    : DSelectPile(prompt, std::move(images), "複数選択") {}

int DSelectPile2::Message(int command, int value1, int value2) {
    if (command == 10) {
        // Duplicates are not checked here. RunMultiPick refuses an already-picked index before it
        // sends command 10.
        Picked.push_back(value1);
        return 0;
    }
    if (command == 20) {
        Picked.clear();
        return 0;
    }
    return DSelectPile::Message(command, value1, value2);
}

int DSelectPile2::Brightness(int i, double depth) const {
    // A picked card stays at 30 even while highlighted.
    if (std::find(Picked.begin(), Picked.end(), i) != Picked.end()) return 30;
    if (i == DataValue()) return 185;
    return depth >= 0.5 ? 140 : 100;
}

int DSelectPile2::DrawFront() {
    DSelectPile::DrawFront();
    const int alpha = DrawAlpha();
    const CInputState& in = Input();
    // EndHovered is refreshed from the current mouse each time the front is drawn.
    EndHovered = OnEndButton(in.MouseX, in.MouseY);
    const int base = ::Images().Dialog[16];
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    // A text label stands in when the button image handle is 0.
    if (base) plat::DrawRotaGraph(730, 443, 1.0, 0.0, base, true);
    else DrawTextAligned(730, 435, kPaper, kInk, ::Images().FontDialog, 2, "%s", "決定");
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    if (EndHovered && ::Images().Dialog[17]) {
        plat::SetDrawBlendMode(plat::kBlendAdd, alpha / 2);
        plat::DrawRotaGraph(730, 443, 0.55, 0.0, ::Images().Dialog[17], true);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    // The order of the picks, over the picked cards.
    const int n = static_cast<int>(Images.size());
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    for (int k = 0; k < static_cast<int>(Picked.size()); ++k) {
        // Each pick number is drawn at the card's current eased place, so it follows the carousel
        // as it turns.
        const CarouselPlace p = carousel::Place(Picked[k], n, Rotation);
        DrawNumber(DIGITS::WHITESMALL, k + 1, static_cast<int>(p.X), static_cast<int>(p.Y), 0);
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// The loops

namespace {

// Turns the highlight of a carousel by keys, the wheel and the mouse outside
// the middle band. Returns the new index.
struct CarouselSteering {
    int Index = 0;
    double Pull = 0;      // the mouse's pull accumulated outside x 462..562

    int Steer(const CInputState& in, int n) {
        if (n <= 0) return Index;
        // Later tests win within a frame: the wheel overrides the keys, and the mouse pull
        // overrides both.
        int step = 0;
        if (!in.Consumed) {
            if (dlg::Repeating(in.VButtonHold[1])) step = -1;
            if (dlg::Repeating(in.VButtonHold[2])) step = 1;
            if (in.Wheel > 0) step = -1;
            if (in.Wheel < 0) step = 1;
        }
        if (in.MouseUsedLast && InCardArea(in.MouseX, in.MouseY) && !DSelectPile2::OnEndButton(in.MouseX, in.MouseY)) {
            // Worked: with the mouse at x 300, d is -162 and the pull grows by -0.108 per frame.
            // It passes -1 on the tenth frame and steps left, then starts again. Inside the middle
            // band, or away from the card area, the pull resets.
            const int d = in.MouseX < 462 ? in.MouseX - 462 : in.MouseX > 562 ? in.MouseX - 562 : 0;
            Pull = d == 0 ? 0 : Pull + d / 1500.0;
            if (Pull >= 1) step = 1, Pull = 0;
            if (Pull <= -1) step = -1, Pull = 0;
        } else {
            Pull = 0;
        }
        if (step != 0 && n > 1) {
            // The double modulo keeps the index in 0..n-1, so stepping back from 0 gives n-1. With
            // one card nothing moves and no sound plays.
            Index = ((Index + step) % n + n) % n;
            dlg::CursorSound();
        }
        return Index;
    }
};

void SendIndex(int depth, int index, int n, double* rotation) {
    // Turn the short way round from the current rotation.
    const double target = carousel::FrontRotation(index, n);
    double best = target;
    if (n > 0) {
        const double full = 2.0 * kPi;
        // The target is shifted by whole turns to lie nearest the current rotation. Worked: with 8
        // cards, going from index 7 (rotation -5.50) to index 0 (target 0) gives round(-0.875) =
        // -1, so the new rotation is -6.28, one card step rather than most of a turn back.
        best = target + std::round((*rotation - target) / full) * full;
    }
    *rotation = best;
    US::SendCardDialog(depth, 2, index, static_cast<int>(best * 100000.0));
}

}  // namespace

int RunPilePick(const std::string& prompt, const std::vector<int>& images, bool victimTime) {
    const int depth = US::ShowCardDialog(std::make_shared<DSelectPile>(prompt, images), false);
    const int n = static_cast<int>(images.size());
    CarouselSteering steer;
    double rotation = 0;
    // Index 0 is sent before the first frame, so the dialog starts with a highlight and a target.
    SendIndex(depth, 0, n, &rotation);
    int result = -1;
    int frames = 0;
    dlg::RunChoiceLoop([&](const CInputState& in) {
        const int before = steer.Index;
        if (steer.Steer(in, n) != before) SendIndex(depth, steer.Index, n, &rotation);
        // In victim time only a fresh press (hold count 1) of virtual button 4 or the primary
        // button counts, and only while the input is unconsumed.
        const bool pick = victimTime ? (!in.Consumed && (in.VButtonHold[4] == 1 || in.PrimaryHold == 1))
                                     : in.DecidePressed();
        // With no cards a pick does nothing, so the result stays -1.
        if (pick && n > 0) {
            result = steer.Index;
            return true;
        }
        const bool cancel = victimTime ? (!in.Consumed && (in.VButtonHold[5] == 1 || in.SecondaryHold == 1))
                                       : in.CancelPressed();
        if (cancel) return true;
        // Running out of time ends the loop with the result still -1.
        if (victimTime && dlg::VictimTimeOver(frames)) return true;
        return false;
    });
    if (depth > 0) US::HideCardDialog(depth);
    return result;
}

int RunMultiPick(const std::string& prompt, const std::vector<int>& images, int most, std::vector<int>& picked) {
    picked.clear();
    // A negative `most` allows up to 255 picks.
    if (most < 0) most = 255;
    const int depth = US::ShowCardDialog(std::make_shared<DSelectPile2>(prompt, images), false);
    const int n = static_cast<int>(images.size());
    CarouselSteering steer;
    double rotation = 0;
    SendIndex(depth, 0, n, &rotation);
    const bool finished = dlg::RunChoiceLoop([&](const CInputState& in) {
        const int before = steer.Index;
        if (steer.Steer(in, n) != before) SendIndex(depth, steer.Index, n, &rotation);
        // The end button lies inside the card area, so it is tested before the add test; otherwise
        // a click on it would pick a card.
        if (in.PrimaryClick && DSelectPile2::OnEndButton(in.MouseX, in.MouseY)) return true;
        // Keyboard players end with S.
        if (!in.Consumed && in.VButtonHold[8] == 1) return true;
        // The key decide counts only on frames without a primary click. A click outside the card
        // area therefore adds nothing, even if DecidePressed also reports it.
        const bool add = (in.PrimaryClick && InCardArea(in.MouseX, in.MouseY)) || (!in.PrimaryClick && in.DecidePressed());
        if (add && n > 0) {
            const bool already = std::find(picked.begin(), picked.end(), steer.Index) != picked.end();
            // A repeated index or a full list gets the refusal sound, and nothing is sent.
            if (already || static_cast<int>(picked.size()) >= most) {
                dlg::RefuseSound();
            } else {
                picked.push_back(steer.Index);
                US::SendCardDialog(depth, 10, steer.Index, 0);
                dlg::CursorSound();
            }
            return false;
        }
        // A right click inside the card area or the cancel key clears the list. On an empty list
        // it does nothing.
        const bool clear = (in.SecondaryClick && InCardArea(in.MouseX, in.MouseY)) ||
                           (!in.SecondaryClick && in.CancelPressed());
        if (clear && !picked.empty()) {
            picked.clear();
            US::SendCardDialog(depth, 20, 0, 0);
        }
        return false;
    });
    if (depth > 0) US::HideCardDialog(depth);
    // `picked` keeps the indices chosen so far in either case; only the return value tells a
    // stopped loop apart.
    return finished ? 0 : -1;
}
