/*
 * Provides shared pieces for the modal card dialogs: picture loading and drawing, sounds, hints,
 * small drawing helpers, and the choice loops. RunChoiceLoop drives the application's frames
 * itself and calls a step once per frame until the step accepts, the frame cannot begin, an abort
 * event arrives on the main queue, or the choice clock runs out. RunTwoWay and RunCounterPicker
 * build on it and send each highlight change to the open dialog with US::SendCardDialog command 2,
 * which the window reads back as its Highlight. Input is marked consumed after every step, so a
 * press is acted on only once.
 */
#include "screen/dialogs/DialogKit.h"

#include <algorithm>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/Indicators.h"
#include "display/StdBox.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/RulesUi.h"
#include "rules/World.h"
#include "screen/TableInput.h"

namespace dlg {

void ConsumeInput() {
    // Both the raw input and the table's input are marked, so the table does not act on the same
    // press.
    Input().Consumed = true;
    TableInput().Consume();
}

bool RunChoiceLoop(const std::function<bool(const CInputState&)>& step) {
    GameApp& app = App();
    // The host's per-decision limit ends the choice with no answer; the rules
    // then take the computer player's.
    ChoiceClock clock;
    for (;;) {
        // Each exit below returns false with no answer.
        if (!app.BeginModalFrame()) return false;
        if (Queues().Take(kMainQueue, EVKIND::ABORT, nullptr)) return false;
        if (clock.TimeUp()) return false;
        // The step sees this frame's input; Update and Render run only when the step has not
        // accepted.
        app.RunFrameStep();
        if (step(Input())) {
            ConsumeInput();
            return true;
        }
        // Input is consumed on the no-answer path as well, so a press is read once.
        ConsumeInput();
        app.Update();
        app.Render();
    }
}

// Gives key repeat: hold 1 fires, holds 2 through 20 wait, and every frame from 21 on fires.
bool Repeating(int hold) { return hold == 1 || hold > 20; }

void ShowHint(const std::string& text) {
    // The hint strip lives on the overlay root; one is added the first time a hint is needed.
    if (CDisplayObject* overlay = Scenes().Overlay.get())
        if (!overlay->ExistChild(kHintDepth)) overlay->Add<UHint>(kHintDepth);
    UHint::Set(text);
}

void CursorSound() { Sounds().Play(SE::SELECTA); }
void RefuseSound() { Sounds().Play(SE::BEEP); }

void PrepareCard(int image) {
    if (image < 0 || image >= IMGMAX::CARD) return;
    CImage& im = Images();
    // Loads when any of the three sizes lacks a handle; a card already loaded in all three costs
    // nothing.
    if (im.Card[image] == 0 || im.CardMed[image] == 0 || im.CardMini[image] == 0) im.LoadCardPicture(image);
}

void DrawCard(int size, int image, double x, double y, double scale, int bright, int alpha) {
    if (image < 0 || image >= IMGMAX::CARD || alpha <= 0) return;
    CImage& im = Images();
    // Any size other than kLarge or kMedium draws the mini picture.
    const int handle = size == kLarge ? im.Card[image] : size == kMedium ? im.CardMed[image] : im.CardMini[image];
    if (handle == 0) return;
    bright = std::clamp(bright, 0, 255);
    plat::SetDrawBright(bright, bright, bright);
    plat::SetDrawBlendMode(plat::kBlendAlpha, std::min(alpha, 255));
    plat::DrawRotaGraphF(static_cast<float>(x), static_cast<float>(y), scale, 0.0, handle, true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    // Blend mode and brightness are restored, so later drawing is not tinted.
    plat::SetDrawBright(255, 255, 255);
}

namespace {

// The decide and cancel keys without the clicks (which each runner tests
// against its own box).
bool DecideKey(const CInputState& in) {
    // Only a fresh press (hold 1) counts, and nothing counts once this frame's input has been
    // consumed.
    if (in.Consumed) return false;
    return in.VButtonHold[4] == 1 || in.PadHold[4] == 1 || in.KeyHold[plat::key::Z] == 1 ||
           in.KeyHold[plat::key::Space] == 1 || in.KeyHold[plat::key::Return] == 1 ||
           in.KeyHold[plat::key::NumpadEnter] == 1;
}

bool CancelKey(const CInputState& in) {
    if (in.Consumed) return false;
    return in.VButtonHold[5] == 1 || in.PadHold[5] == 1 || in.KeyHold[plat::key::X] == 1 ||
           in.KeyHold[plat::key::C] == 1 || in.KeyHold[plat::key::Delete] == 1 || in.KeyHold[plat::key::Back] == 1 ||
           in.KeyHold[plat::key::Escape] == 1;
}

}  // namespace

int RunTwoWay(int depth, int disabled, const std::string& reason, bool cancel, double sizeFactor, int start,
              bool* stopped, const std::function<int(int, int)>& optionAt) {
    // start is used only when it is 0 or 1 and not disabled; otherwise the first side that is not
    // disabled. Start 0 with disabled 0 gives 1, and start 5 with disabled -1 gives 0.
    int index = (start == 0 || start == 1) && start != disabled ? start : (disabled == 0 ? 1 : 0);
    US::SendCardDialog(depth, 2, index, 0);
    // Half the box height: 63 times the size factor, so a factor of 1.2 gives 75.6 and a box from
    // y 224.4 to 375.6. A factor of zero or less counts as 1.
    const double half = 63.0 * (sizeFactor > 0 ? sizeFactor : 1.0);
    int result = index;
    const bool finished = RunChoiceLoop([&](const CInputState& in) {
        const int onOption = optionAt ? optionAt(in.MouseX, in.MouseY) : -1;
        // An option found by optionAt counts as inside even when it lies outside the fixed box at
        // x 313..711.
        const bool inBox = onOption == 0 || onOption == 1 ||
                           (in.MouseX >= 313 && in.MouseX <= 711 && in.MouseY >= 300 - half && in.MouseY <= 300 + half);
        int next = index;
        if (!in.Consumed) {
            if (Repeating(in.VButtonHold[1]) && disabled != 0) next = 0;
            if (Repeating(in.VButtonHold[2]) && disabled != 1) next = 1;
        }
        if (in.MouseUsedLast && inBox) {
            // With no option under the mouse, the half of the box decides: right of x 512 is
            // option 1.
            const int pointed = onOption == 0 || onOption == 1 ? onOption : in.MouseX > 512 ? 1 : 0;
            // Pointing at the disabled side shows the reason and keeps the current highlight.
            if (pointed == disabled) ShowHint(reason);
            else next = pointed;
        }
        if (next != index) {
            index = next;
            US::SendCardDialog(depth, 2, index, 0);
            CursorSound();
        }
        // A click on the disabled option is refused before the decide test, so it can never
        // confirm.
        if (in.PrimaryClick && onOption >= 0 && onOption == disabled) {
            RefuseSound();   // a label that cannot be taken
            return false;
        }
        if ((in.PrimaryClick && inBox) || DecideKey(in)) {
            result = index;
            return true;
        }
        if (cancel && ((in.SecondaryClick && inBox) || CancelKey(in))) {
            result = -1;
            return true;
        }
        return false;
    });
    // stopped is true when the loop ended without an answer: the frame failed, an abort arrived,
    // or time ran out.
    if (stopped) *stopped = !finished;
    // When stopped, the current highlight is still returned; only the cancel path gives -1.
    return result == -1 ? -1 : index;
}

int CounterKindAt(int mx, int my) {
    // Matches DFairy2's grid: three 70-wide columns centred on 407, 477 and 547, with kinds 0..2
    // above y 330 and kinds 3..5 below it. For example, (480, 350) falls in column 1 on the lower
    // row and gives 4.
    if (my < 193 || my > 406) return -1;
    for (int col = 0; col < 3; ++col) {
        const int cx = 407 + 70 * col;
        if (mx >= cx - 35 && mx < cx + 35) return (my < 330 ? 0 : 3) + col;
    }
    return -1;
}

int RunCounterPicker(int depth, const int counts[6]) {
    int kind = 0;
    // Starts on the first kind with a positive count, or on 0 when every count is zero.
    for (int k = 0; k < 6; ++k)
        if (counts[k] > 0) {
            kind = k;
            break;
        }
    US::SendCardDialog(depth, 2, kind, 0);
    const bool stopped = !RunChoiceLoop([&](const CInputState& in) {
        int next = kind;
        if (!in.Consumed) {
            // Adding 5 steps back one with wrap-around: 0 becomes 5.
            if (Repeating(in.VButtonHold[1])) next = (next + 5) % 6;
            if (Repeating(in.VButtonHold[2])) next = (next + 1) % 6;
        }
        if (in.MouseUsedLast) {
            const int pointed = CounterKindAt(in.MouseX, in.MouseY);
            if (pointed >= 0) next = pointed;
        }
        if (next != kind) {
            kind = next;
            US::SendCardDialog(depth, 2, kind, 0);
            CursorSound();
        }
        const bool click = in.PrimaryClick && in.MouseX >= 313 && in.MouseX <= 711 && in.MouseY >= 193 && in.MouseY <= 406;
        if (click || DecideKey(in)) {
            // An empty kind can be highlighted but not taken; the decision is refused and the loop
            // goes on.
            if (counts[kind] > 0) return true;
            RefuseSound();
        }
        return false;
    });
    // There is no cancel; -1 only means the loop stopped.
    return stopped ? -1 : kind;
}


void DrawFramedPanel(int left, int top, int right, int bottom) {
    plat::DrawBox(left, top, right, bottom, plat::GetColor(18, 22, 46), true);
    plat::DrawBox(left, top, right, bottom, plat::GetColor(214, 176, 90), false);
}

void DrawGoldButton(int left, int top, int right, int bottom, const char* text, bool hovered, bool enabled,
                    int textDown) {
    const plat::Color face = !enabled ? plat::GetColor(110, 110, 120)
                             : hovered ? plat::GetColor(255, 226, 140) : plat::GetColor(226, 186, 96);
    plat::DrawBox(left, top, right, bottom, face, true);
    plat::DrawBox(left, top, right, bottom, plat::GetColor(90, 60, 20), false);
    DrawTextAligned((left + right) / 2, top + textDown, plat::GetColor(40, 30, 10), plat::GetColor(255, 246, 220),
                    Images().FontDialog, 2, "%s", text);
}

bool VictimTimeOver(int& frames) {
    // frames is the caller's counter, advanced once per call.
    ++frames;
    const CBattle* b = World().Battle.get();
    // Ends at kVictimFrames, or as soon as the battle's VictimTime is 1 or less; without a battle
    // only the frame limit applies.
    return frames >= kVictimFrames || (b && b->VictimTime <= 1);
}
}  // namespace dlg
