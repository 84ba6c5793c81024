#include "screen/dialogs/GameEndPanels.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/Image2.h"
#include "platform/Graphics.h"

namespace {
const plat::Color kWhite = plat::GetColor(255, 255, 255);
const plat::Color kEdge = plat::GetColor(28, 28, 40);
const plat::Color kGold = plat::GetColor(255, 220, 120);
}  // namespace

int CountUpStep(int value, int end) {
    const int gap = end - value;
    if (gap <= 0) return end;
    const int step = gap > 500 ? 200 : gap > 100 ? 20 : gap > 10 ? 5 : 1;
    return std::min(value + step, end);
}

DWinner::DWinner(std::vector<ResultLine> lines, int start, int end)
    : CDisplayObject(0, 0), Lines(std::move(lines)), Value(start), End(end) {
    std::stable_sort(Lines.begin(), Lines.end(), [](const ResultLine& a, const ResultLine& b) { return a.Rank < b.Rank; });
    for (const ResultLine& l : Lines)
        if (l.Rank == 1 && l.Princess > 0 && l.Princess < IMGMAX::PRINCESS && Images().PrincessLarge[l.Princess] == 0)
            Images().LoadPrincessPicture(l.Princess);
}

int DWinner::Move() {
    ++Frame;
    Value = CountUpStep(Value, End);
    return 0;
}

int DWinner::Draw() {
    const int alpha = std::clamp(Frame * 12, 0, 255);
    CImage& im = Images();
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha * 3 / 4);
    plat::DrawBox(262, 120, 762, 420, kEdge, true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    const ResultLine* winner = Lines.empty() ? nullptr : &Lines.front();
    if (winner && winner->Princess > 0 && winner->Princess < IMGMAX::PRINCESS && im.PrincessLarge[winner->Princess])
        plat::DrawRotaGraph(350, 300, 0.6, 0.0, im.PrincessLarge[winner->Princess], true);
    if (winner) DrawTextAligned(600, 150, kGold, kEdge, im.BattleFont18, 2, "%s 即位", winner->Name.c_str());
    int y = 200;
    for (const ResultLine& l : Lines) {
        DrawTextAligned(470, y, kWhite, kEdge, im.FontDialog, 0, "%d位  %s", l.Rank, l.Name.c_str());
        DrawTextAligned(740, y, kWhite, kEdge, im.FontDialog, 1, "%d点", l.Points);
        y += 30;
    }
    DrawNumber(DIGITS::CROWN, Value, 600, 380, 0);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

DEXP::DEXP(int oldExp, int newExp) : CDisplayObject(0, 0), Value(oldExp), End(newExp) {
    char path[64];
    std::snprintf(path, sizeof path, "Book/Dignities/d%02d.png", DignityOf(newExp));
    Picture = plat::LoadGraph(path);
}

DEXP::~DEXP() {
    if (Picture) plat::DeleteGraph(Picture);
}

int DEXP::DignityOf(int exp) { return std::clamp(exp / 1000, 0, 19); }

int DEXP::Move() {
    ++Frame;
    if (Frame > 30) Value = CountUpStep(Value, End);
    return 0;
}

int DEXP::Draw() {
    const int alpha = std::clamp((Frame - 20) * 12, 0, 255);
    if (alpha <= 0) return 0;
    CImage& im = Images();
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha * 3 / 4);
    plat::DrawBox(262, 430, 762, 520, kEdge, true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    if (Picture) plat::DrawRotaGraph(320, 475, 0.8, 0.0, Picture, true);
    DrawTextAligned(380, 448, kWhite, kEdge, im.FontDialog, 0, "%s", "経験値");
    DrawNumber(DIGITS::WHITESMALL, Value, 600, 476, 0);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}
