/*
 * Implements the campaign scene's display objects. Each Move advances frame counters, and each
 * Draw renders from those counters and from the shared Images() and Save() state. The top screen
 * reads progress from the save and runs the total down with RunDownCounter. The opening card,
 * background, location plate, character slots, message board and curtain each animate from their
 * own counter. The board also asks a CScenarioPlayer how much talk text to reveal. Faded drawing
 * goes through WithOpacity, which puts the blend mode back to none afterwards.
 */
#include "campaign/CampaignObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Image2.h"
#include "app/InputState.h"
#include "app/SaveData.h"
#include "app/Sound2.h"
#include "app/SoundIds.h"
#include "campaign/CampaignMaster.h"
#include "campaign/Cast.h"
#include "campaign/ScenarioPlayer.h"
#include "display/Dialog.h"
#include "display/GradText.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "util/Sjis.h"

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 600;

// Quintic ease-out on t clamped to 0..1. For t=0.5 it gives 1-0.5^5 = 0.96875, so the motion is
// nearly done by halfway.
double EaseOut5(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return std::pow(t - 1.0, 5) + 1.0;
}


// Draws with alpha blending at opacity 0..255 (nothing at 0).
template <class F>
void WithOpacity(int opacity, F draw) {
    opacity = std::clamp(opacity, 0, 255);
    if (opacity == 0) return;
    // At 255 the draw is unblended. Resetting the mode afterwards keeps later draws from being
    // faded too.
    plat::SetDrawBlendMode(opacity < 255 ? plat::kBlendAlpha : plat::kBlendNone, opacity);
    draw();
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

// An out-of-range index yields picture 0, which callers treat as nothing to draw.
int PictureAt(const int* table, int count, int i) { return i >= 0 && i < count ? table[i] : 0; }

// The princess a top-screen figure shows: princesses 1..6, then the
// campaign princess (character 8).
int FigureCharacter(int n) { return n < 6 ? n + 1 : 8; }

// Splits a talk text at "%" and wraps lines wider than the board's text area.
std::vector<std::string> TalkLines(const std::string& text, int font, int maxWidth) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t mark = text.find('%', start);
        std::string line = text.substr(start, mark == std::string::npos ? std::string::npos : mark - start);
        // Each "%"-separated part is cut into pieces no wider than maxWidth. A text without "%"
        // gives one part.
        while (!line.empty() && plat::GetDrawStringWidth(line, font) > maxWidth) {
            // cut at the last whole character that still fits
            std::size_t cut = 0, next = 0;
            while (next < line.size()) {
                std::size_t step = 1;
                const unsigned char c = static_cast<unsigned char>(line[next]);
                // Steps over whole UTF-8 sequences by their lead byte, so a cut never splits a
                // character. ASCII and stray continuation bytes step 1.
                if (c >= 0xF0) step = 4;
                else if (c >= 0xE0) step = 3;
                else if (c >= 0xC0) step = 2;
                if (plat::GetDrawStringWidth(line.substr(0, next + step), font) > maxWidth) break;
                next += step;
                cut = next;
            }
            // If not even the first character fits, wrapping stops and the too-wide rest is kept
            // as one line, so the loop cannot run forever.
            if (cut == 0) break;
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
        out.push_back(line);
        if (mark == std::string::npos) break;
        start = mark + 1;
    }
    return out;
}

}  // namespace

bool MouseInside(int left, int top, int right, int bottom) {
    const CInputState& in = Input();
    return in.MouseX >= left && in.MouseX <= right && in.MouseY >= top && in.MouseY <= bottom;
}

// ---------------------------------------------------------------------------
// Top screen

OCampaignTop::OCampaignTop() : CDisplayObject(0, 0, 1.0, 0, 0, 0, 0, 0, CAMPAIGN::TAG_TOP) {}
OCampaignTop::~OCampaignTop() = default;

int OCampaignTop::Show() {
    // Back at -1, so the next Move restarts the run-down from above the saved total.
    shownTotal_ = -1;
    return 0;
}

void OCampaignTop::SetScenarios(std::vector<std::string> titles) { titles_ = std::move(titles); }

int OCampaignTop::Move() {
    ++Frame;
    const int saved = Save().Progress.ExperienceTotal;
    // the total runs down from a little above on every visit
    if (shownTotal_ < 0) shownTotal_ = saved + std::min(saved, 600);
    shownTotal_ = RunDownCounter(shownTotal_, saved);
    return 0;
}

int OCampaignTop::Draw() {
    CImage& img = Images();
    const plat::Color white = plat::GetColor(255, 255, 255);
    const plat::Color ink = plat::GetColor(40, 28, 20);
    plat::DrawGraph(0, 0, img.Campaign[3], false);
    plat::DrawRotaGraph(512, 38, 1.0, 0, img.Campaign[10], true);

    // the campaign total
    plat::DrawRotaGraph(190, 118, 1.0, 0, img.Lobby[30], true);
    // max(0, …) hides the -1 that shows before the first Move.
    DrawNumberCentred(DIGITS::COINBIG, std::max(0, shownTotal_), 190, 182, 0);

    // the storyteller's hint
    plat::DrawRotaGraph(96, 300, 0.8, 0, img.Campaign[4], true);
    plat::DrawString(160, 270, "真ん中のカードを選ぶと", white, img.FontDialog, ink);
    plat::DrawString(160, 294, "今日のシナリオが始まるよ。", white, img.FontDialog, ink);
    plat::DrawString(160, 318, "右クリックでタイトルへ。", white, img.FontDialog, ink);

    // the start area: the card back in its frame, lit while the mouse is over it
    const bool over = StartArmed && MouseInside(CAMPAIGN::kStartLeft, CAMPAIGN::kStartTop, CAMPAIGN::kStartRight,
                                            CAMPAIGN::kStartBottom);
    plat::DrawRotaGraph(514, 321, 1.0, 0, img.Campaign[5], true);
    plat::DrawRotaGraph(514, 330, 0.5, 0, img.Card[0], true);
    if (StartArmed) {
        // the frame breathes while a start is possible, and glows under the mouse
        const int glow = over ? 110 : 40 + static_cast<int>(35 * std::sin(Frame * 0.08));
        plat::SetDrawBlendMode(plat::kBlendAdd, glow);
        plat::DrawRotaGraph(514, 321, 1.0, 0, img.Campaign[5], true);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }

    // the scenarios and the titles won
    plat::DrawRotaGraph(850, 118, 1.0, 0, img.Campaign[17], true);
    const std::bitset<256>& done = Save().Progress.FinishedScenarios;
    // At most seven titles are listed. Title i is shown only when bit i of the finished scenarios
    // is set; otherwise question marks appear.
    for (std::size_t i = 0; i < titles_.size() && i < 7; ++i) {
        const int y = 152 + static_cast<int>(i) * 34;
        const bool finished = done.test(i);
        plat::DrawString(706, y, finished ? titles_[i] : "？？？？？", white, img.FontDialog, ink);
        plat::DrawRotaGraph(950, y + 9, 0.5, 0, img.Campaign[finished ? 18 : 19], true);
    }

    // the seven princesses
    for (int n = 0; n < 7; ++n) {
        // The seven frames sit 117 pixels apart, centred from x 236 to 938.
        const int cx = 236 + 117 * n, cy = 505;
        plat::DrawRotaGraph(cx, cy, 1.0, 0, img.Campaign[7], true);
        // Clips to the frame so the body and face drawn next stay inside it. ResetDrawArea must
        // follow before any other drawing.
        plat::SetDrawArea(cx - 56, cy - 76, cx + 56, cy + 28);
        // n 0..5 shows characters 1..6, and n 6 shows character 8.
        const int who = FigureCharacter(n);
        plat::DrawRotaGraph(cx, cy - 34 + 84, 0.6, 0, PictureAt(img.Character, kCharacterPictures, who), true);
        plat::DrawRotaGraph(cx, cy - 34, 0.6, 0,
                            PictureAt(img.CharacterFace, kExpressionPictures, ExpressionPicture(who, 1)), true);
        plat::ResetDrawArea();
        const std::string text = PrincessFigureText(Save().Progress, n + 1);
        int y = cy + 30;
        std::size_t start = 0;
        // The figure text has three lines split by newlines: name, points and share. At most three
        // are drawn, 14 pixels apart.
        for (int line = 0; line < 3; ++line) {
            const std::size_t end = text.find('\n', start);
            const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            plat::DrawString(cx - 56, y, part, white, img.CampaignFont11, ink);
            y += 14;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }

    // back to the title
    const bool back = MouseInside(CAMPAIGN::kBackLeft, CAMPAIGN::kBackTop, CAMPAIGN::kBackRight, CAMPAIGN::kBackBottom);
    // Title picture 11 is drawn under the mouse, picture 4 otherwise.
    plat::DrawRotaGraph(115, 546, 1.0, 0, img.Title[back ? 11 : 4], true);
    return 0;
}

// ---------------------------------------------------------------------------
// Opening card

void OCampaignDrawCard::Set(int image) {
    image_ = image;
    // A counter of 1 starts the animation; 0 means idle.
    counter_ = 1;
    // Card pictures load on first use when their entry is still 0. An out-of-range image skips the
    // load.
    if (image_ >= 0 && image_ < IMGMAX::CARD && Images().Card[image_] == 0)
    {
        char path[40];
        // For example, image 7 gives "Book/Card/c007.png".
        std::snprintf(path, sizeof path, "Book/Card/c%03d.png", image_);
        Images().Card[image_] = plat::LoadGraph(path);
    }
}

int OCampaignDrawCard::Move() {
    if (counter_ == 0) return 0;
    // The chime plays once per cycle, at frame 30, as the dark band begins to widen.
    if (counter_ == 30) Sounds().Play(SE::CHIME);
    // After frame 125 the counter wraps to 1, so the animation loops until Stop sets it to 0.
    if (++counter_ > 125) counter_ = 1;
    return 0;
}

int OCampaignDrawCard::Draw() {
    if (counter_ == 0) return 0;
    CImage& img = Images();
    const int c = counter_;
    // the curtain opens from the centre
    const double open = EaseOut3(c / 50.0);
    WithOpacity(static_cast<int>(200 * open), [&] {
        const int hw = static_cast<int>(512 * open), hh = static_cast<int>(300 * open);
        plat::DrawExtendGraph(512 - hw, 300 - hh, 512 + hw, 300 + hh, img.CampaignEvent[0], true);
    });
    if (c >= 30) {
        // The band widens linearly from frame 30 to frame 50 and spans y 115..485.
        const double w = std::min(1.0, (c - 30) / 20.0);
        WithOpacity(160, [&] {
            const int hw = static_cast<int>(512 * w);
            plat::DrawBox(512 - hw, 115, 512 + hw, 485, plat::GetColor(0, 0, 0), true);
        });
    }
    if (c >= 40 && image_ >= 0 && image_ < IMGMAX::CARD) {
        // The card falls from y -200 to 300 over frames 40..90. At frame 65, e = 0.96875, so y =
        // 284.
        const double e = EaseOut5((c - 40) / 50.0);
        const int y = static_cast<int>(-200 + 500 * e);
        plat::DrawRotaGraph(512, y, 1.0, 0, img.Card[image_], true);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Background

int OBackGraph::Move() {
    // The counter stops at FadeLength, so the fade fraction in Draw tops out at 1.
    if (FadeCounter < FadeLength) ++FadeCounter;
    return 0;
}

int OBackGraph::Message(int command, int a, int b) {
    switch (command) {
    case 1:
        // The picture showing now becomes the one faded over. A b of 0 or less gives 30 frames.
        Previous = Current;
        Current = a;
        FadeCounter = 0;
        FadeLength = b > 0 ? b : 30;
        break;
    case 2:
        // Only the low 24 bits are kept, as RGB, which Draw splits into its three bytes.
        OverlayColour = a & 0xFFFFFF;
        OverlayOpacity = std::clamp(b, 0, 255);
        break;
    case 3:
        Previous = Current = -1;
        // Clearing also ends any fade, so Draw shows black at once.
        FadeCounter = FadeLength;
        break;
    default: break;
    }
    return 0;
}

int OBackGraph::Draw() {
    CImage& img = Images();
    auto picture = [&](int n) { return PictureAt(img.Background, IMGMAX::BACKGROUND, n); };
    // f is the fade fraction; a FadeLength of 0 counts as finished.
    const double f = FadeLength > 0 ? std::min(1.0, static_cast<double>(FadeCounter) / FadeLength) : 1.0;
    // The previous picture, or black when there is none, goes underneath only while fading or when
    // the current picture is missing.
    if (f < 1.0 || picture(Current) == 0) {
        if (picture(Previous) != 0) plat::DrawGraph(0, 0, picture(Previous), false);
        else plat::DrawBox(0, 0, kScreenW, kScreenH, plat::GetColor(0, 0, 0), true);
    }
    if (picture(Current) != 0)
        WithOpacity(static_cast<int>(255 * f), [&] { plat::DrawGraph(0, 0, picture(Current), false); });
    if (OverlayOpacity > 0) {
        const int opacity = static_cast<int>(OverlayOpacity * f);
        // The overlay fades in with the picture. max(1, …) keeps a set overlay drawn at the fade's
        // start, where the product is 0.
        WithOpacity(std::max(1, opacity), [&] {
            plat::DrawBox(0, 0, kScreenW, kScreenH,
                          plat::GetColor((OverlayColour >> 16) & 255, (OverlayColour >> 8) & 255, OverlayColour & 255),
                          true);
        });
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Location plate

OLocation::OLocation() : CDisplayObject(0, 0, 1.0, 0, 0, 0, 0, 0, CAMPAIGN::TAG_STORY) { SetCaption("「」"); }
OLocation::~OLocation() = default;

void OLocation::Set(int picture) {
    picture_ = picture;
    // Restarts the 30-frame slide of the plates.
    slide_ = 0;
}

void OLocation::SetCaption(const std::string& text) {
    caption_ = text;
    captionText_ = std::make_unique<CGradString>(1, caption_, Images().FontDialog, 893, 31);
}

int OLocation::Move() {
    if (slide_ < 30) ++slide_;
    return 0;
}

int OLocation::Draw() {
    if (picture_ < 0) return 0;
    CImage& img = Images();
    const double e = EaseOut5(slide_ / 30.0);
    // Over 30 frames the left plate slides from x -163 to 162, and the right one from 1173 to 893.
    const int x1 = static_cast<int>(325 * e - 163), x2 = static_cast<int>(1173 - 280 * e);
    plat::DrawRotaGraph(x1, 40, 1.0, 0, img.Campaign[1], true);
    plat::DrawRotaGraph(x2, 40, 1.0, 0, img.Campaign[2], true);
    // Letter pictures are indexed 0..29; a missing one draws nothing.
    if (const int letter = PictureAt(img.Letter, 30, picture_); letter != 0)
        WithOpacity(static_cast<int>(255 * e), [&] { plat::DrawGraph(42, 0, letter, true); });
    if (captionText_ && captionText_->TextMask != 0) {
        // three colours: pale gold at the top, white in the middle, gold below
        captionText_->Place(x2, 31);
        const int top = static_cast<int>(captionText_->Y), mid = top + captionText_->Height / 2;
        const plat::Color outline = plat::GetColor(40, 24, 8);
        // Two clip areas split the caption at half its height, so each half gets its own
        // two-colour gradient.
        plat::SetDrawArea(0, 0, kScreenW, mid);
        captionText_->DrawGradient(plat::GetColor(255, 236, 170), plat::GetColor(255, 255, 255), outline, grad::kNone,
                                   255);
        plat::SetDrawArea(0, mid, kScreenW, kScreenH);
        captionText_->DrawGradient(plat::GetColor(255, 255, 255), plat::GetColor(214, 160, 40), outline, grad::kNone,
                                   255);
        plat::ResetDrawArea();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Character slots

OCCharacter::OCCharacter(int x, bool right)
    : CDisplayObject(x, 299, 1.0, 0, 0, 0, 0, right ? 1 : 0, CAMPAIGN::TAG_STORY) {}

int OCCharacter::Message(int command, int a, int b) {
    switch (command) {
    case 0: {
        // The expression is updated even for the same character. In that case 0 is returned
        // without restarting the fade.
        Expression = ExpressionPicture(a, b);
        FadingOut = false;
        // The same character, still visible or fading in (counter ≥ 0), keeps its fade. Otherwise
        // the slot restarts from 0 and is lit.
        if (Picture == a && FadeCounter >= 0) return 0;
        Picture = a;
        FadeCounter = 0;
        Highlighted = true;
        return 1;
    }
    case 1:
        FadingOut = true;
        // A nonzero a hides the slot at once. Otherwise the fade starts from 20 and lasts 20
        // frames. A slot at 0 or below is left as it is.
        if (FadeCounter > 0) FadeCounter = a != 0 ? 0 : 20;
        return 0;
    case 2: Highlighted = a != 0; return 0;
    default: return 0;
    }
}

int OCCharacter::Move() {
    // the counter keeps counting past the ends, within bounds
    if (FadingOut) FadeCounter = std::max(FadeCounter - 1, -100000);
    else FadeCounter = std::min(FadeCounter + 1, 100000);
    return 0;
}

int OCCharacter::Draw() {
    CImage& img = Images();
    const int body = PictureAt(img.Character, kCharacterPictures, Picture);
    if (body == 0) return 0;
    // Full opacity from a counter of 20 up; a counter of 10 gives 127.
    const int opacity = static_cast<int>(255 * std::clamp(FadeCounter / 20.0, 0.0, 1.0));
    if (opacity == 0) return 0;
    // A character that is not highlighted is drawn at half brightness. The brightness is reset
    // afterwards so other objects are unaffected.
    const int bright = Highlighted ? 255 : 128;
    const bool turn = Turn != 0;
    plat::SetDrawBright(bright, bright, bright);
    WithOpacity(opacity, [&] {
        plat::DrawRotaGraph(static_cast<int>(AbsX), static_cast<int>(AbsY), 1.0, 0, body, true, turn);
        // The face is drawn 140 pixels above the body's centre and is mirrored with it.
        if (const int face = PictureAt(img.CharacterFace, kExpressionPictures, Expression); face != 0)
            plat::DrawRotaGraph(static_cast<int>(AbsX), static_cast<int>(AbsY) - 140, 1.0, 0, face, true, turn);
    });
    plat::SetDrawBright(255, 255, 255);
    return 0;
}

// ---------------------------------------------------------------------------
// Message board and talk text

namespace {
constexpr int kTextWidth = 800;   // wider lines are wrapped
}  // namespace

OMessageBoard::OMessageBoard(const CScenarioPlayer* player)
    : CDisplayObject(511, 457, 1.0, 0, 0, 0, 0, 0, CAMPAIGN::TAG_STORY), player_(player) {}
OMessageBoard::~OMessageBoard() = default;

void OMessageBoard::SetTalk(const std::string& text, const std::string& speaker) {
    const int font = Images().CampaignFont28;
    lines_ = text.empty() ? std::vector<std::string>{} : TalkLines(text, font, kTextWidth);
    metrics_.clear();
    for (const std::string& l : lines_)
        metrics_.emplace_back(static_cast<int>(sjis::FromUtf8(l).size()), plat::GetDrawStringWidth(l, font));
    speaker_ = speaker;
}

int OMessageBoard::Move() {
    ++Frame;
    // The board fades in or out one step a frame, over 30 frames.
    if (shown_ && counter_ < 30) ++counter_;
    else if (!shown_ && counter_ > 0) --counter_;
    return 0;
}

int OMessageBoard::Draw() {
    if (counter_ <= 0) return 0;
    CImage& img = Images();
    // Opacity is 255×counter/30; a counter of 15 gives 127.
    WithOpacity(255 * counter_ / 30, [&] { plat::DrawRotaGraph(511, 457, 1.0, 0, img.Campaign[0], true); });
    // Text appears only once the board is fully in and the player has the board open.
    if (!player_ || !player_->BoardOpen || counter_ < 30) return 0;
    const plat::Color ink = plat::GetColor(30, 20, 40);
    if (!speaker_.empty() && !lines_.empty()) {
        plat::DrawRotaGraph(206, 350, 1.0, 0, img.Campaign[13], true);
        plat::DrawString(206 - plat::GetDrawStringWidth(speaker_, img.FontDialog) / 2, 342, speaker_,
                         plat::GetColor(255, 255, 255), img.FontDialog, ink);
    }
    const std::vector<int> shown = RevealedWidths(metrics_, player_->FramesSinceLine);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int y = TALKTEXT::kTop + static_cast<int>(i) * TALKTEXT::kLinePitch;
        if (shown[i] <= 0) continue;
        // Clips to the revealed width so the line appears from left to right.
        plat::SetDrawArea(TALKTEXT::kX, y, TALKTEXT::kX + shown[i], y + TALKTEXT::kLinePitch);
        plat::DrawString(TALKTEXT::kX, y, lines_[i], plat::GetColor(0xFF, 0xFF, 0xE5), img.CampaignFont28, ink);
        plat::ResetDrawArea();
    }
    // the whole text is out and the line waits for the player: a blinking mark
    const bool whole = shown.size() == lines_.size() && !lines_.empty() &&
                       shown.back() >= metrics_.back().second;
    // Frame/20 % 2 blinks the mark: 20 frames on, 20 off.
    if (whole && player_->WaitsForClick() && (Frame / 20) % 2 == 0)
        plat::DrawRotaGraph(960, 540, 1.0, 0, img.Campaign[12], true);
    return 0;
}

// ---------------------------------------------------------------------------
// Curtain

void OCurtain::Start(int mode) {
    switch (mode) {
    // Mode 1 fades to black and back again, mode 2 stays black, and mode 3 fades back to clear.
    // Any other mode keeps the current target.
    case 1: target_ = 255; thenClear_ = true; break;
    case 2: target_ = 255; thenClear_ = false; break;
    case 3: target_ = 0; thenClear_ = false; break;
    default: break;
    }
}

int OCurtain::Move() {
    constexpr int kStep = 13;   // about twenty frames from clear to black
    if (Opacity < target_) Opacity = std::min(target_, Opacity + kStep);
    else if (Opacity > target_) Opacity = std::max(target_, Opacity - kStep);
    // Once black is reached in mode 1, the target flips to 0, so the next frames fade back.
    if (thenClear_ && Opacity == 255) {
        target_ = 0;
        thenClear_ = false;
    }
    return 0;
}

int OCurtain::Draw() {
    // At an opacity of 0 WithOpacity draws nothing.
    WithOpacity(Opacity, [] { plat::DrawBox(0, 0, kScreenW, kScreenH, plat::GetColor(0, 0, 0), true); });
    return 0;
}
