/*
 * Builds the two game-end panels as display objects whose Move advances a frame counter and a
 * count-up value, and whose Draw fades the panel in from that counter. DWinner sorts its result
 * lines by rank once, loads the top line's princess picture if it is missing, and draws the
 * ranking with the local player's row lit. DEXP loads the dignity picture for the new total and,
 * after a delay, counts from the old total to the new one. Each Draw sets the blend mode back to
 * none before it returns.
 */
#include "screen/dialogs/GameEndPanels.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/Image2.h"
#include "app/InputState.h"
#include "platform/Graphics.h"
#include "screen/dialogs/DialogKit.h"

namespace {
const plat::Color kWhite = plat::GetColor(255, 255, 255);
const plat::Color kEdge = plat::GetColor(28, 28, 40);
const plat::Color kGold = plat::GetColor(255, 220, 120);
}  // namespace

// Worked: value 0 and end 650 give 200, 400, 600, then +5 steps up to 640 and +1 steps up to 650.
// A value already at or past end snaps to end.
int CountUpStep(int value, int end) {
    const int gap = end - value;
    if (gap <= 0) return end;
    const int step = gap > 500 ? 200 : gap > 100 ? 20 : gap > 10 ? 5 : 1;
    return std::min(value + step, end);
}

DWinner::DWinner(std::vector<ResultLine> lines, int start, int end, int own)
    : CDisplayObject(0, 0), Lines(std::move(lines)), Value(start), End(end), Own(own) {
    // The stable sort keeps the given order among equal ranks. The front line after sorting is the
    // one Draw treats as the winner.
    std::stable_sort(Lines.begin(), Lines.end(), [](const ResultLine& a, const ResultLine& b) { return a.Rank < b.Rank; });
    // Only a rank-1 line with a princess index from 1 up to PRINCESS-1 is loaded, and only while
    // its large-picture handle is still 0.
    for (const ResultLine& l : Lines)
        if (l.Rank == 1 && l.Princess > 0 && l.Princess < IMGMAX::PRINCESS && Images().PrincessLarge[l.Princess] == 0)
            Images().LoadPrincessPicture(l.Princess);
}

int DWinner::OwnRow() const {
    // Player numbers outside 1..4 mark no row. Otherwise the first sorted line carrying that
    // number is the row.
    if (Own < 1 || Own > 4) return -1;
    for (int i = 0; i < static_cast<int>(Lines.size()); ++i)
        if (Lines[i].PlayerNumber == Own) return i;
    return -1;
}

namespace {
// An opaque panel with a gold frame and a darker inner line.
void DrawPanel(int left, int top, int right, int bottom) {
    dlg::DrawFramedPanel(left, top, right, bottom);
    plat::DrawBox(left + 3, top + 3, right - 3, bottom - 3, plat::GetColor(120, 96, 48), false);
}

void DrawResultButton(int left, int right, const char* text, bool hovered) {
    dlg::DrawGoldButton(left, kResultButtonTop, right, kResultButtonBottom, text, hovered, true, 11);
}
}  // namespace

int DWinner::Move() {
    // Frame drives the fade-in in Draw, and Value takes one CountUpStep per frame.
    ++Frame;
    Value = CountUpStep(Value, End);
    return 0;
}

int DWinner::Draw() {
    // The alpha rises 12 per frame and is clamped, so it reaches 255 once Frame is 22 (22 x 12 =
    // 264).
    const int alpha = std::clamp(Frame * 12, 0, 255);
    CImage& im = Images();
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    DrawPanel(262, 120, 762, 420);
    const ResultLine* winner = Lines.empty() ? nullptr : &Lines.front();
    // The picture is drawn only when its handle is loaded. The draw area is reset right after, so
    // later drawing is not clipped to the frame.
    if (winner && winner->Princess > 0 && winner->Princess < IMGMAX::PRINCESS && im.PrincessLarge[winner->Princess]) {
        // The princess stands inside the panel's frame.
        plat::SetDrawArea(266, 124, 758, 416);
        plat::DrawRotaGraph(350, 300, 0.6, 0.0, im.PrincessLarge[winner->Princess], true);
        plat::ResetDrawArea();
    }
    if (winner) DrawTextAligned(600, 150, kGold, kEdge, im.BattleFont18, 2, "%s 即位", winner->Name.c_str());
    int y = 200;
    const int own = OwnRow();
    // Rows are 30 pixels apart, starting at y 200.
    for (int i = 0; i < static_cast<int>(Lines.size()); ++i) {
        const ResultLine& l = Lines[i];
        if (i == own) {
            // The local player's own row: a lit band and "(あなた)".
            plat::DrawBox(458, y - 4, 756, y + 22, plat::GetColor(96, 74, 24), true);
            plat::DrawBox(458, y - 4, 756, y + 22, kGold, false);
        }
        DrawTextAligned(470, y, i == own ? kGold : kWhite, kEdge, im.FontDialog, 0, "%d位  %s%s", l.Rank, l.Name.c_str(),
                        i == own ? "（あなた）" : "");
        DrawTextAligned(740, y, kWhite, kEdge, im.FontDialog, 1, "%d点", l.Points);
        y += 30;
    }
    DrawNumber(DIGITS::CROWN, Value, 600, 380, 0);
    const CInputState& in = Input();
    // The to-title hover test uses the same inclusive bounds that OnPlayAgainButton uses for the
    // other button.
    DrawResultButton(kToTitleLeft, kToTitleRight, "タイトルへ",
                     in.MouseX >= kToTitleLeft && in.MouseX <= kToTitleRight && in.MouseY >= kResultButtonTop &&
                         in.MouseY <= kResultButtonBottom);
    DrawResultButton(kAgainLeft, kAgainRight, "もう一度", OnPlayAgainButton(in.MouseX, in.MouseY));
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

// Start keeps the old total, so the "this game" gain End - Start stays fixed while Value counts
// up.
DEXP::DEXP(int oldExp, int newExp) : CDisplayObject(0, 0), Value(oldExp), End(newExp), Start(oldExp) {
    char path[64];
    // The picture follows the new total's dignity with two digits. For example, 7450 experience is
    // dignity 7, which gives d07.png.
    std::snprintf(path, sizeof path, "Book/Dignities/d%02d.png", DignityOf(newExp));
    Picture = plat::LoadGraph(path);
}

DEXP::~DEXP() {
    // A zero handle means nothing was loaded, so only a loaded picture is deleted.
    if (Picture) plat::DeleteGraph(Picture);
}

// One dignity per 1000 experience, clamped. For example, 999 gives 0, 19500 gives 19, 25000 gives
// 19, and a negative total gives 0.
int DEXP::DignityOf(int exp) { return std::clamp(exp / 1000, 0, 19); }

int DEXP::NextDignityAt(int exp) {
    const int d = DignityOf(exp);
    // For example, 7450 gives 8000. Any total of 19000 or more gives -1.
    return d >= 19 ? -1 : (d + 1) * 1000;
}

int DEXP::Move() {
    ++Frame;
    // The count waits 30 frames, until the fade that starts after frame 20 is well under way.
    if (Frame > 30) Value = CountUpStep(Value, End);
    return 0;
}

int DEXP::Draw() {
    // The fade starts at frame 21 with alpha 12 and is full at frame 42. Nothing is drawn before
    // that.
    const int alpha = std::clamp((Frame - 20) * 12, 0, 255);
    if (alpha <= 0) return 0;
    CImage& im = Images();
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    DrawPanel(262, 430, 762, 520);
    if (Picture) plat::DrawRotaGraph(320, 475, 0.8, 0.0, Picture, true);
    // The total grows by what this game earned; the next dignity needs more.
    DrawTextAligned(380, 440, kWhite, kEdge, im.FontDialog, 0, "経験値（累計）  今回 +%d", End - Start);
    DrawNumber(DIGITS::WHITESMALL, Value, 690, 474, 0);
    // The remaining amount is taken from End, not Value, so it shows the final figure while the
    // number is still counting.
    const int next = NextDignityAt(End);
    if (next > 0) DrawTextAligned(380, 494, kGold, kEdge, im.FontDialog, 0, "次の称号まで あと %d", next - End);
    else DrawTextAligned(380, 494, kGold, kEdge, im.FontDialog, 0, "%s", "最高の称号に達しています");
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}
