// The common dialogs and the modal loop.
#include "display/StdBox.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "app/ErrorReport.h"
#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/DisplayObject.h"
#include "display/Indicators.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "util/Sjis.h"
#include "rules/EventKinds.h"
#include "rules/RulesUi.h"

namespace {

constexpr int kTextLimit = 255;            // formatted dialog texts, in Shift-JIS bytes
// Upper bound on the frames WaitForInput blocks without a decide press.
constexpr int kWaitForInputFrames = 1200;
// Event kind posted to the main queue by PostRevealCards.
constexpr int kRevealKind = 74;
// Fatal-report format used when a dialog's depth has been lost; every shown call passes 0 for the
// %d.
constexpr const char* kLostWindow = "モプシーが窓の清掃を忘れました。:%d";

// Overlay depth of the current simple dialog; 0 means no simple dialog, and the Hide and Delete
// functions treat 0 as lost.
int g_simpleDepth = 0;
// Empty until set: an empty auto-answer hook falls back to DefaultAutoAnswer, and an empty reveal
// factory falls back to a plain CDialogWindow.
US::AutoAnswer g_autoAnswer;
US::RevealDialogFactory g_revealFactory;
US::CardDetailFactory g_detailFactory;
US::WaitSkipCheck g_waitSkip;

CDisplayObject* Overlay() { return Scenes().Overlay.get(); }

std::string VFormat(const char* fmt, va_list args) {
    char buf[2048];
    // vsnprintf returns the full would-be length, so it is capped at 2047 bytes before the
    // Shift-JIS cut to kTextLimit. A formatting error yields an empty text.
    const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    if (n < 0) return std::string();
    const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1);
    return sjis::CutToBytes(std::string(buf, len), kTextLimit);
}

// Shows a blocking message window and waits for decide (or `frames` frames
// when positive).
int BlockingMessage(US::Ask kind, const std::string& title, const std::string& text, int style, int band,
                    int frames) {
    US::Answer answer;
    // When the prompt is answered automatically, no window is shown and no frame runs.
    if (US::detail::AutoAnswered(kind, text, &answer)) return 0;
    CDisplayObject* overlay = Overlay();
    if (!overlay) return -1;
    Sounds().Play(SE::WINDOW);
    const int depth = US::NextBandDepth(band);
    overlay->AddChild(std::make_shared<CDialogWindow>(title, text, style), depth);
    int count = 0;
    // Ends on decide, or after `frames` frames when it is positive; frames 0 waits for decide
    // only.
    US::detail::RunModal([&] {
        if (Input().DecidePressed()) return true;
        return frames > 0 && ++count >= frames;
    });
    // Closing also marks input consumed, so the decide press that closed the window does not reach
    // whatever runs next.
    US::detail::CloseWindow(depth);
    return 0;
}

}  // namespace

namespace US {

// ---------------------------------------------------------------------------
// Hooks

void SetAutoAnswer(AutoAnswer hook) { g_autoAnswer = std::move(hook); }
void SetRevealDialogFactory(RevealDialogFactory factory) { g_revealFactory = std::move(factory); }
void SetCardDetailFactory(CardDetailFactory factory) { g_detailFactory = std::move(factory); }
void SetWaitForInputSkip(WaitSkipCheck check) { g_waitSkip = std::move(check); }

bool DefaultAutoAnswer(Ask kind, const std::string&, Answer* answer) {
    // Outside headless mode nothing is answered, so the real dialogs are shown. Headless, yes/no
    // gets 1, text, login and address get -1, and everything else gets 0.
    if (!plat::Headless()) return false;
    switch (kind) {
    case Ask::YesNo: answer->Value = 1; break;
    case Ask::Text:
    case Ask::Login:
    case Ask::Address: answer->Value = -1; break;
    default: answer->Value = 0; break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Depths

int NextBandDepth(int base) {
    CSceneManager& sm = Scenes();
    CDisplayObject* overlay = Overlay();
    int depth = base;
    for (int tries = 0; tries < 100; ++tries) {
        // The double modulo keeps the offset in 0..99 even when the counter is negative: counter
        // -5 gives (-4 + 100) % 100 = 96. With counter 41 the depth is base + 42 and the counter
        // becomes 42.
        depth = base + ((sm.DialogCounter + 1) % 100 + 100) % 100;
        ++sm.DialogCounter;
        // Occupied depths are skipped for up to 100 tries. If all are taken, the last depth tried
        // is returned anyway.
        if (!overlay || !overlay->ExistChild(depth)) break;
    }
    return depth;
}

// ---------------------------------------------------------------------------
// The simple dialog

namespace {
// Puts the window in the simple dialog's slot, replacing the one there.
int ShowInSimpleSlot(std::shared_ptr<CDialogWindow> window) {
    CDisplayObject* overlay = Overlay();
    if (!overlay) return -1;
    // The previous simple dialog is removed outright instead of being sent the close message.
    if (g_simpleDepth != 0 && overlay->ExistChild(g_simpleDepth)) overlay->RemoveChild(g_simpleDepth);
    Sounds().Play(SE::WINDOW);
    const int depth = NextBandDepth(kSimpleBand);
    overlay->AddChild(std::move(window), depth);
    g_simpleDepth = depth;
    return depth;
}
}  // namespace

int ShowSimpleDialog(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = VFormat(fmt, args);
    va_end(args);
    return ShowInSimpleSlot(std::make_shared<CDialogWindow>("", text, 2));
}

int ShowNoticeDialog(const std::string& title, const std::string& text) {
    return ShowInSimpleSlot(std::make_shared<CDialogWindow>(title, text, 0));
}

// With quiet set, a missing dialog is not reported and returns 0 instead of -1.
int HideSimpleDialog(bool quiet) {
    if (g_simpleDepth == 0) {
        if (!quiet) ReportFatal("US::HideSimpleDialog", 119, kLostWindow, 0);
        return quiet ? 0 : -1;
    }
    if (CDisplayObject* overlay = Overlay())
        if (CDisplayObject* dialog = overlay->FindChild(g_simpleDepth)) dialog->Message(1, 0, 0);
    // The depth is forgotten at once, even while the closing window is still in the tree, so a
    // second Hide counts as lost.
    g_simpleDepth = 0;
    return 0;
}

// Unlike HideSimpleDialog, this removes the window immediately without sending it the close
// message.
int DeleteSimpleDialog() {
    if (g_simpleDepth == 0) {
        ReportFatal("US::DeleteSimpleDialog", 125, kLostWindow, 0);
        return -1;
    }
    if (CDisplayObject* overlay = Overlay()) overlay->RemoveChild(g_simpleDepth);
    g_simpleDepth = 0;
    return 0;
}

int SimpleDialogDepth() { return g_simpleDepth; }

// ---------------------------------------------------------------------------
// Blocking messages and questions

int ShowMessage(const std::string& title, const std::string& text) {
    return BlockingMessage(Ask::Message, title, text, 0, kMessageBand, 0);
}

int ShowMessageF(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = VFormat(fmt, args);
    va_end(args);
    return BlockingMessage(Ask::Message, "", text, 2, kSimpleBand, 0);
}

int ShowTimedMessage(int frames, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = VFormat(fmt, args);
    va_end(args);
    // Frames are forced to at least 1, so a non-positive count closes after one frame instead of
    // waiting for decide.
    return BlockingMessage(Ask::TimedMessage, "", text, 2, kSimpleBand, frames > 0 ? frames : 1);
}

int AskYesNo(const std::string& question, double sizeFactor, bool removeAtOnce) {
    return AskYesNoTitled("確認", question, sizeFactor, removeAtOnce);
}

int AskYesNoTitled(const std::string& title, const std::string& question, double sizeFactor, bool removeAtOnce) {
    Answer answer;
    if (detail::AutoAnswered(Ask::YesNo, question, &answer)) return answer.Value != 0 ? 1 : 0;
    CDisplayObject* overlay = Overlay();
    if (!overlay) return 0;
    auto selecter = std::make_shared<DSelecter>(question, sizeFactor, title);
    const int depth = NextBandDepth(kMessageBand);
    overlay->AddChild(selecter, depth);

    // 1 means the left half (yes) and 0 the right half (no). DrawBack highlights the left half
    // while the selecter's Data is nonzero.
    int choice = 0;  // starts on No
    selecter->Message(2, 0, 0);
    // A question in a game is one of the person's decisions: the host's
    // per-decision limit ends it, unanswered.
    ChoiceClock clock;
    bool timedOut = false;
    const detail::ModalEnd end = detail::RunModal([&] {
        if (clock.TimeUp()) return timedOut = true;
        const CInputState& in = Input();
        // Input already consumed this frame by another object does not move the selection.
        if (!in.Consumed) {
            int next = choice;
            bool chosen = false;
            const int left = in.VButtonHold[1], right = in.VButtonHold[2];
            // VButtonHold counts frames held: 1 is the press, and above 20 it repeats every frame.
            // When both directions are held, right is applied last and wins.
            if (left == 1 || left > 20) next = 1, chosen = true;
            if (right == 1 || right > 20) next = 0, chosen = true;
            // When the mouse was used last, the screen's centre x of 512 decides the side.
            if (in.MouseUsedLast) next = in.MouseX < 512 ? 1 : 0, chosen = true;
            if (chosen) {
                selecter->Message(2, next, 0);
                if (next != choice) Sounds().Play(SE::SELECTA);
                choice = next;
            }
        }
        return in.DecidePressed();
    });
    if (removeAtOnce) {
        // Removes the window only if its depth still holds this selecter; otherwise the close
        // message lets it close on its own.
        if (overlay->FindChild(depth) == selecter.get()) overlay->RemoveChild(depth);
    } else {
        selecter->Message(1, 0, 0);
    }
    Input().Consumed = true;
    // A close-all request or the limit is no answer: it never counts as yes.
    return end == detail::ModalEnd::Done && !timedOut ? choice : 0;
}

int AskYesNoF(const char* fmt, ...) {
    // Unlike AskYesNo, this variant plays the window sound itself and uses size factor 0.
    Sounds().Play(SE::WINDOW);
    va_list args;
    va_start(args, fmt);
    const std::string text = VFormat(fmt, args);
    va_end(args);
    return AskYesNo(text, 0.0, true);
}

int WaitForInput() {
    // The skip check comes before the auto-answer hook, so a skip wins even in headless mode.
    if (g_waitSkip && g_waitSkip()) return 0;
    Answer answer;
    if (detail::AutoAnswered(Ask::WaitInput, "", &answer)) return 0;
    int count = 0;
    detail::RunModal([&] { return Input().DecidePressed() || ++count >= kWaitForInputFrames; });
    Input().Consumed = true;
    return 0;
}

// ---------------------------------------------------------------------------
// Card dialogs

int ShowCardDialog(std::shared_ptr<CDialogWindow> dialog, bool upper) {
    CDisplayObject* overlay = Overlay();
    if (!overlay || !dialog) return -1;
    Sounds().Play(SE::WINDOW);
    // Revealed cards go in the upper card band; other card dialogs go in the message band.
    const int depth = NextBandDepth(upper ? kCardUpperBand : kMessageBand);
    overlay->AddChild(std::move(dialog), depth);
    return depth;
}

int SendCardDialog(int depth, int command, int a, int b) {
    CDisplayObject* overlay = Overlay();
    // Depths outside 0..99999 return -1, the same as a missing dialog.
    if (!overlay || depth < 0 || depth >= 100000) return -1;
    CDisplayObject* dialog = overlay->FindChild(depth);
    return dialog ? dialog->Message(command, a, b) : -1;
}

int HideCardDialog(int depth) {
    // Depth 0 means the caller holds no dialog: that is reported as fatal, and the report's result
    // is returned.
    if (depth == 0) return ReportFatal("US::HideCardDialog", 171, kLostWindow, 0);
    CDisplayObject* overlay = Overlay();
    if (!overlay || depth < 0 || depth >= 100000) return 0;
    if (CDisplayObject* dialog = overlay->FindChild(depth)) dialog->Message(1, 0, 0);
    return 0;
}

int ShowRevealedCards(const std::string& text, int count, const int* cards) {
    const int CardArraySize = count;
    VM_ASSERT(CardArraySize<=32);
    std::shared_ptr<CDialogWindow> dialog =
        g_revealFactory ? g_revealFactory("カード公開", text) : std::make_shared<CDialogWindow>("カード公開", text, 0);
    const int depth = ShowCardDialog(std::move(dialog), true);
    if (depth < 0) return -1;
    // A null card array sends nothing. Each positive card is sent with command 0, and non-positive
    // entries are skipped.
    for (int i = 0; i < count && cards; ++i)
        if (cards[i] > 0) SendCardDialog(depth, 0, cards[i], 0);
    return depth;
}

int ShowRevealedCards(const std::string& text, std::initializer_list<int> cards) {
    return ShowRevealedCards(text, static_cast<int>(cards.size()), cards.begin());
}

int PostRevealCards(int value, const std::string& text, int count, const int* cards) {
    const int CardArraySize = count;
    // The limit is 31 because Value[0] carries `value` and the cards fill the slots from 1 upward.
    VM_ASSERT(CardArraySize<=31);
    EvPack ev;
    ev.Kind = kRevealKind;
    ev.Value[0] = value;
    int slot = 1;
    for (int i = 0; i < count && cards; ++i)
        if (cards[i] > 0) ev.Value[slot++] = cards[i];
    sjis::ToField(text, ev.Text, sizeof ev.Text);
    ev.Lifetime = 30;
    Queues().PostRecord(kMainQueue, ev);
    Input().SuppressPrimary = true;
    return 0;
}

int PostRevealCards(int value, const std::string& text, std::initializer_list<int> cards) {
    return PostRevealCards(value, text, static_cast<int>(cards.size()), cards.begin());
}

// ---------------------------------------------------------------------------
// Card detail view

int ShowCardDetail(int card) {
    CDisplayObject* overlay = Overlay();
    if (!overlay || !g_detailFactory) return -1;
    std::shared_ptr<CDisplayObject> detail, highlight;
    // When the factory fails, nothing changes. A part it leaves empty keeps any earlier part at
    // that fixed depth.
    if (g_detailFactory(card, &detail, &highlight) != 0) return -1;
    if (detail) {
        overlay->ReplaceChild(std::move(detail), kCardDetailDepth);
        g_CardDetailDepth = kCardDetailDepth;
    }
    if (highlight) {
        overlay->ReplaceChild(std::move(highlight), kCardHighlightDepth);
        g_CardHighlightDepth = kCardHighlightDepth;
    }
    return 0;
}

int HideCardDetail() {
    if (CDisplayObject* overlay = Overlay()) {
        // Only recorded depths are removed, and both are cleared even without an overlay.
        if (g_CardDetailDepth != 0) overlay->RemoveChild(g_CardDetailDepth);
        if (g_CardHighlightDepth != 0) overlay->RemoveChild(g_CardHighlightDepth);
    }
    g_CardDetailDepth = 0;
    g_CardHighlightDepth = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Connection indicator

int ShowConnecting() {
    CDisplayObject* overlay = Overlay();
    if (!overlay) return -1;
    // One hidden in this same frame (a request answered, the next one
    // started) is still in its place until the tree next moves: a new one
    // takes its place instead of being dropped.
    const CDisplayObject* shown = overlay->FindChild(kConnectingDepth);
    if (!shown || shown->Removed) overlay->ReplaceChild(std::make_shared<UConnecting>(), kConnectingDepth);
    return 0;
}

int HideConnecting() {
    CDisplayObject* overlay = Overlay();
    if (!overlay) return -1;
    overlay->RemoveChild(kConnectingDepth);
    return 0;
}

// ---------------------------------------------------------------------------
// Helpers

int SplitAddress(const std::string& text, int out[4]) {
    int values[4] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        int value = 0, digits = 0;
        // Reading stops after 4 digits, so a 4-digit run is rejected as too long rather than
        // split. For example, "1000.1.1.1" fails.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        const bool separatorOk = i < 3 ? (pos < text.size() && text[pos] == '.') : pos == text.size();
        if (digits == 0 || digits > 3 || value > 255 || !separatorOk) {
            // On any failure the output is zeroed and -1 is returned. On success all four values
            // are written together.
            for (int k = 0; k < 4; ++k) out[k] = 0;
            return -1;
        }
        values[i] = value;
        if (i < 3) ++pos;
    }
    for (int k = 0; k < 4; ++k) out[k] = values[k];
    return 0;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit run at pos as a number (capped at 99999999); pos moves past it.
// false when no digit stands at pos.
bool ReadRun(const std::string& t, std::size_t* pos, int* value) {
    const std::size_t start = *pos;
    long long v = 0;
    while (*pos < t.size() && IsDigit(t[*pos])) {
        // The cap keeps the value within int range for the cast below.
        v = std::min(v * 10 + (t[*pos] - '0'), 99999999LL);
        ++*pos;
    }
    *value = static_cast<int>(v);
    return *pos > start;
}

// "digits.digits.digits.digits" (and ":digits" when withPort) starting at
// pos. A digit run is read whole: a match cannot begin inside a run that a
// match from the run's start already failed, so each start is tried once.
bool AddressAt(const std::string& t, std::size_t pos, bool withPort, int octets[4], int* port) {
    int values[5] = {};
    for (int i = 0; i < (withPort ? 5 : 4); ++i) {
        if (i > 0) {
            const char separator = i < 4 ? '.' : ':';
            if (pos >= t.size() || t[pos] != separator) return false;
            ++pos;
        }
        if (!ReadRun(t, &pos, &values[i])) return false;
    }
    for (int i = 0; i < 4; ++i) octets[i] = values[i];
    if (withPort) *port = values[4];
    return true;
}

}  // namespace

bool AddressInText(const std::string& text, int octets[4], int* port) {
    // the clipboard is read as far as its first 512 characters
    const std::string t = text.substr(0, 512 * 4);
    for (bool withPort : {true, false})
        for (std::size_t i = 0; i < t.size(); ++i)
            if (IsDigit(t[i]) && (i == 0 || !IsDigit(t[i - 1])) && AddressAt(t, i, withPort, octets, port))
                return true;
    return false;
}

}  // namespace US

// ---------------------------------------------------------------------------
// DSelecter

DSelecter::DSelecter(const std::string& question, double sizeFactor, const std::string& title)
    : CDialogWindow(title, question, 0) {
    // DrawBack places the buttons at y = 300 + 40 * ScaleX: factor 0 gives 300 and 1.5 gives 360.
    ScaleX = sizeFactor;
}

int DSelecter::DrawBack() {
    const CImage& img = Images();
    const int alpha = DrawAlpha();
    const int y = static_cast<int>(300.0 + 40.0 * ScaleX);
    if (img.ButtonBase[3]) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        plat::DrawRotaGraph(512, y, 1.0, 0.0, img.ButtonBase[3], true);
    }
    if (img.ButtonHighlight[3]) {
        // The highlight is clipped to the left half (x 0..512) when Data is nonzero, otherwise to
        // the right half.
        if (Data != 0) plat::SetDrawArea(0, 0, 512, 600);
        else plat::SetDrawArea(512, 0, 1024, 600);
        plat::SetDrawBlendMode(plat::kBlendAdd, alpha);
        plat::DrawRotaGraph(512, y, 1.0, 0.0, img.ButtonHighlight[3], true);
        plat::ResetDrawArea();
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// The modal loop

namespace US::detail {

bool AutoAnswered(Ask kind, const std::string& prompt, Answer* answer) {
    // A set hook replaces the default entirely, including in headless mode.
    if (g_autoAnswer) return g_autoAnswer(kind, prompt, answer);
    return DefaultAutoAnswer(kind, prompt, answer);
}

// Each frame begins the modal frame and checks for an abort request, then runs a step. `done` is
// checked before input is consumed, so the predicate still sees this frame's input. Update and
// render run only on frames that continue.
ModalEnd RunModal(const std::function<bool()>& done, bool consumeInput, int* abortValue) {
    GameApp& app = App();
    for (;;) {
        if (!app.BeginModalFrame()) return ModalEnd::WindowGone;
        EvPack request;
        // An abort request on the main queue ends the loop, and its Value[0] is passed back
        // through abortValue when given.
        if (Queues().Take(kMainQueue, EVKIND::ABORT, &request)) {
            if (abortValue) *abortValue = request.Value[0];
            return ModalEnd::Aborted;
        }
        app.RunFrameStep();
        if (done()) return ModalEnd::Done;
        if (consumeInput) Input().Consumed = true;
        app.Update();
        app.Render();
    }
}

void CloseWindow(int depth) {
    if (CDisplayObject* overlay = Overlay())
        if (CDisplayObject* window = overlay->FindChild(depth)) window->Message(1, 0, 0);
    Input().Consumed = true;
}

}  // namespace US::detail
