/*
 * Draws the card-effect windows. Each class paints its choices in DrawBack from its own fixed
 * layout and lights the one that Highlight reports. Constructors call dlg::PrepareCard so that
 * dlg::DrawCard finds picture handles later, and every drawing step fades with the window's
 * DrawAlpha. DPanelChoice handles dialogs built from positioned options and gives OptionAt as the
 * hit test that matches its drawing. The row and grid windows expose static position helpers
 * (CardX, OptionX, ColumnX, KindAt), and DRevealCard also collects cards through Message and feeds
 * the table's detail view from the mouse.
 */
#include "screen/dialogs/CardDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "platform/Graphics.h"
#include "rules/CardData.h"
#include "rules/World.h"
#include "screen/TableInput.h"
#include "screen/dialogs/DialogKit.h"

namespace {

const plat::Color kInk = plat::GetColor(40, 34, 90);
const plat::Color kPaper = plat::GetColor(250, 248, 240);
const plat::Color kDim = plat::GetColor(120, 120, 130);

// Returns -1 when the id has no card data; PrepareCard and DrawCard both ignore -1.
int ImageOfId(int id) {
    const CCardData* d = World().CardDataOf(id);
    return d ? d->Image : -1;
}

// The choice glow (dialog image 17) centred on (x, y), added at the window's opacity.
void DrawGlow(int x, int y, double scale, int alpha) {
    const int glow = Images().Dialog[17];
    if (!glow) return;
    // The glow is added at two fifths of the window opacity, so alpha 255 gives 102.
    plat::SetDrawBlendMode(plat::kBlendAdd, std::clamp(alpha * 2 / 5, 0, 255));
    plat::DrawRotaGraph(x, y, scale, 0.0, glow, true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

// An option plate w x 36 centred on (x, y) with its label.
void DrawLabel(int x, int y, const std::string& text, bool lit, bool enabled, int alpha, int w = 190) {
    if (text.empty() || alpha <= 0) return;
    // h is half the plate width; the plate is always 36 pixels high.
    const int h = w / 2;
    alpha = std::clamp(alpha, 0, 255);
    // The fill uses 4/5 of alpha when lit and 2/5 otherwise, while the outline and the text below
    // use the full alpha.
    plat::SetDrawBlendMode(plat::kBlendAlpha, lit ? alpha * 4 / 5 : alpha * 2 / 5);
    plat::DrawBox(x - h, y - 18, x + h, y + 18, lit ? plat::GetColor(255, 236, 170) : plat::GetColor(214, 206, 190), true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    if (lit) plat::DrawBox(x - h, y - 18, x + h, y + 18, plat::GetColor(190, 140, 40), false);
    // Ink when lit, a muted violet when enabled but unlit, and grey when disabled.
    DrawTextAligned(x, y - 8, enabled ? (lit ? kInk : plat::GetColor(90, 84, 120)) : kDim, kPaper,
                    Images().FontDialog, 2, "%s", text.c_str());
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

}  // namespace

DCardWindow::DCardWindow(const std::string& title, const std::string& text, double sizeFactor)
    : CDialogWindow(title, text, 0) {
    // The size factor is kept in the base window's ScaleX.
    ScaleX = sizeFactor;
}

// ---------------------------------------------------------------------------
// Panel dialogs

DPanelChoice::DPanelChoice(const std::string& title, const std::string& text, std::vector<DialogOption> options,
                           double sizeFactor)
    : DCardWindow(title, text, sizeFactor), Options(std::move(options)) {
    // Only options that have a picture are prepared; -1 means a label-only option.
    for (const DialogOption& o : Options)
        if (o.Image >= 0) dlg::PrepareCard(o.Image);
}

namespace {
// Where an option's picture and label plate lie (the picture at 0.8 of the
// medium size, 84 x 116; the plate 36 pixels high under it).
constexpr int kPictureHalfW = 34, kPictureHalfH = 47, kLabelHalfH = 18, kLabelBelow = 40, kPictureLift = 14;
}  // namespace

int DPanelChoice::OptionAt(int x, int y) const {
    for (int i = 0; i < static_cast<int>(Options.size()); ++i) {
        const DialogOption& o = Options[i];
        // Options left at (0, 0) have no hit area. DTreasure and DScout use one as option 1, so
        // that index exists without a place on screen.
        if (o.X == 0 && o.Y == 0) continue;   // a placeholder with nothing drawn
        // When there is a picture, the plate sits 40 pixels below the option's y; otherwise it
        // sits at y itself.
        const int labelY = o.Image >= 0 ? o.Y + kLabelBelow : o.Y;
        if (o.Image >= 0) {
            // A picture that has a label is lifted 14 pixels. For Y 326 the picture is at 312 and
            // the plate at 366.
            const int py = o.Y - (o.Label.empty() ? 0 : kPictureLift);
            if (std::abs(x - o.X) <= kPictureHalfW && std::abs(y - py) <= kPictureHalfH) return i;
        }
        // The first matching option wins, so an earlier option takes any overlap.
        if (!o.Label.empty() && std::abs(x - o.X) <= o.Width / 2 && std::abs(y - labelY) <= kLabelHalfH) return i;
    }
    return -1;
}

int DPanelChoice::DrawBack() {
    const int alpha = DrawAlpha();
    const int lit = Highlight();
    for (int i = 0; i < static_cast<int>(Options.size()); ++i) {
        const DialogOption& o = Options[i];
        // A disabled option is never drawn lit, even when it is highlighted.
        const bool on = i == lit && o.Enabled;
        // The glow marks only pictures and label-less options; a label-only option shows its light
        // through the plate.
        if (on && (o.Image >= 0 || o.Label.empty())) DrawGlow(o.X, o.Y, 0.7, alpha);
        // Brightness is 90 when disabled, 255 when lit and 160 otherwise.
        if (o.Image >= 0) dlg::DrawCard(dlg::kMedium, o.Image, o.X, o.Y - (o.Label.empty() ? 0 : kPictureLift), 0.8,
                                       !o.Enabled ? 90 : on ? 255 : 160, alpha);
        DrawLabel(o.X, o.Image >= 0 ? o.Y + kLabelBelow : o.Y, o.Label, on, o.Enabled, alpha, o.Width);
    }
    return 0;
}

DSelectPurge::DSelectPurge(const std::string& cardName, int image)
    : DCardWindow("追放選択", cardName + "の追放効果を使いますか？" + "\n\n\n\n　追放しない　　　　　　　追放する　　"),
      Image(image) {
    dlg::PrepareCard(image);
}

int DSelectPurge::MoveDialog() {
    // The target is the centre of the chosen card: 597 for option 1, and 427 for anything else.
    const double target = Highlight() == 1 ? 597 : 427;
    // Closes a fifth of the gap each frame. Going from 427 toward 597, the marker moves by 34,
    // then by 27.2, and so on.
    MarkerX += (target - MarkerX) / 5.0;
    return 0;
}

int DSelectPurge::DrawBack() {
    const int alpha = DrawAlpha();
    DrawGlow(static_cast<int>(MarkerX), 316, 0.7, alpha);
    // Both sides show the same picture; only the brightness tells which side is chosen.
    dlg::DrawCard(dlg::kMedium, Image, 427, 316, 0.8, Highlight() == 0 ? 255 : 160, alpha);
    dlg::DrawCard(dlg::kMedium, Image, 597, 316, 0.8, Highlight() == 1 ? 255 : 160, alpha);
    return 0;
}

DTradingShip::DTradingShip()
    : DPanelChoice("交易船", "効果を選んでください...\n\n\n　コイン+2　　　カードを二枚引く",
                   {{"", -1, 444, 308, true}, {"", -1, 582, 306, true}}) {}

DTreasure::DTreasure(int image)
    : DPanelChoice("埋もれた財宝", "このカードを獲得しますか？\n\n\n\n獲得する　　　　　追放する",
                   {{"", image, 512, 310, true}, {"", -1, 0, 0, true}}) {}

DCityDevelop::DCityDevelop(bool villageOffered, bool cityOffered)
    : DPanelChoice("都市開発", "効果を選んでください...(右CLICK: 効果終了)\n\n\n",
                   {{"手札の農村を都市にする", ImageOfId(CARDID::B01_VILLAGE), 412, 326, villageOffered},
                    {"手札の都市を大都市にする", ImageOfId(CARDID::B02_CITY), 612, 326, cityOffered}}) {}

DFairy::DFairy(bool increaseOffered)
    : DPanelChoice("お金好きの妖精", "効果を選んでください...\n\n\n",
                   {{"コインカウンターを得る", -1, 412, 326, true},
                    {"カウンターを増やす", -1, 612, 326, increaseOffered}}) {}

DPigeon::DPigeon(bool pickOffered)
    : DPanelChoice("伝書鳩", "効果を選んでください...\n\n\n",
                   {{"カードを引く", -1, 412, 326, true}, {"捨て札からカードを拾う", -1, 612, 326, pickOffered}}) {}

DTally::DTally()
    : DPanelChoice("割り符", "効果を選んでください...\n\n\n",
                   {{"カードを2枚引く", -1, 412, 326, true}, {"カードを2枚追放する", -1, 612, 326, true}}) {}

DBroker::DBroker()
    : DPanelChoice("御用商人", "山札の下に置きますか？\n\n\n　置く　　　　　　捨て札へ",
                   {{"", -1, 444, 330, true}, {"", -1, 582, 330, true}}) {}

namespace {
std::string ScoutText(const std::string& name, bool own) {
    return "このカードを捨て札にしますか？\nプレイヤー名：" + name + (own ? "(あなた)" : "") +
           "\n\n\n捨てる　　　　　　そのまま";
}
}  // namespace

// A single picture option; option 1 is a placeholder with no hit area.
DScout::DScout(const std::string& playerName, bool own, int image)
    : DPanelChoice("斥候", ScoutText(playerName, own), {{"", image, 512, 318, true}, {"", -1, 0, 0, true}}) {}

DMagika::DMagika(int topImage, int secondImage)
    : DPanelChoice("見習い魔女", "手札に加えるカードを選んでください...\n\n",
                   {{"", topImage, 442, 326, true}, {"", secondImage, 582, 326, true}}, 1.2) {}

const char* const kLeagueLabels[5] = {"侍女", "兵力", "商人", "魔法", "計略"};

int LeagueOptionAt(int mx) {
    // The left edge is inclusive and the right edge exclusive, so x 312..711 maps to 0..4. For
    // example, x 475 gives (475 - 312) / 80 = 2.
    if (mx < kLeagueLeft || mx >= kLeagueLeft + 80 * 5) return -1;
    return (mx - kLeagueLeft) / 80;
}

namespace {
std::vector<DialogOption> LeagueOptions() {
    std::vector<DialogOption> v;
    // Each plate is 72 wide and centred in its 80-pixel slot (x 352, 432 and so on), which leaves
    // 8-pixel gaps that LeagueOptionAt still counts as part of a slot.
    for (int i = 0; i < 5; ++i) v.push_back({kLeagueLabels[i], -1, kLeagueLeft + 40 + 80 * i, 326, true, 72});
    return v;
}
}  // namespace

DLeague::DLeague() : DPanelChoice("結盟", "サブタイプを選択して下さい...\n\n\n", LeagueOptions()) {}

// ---------------------------------------------------------------------------
// Card rows and grids

DGuardsman::DGuardsman(const std::string& playerName, std::vector<int> images)
    : DCardWindow("近衛騎士団", "残すカードを選んでください...\nプレイヤー名：" + playerName + "\n\n"),
      Images(std::move(images)) {
    for (int im : Images) dlg::PrepareCard(im);
}

int DGuardsman::DrawBack() {
    const int alpha = DrawAlpha();
    const int n = static_cast<int>(Images.size());
    for (int i = 0; i < n; ++i) {
        // Only the highlighted card gets the glow and full brightness; the others are drawn at
        // 140.
        const bool on = i == Highlight();
        if (on) DrawGlow(CardX(i, n), 330, 0.6, alpha);
        dlg::DrawCard(dlg::kMedium, Images[i], CardX(i, n), 330, 0.6, on ? 255 : 140, alpha);
    }
    return 0;
}

DFairy2::DFairy2(const std::string& text, const int counts[6]) : DCardWindow("お金好きの妖精", text) {
    // Copies exactly six counts, so the caller's array must hold at least six.
    std::copy(counts, counts + 6, Counts);
}

int DFairy2::DrawBack() {
    const int alpha = DrawAlpha();
    CImage& im = Images();
    for (int k = 0; k < 6; ++k) {
        // A grid of three columns and two rows at x 407, 477 and 547, matching dlg::CounterKindAt.
        // Kinds 0..2 go on the upper row at y 300 and kinds 3..5 on the lower row at 360.
        const int x = 407 + 70 * (k % 3), y = k < 3 ? 300 : 360;
        const bool on = k == Highlight();
        if (on) DrawGlow(x, y, 0.4, alpha);
        // A kind the player lacks stays at 70 even when highlighted; otherwise 255 when lit and
        // 170 when not.
        const int b = Counts[k] > 0 ? (on ? 255 : 170) : 70;
        plat::SetDrawBright(b, b, b);
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        if (im.CounterIcon[k]) plat::DrawRotaGraph(x, y, 0.8, 0.0, im.CounterIcon[k], true);
        DrawNumber(DIGITS::WHITESMALL, Counts[k], x + 14, y + 12, 0);
        // Brightness is reset before the name, so the name's colour is not dimmed.
        plat::SetDrawBright(255, 255, 255);
        static const char* const kNames[6] = {"継承点", "鉱山", "コイン", "借金", "双子", "皇室領"};
        DrawTextAligned(x, y + 16, Counts[k] > 0 ? kInk : kDim, kPaper, im.FontMessage, 2, "%s", kNames[k]);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    return 0;
}

DDuchess::DDuchess(const std::string& playerName, const int counts[3])
    : DCardWindow("噂好きの公爵夫人", "どのカードを捨て札にしますか？\nプレイヤー名：" + playerName + "\n\n\n") {
    std::copy(counts, counts + 3, Counts);
    // Prepares the same three pictures that DrawBack draws.
    for (int id : {CARDID::B05_ROYALMAID, CARDID::B06_COUNCILOR, CARDID::B07_DUKE}) dlg::PrepareCard(ImageOfId(id));
}

int DDuchess::DrawBack() {
    const int alpha = DrawAlpha();
    const int ids[3] = {CARDID::B05_ROYALMAID, CARDID::B06_COUNCILOR, CARDID::B07_DUKE};
    for (int k = 0; k < 3; ++k) {
        // Cards stand at x 413, 512 and 611; KindAt splits between them at 463 and 562.
        const int x = 413 + 99 * k;
        const bool on = k == Highlight();
        if (on) DrawGlow(x, 336, 0.6, alpha);
        // An empty kind is drawn at 60, so it stays dark even under the highlight.
        dlg::DrawCard(dlg::kMedium, ImageOfId(ids[k]), x, 330, 0.6, Counts[k] > 0 ? (on ? 255 : 150) : 60, alpha);
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        DrawNumber(DIGITS::WHITESMALL, Counts[k], x, 372, 0);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    return 0;
}

DLeadMaid::DLeadMaid()
    : DCardWindow("タムシエル", "連れて行く宮廷侍女の枚数を選んで下さい...\n(右CLICKで0枚)\n\n", 1.7) {
    dlg::PrepareCard(ImageOfId(CARDID::B05_ROYALMAID));
}

int DLeadMaid::MoveDialog() {
    for (int i = 1; i <= 5; ++i) {
        // Data is option minus one, so option i is lit when Highlight() + 1 equals i.
        const int target = Highlight() + 1 == i ? 195 : 120;
        int& b = Bright[i - 1];
        // Steps by 15 without overshooting; going from 120 to 195 takes five frames (135, 150,
        // 165, 180, 195).
        b = b < target ? std::min(b + 15, target) : std::max(b - 15, target);
    }
    return 0;
}

int DLeadMaid::DrawBack() {
    const int alpha = DrawAlpha();
    const int maid = ImageOfId(CARDID::B05_ROYALMAID);
    // Option i is a stack of i maids, each 6 pixels higher, at x 352, 432 and so on up to 672.
    for (int i = 1; i <= 5; ++i)
        for (int k = 0; k < i; ++k)
            dlg::DrawCard(dlg::kMini, maid, OptionX(i), 340 - 6 * k, 1.0, Bright[i - 1], alpha);
    return 0;
}

DElimination::DElimination()
    : DCardWindow("初期手札選択", "【ハンド・エリミネーション】\n初期コインの枚数を選んで下さい...\n\n") {
    dlg::PrepareCard(ImageOfId(CARDID::B01_VILLAGE));
}

int DElimination::DrawBack() {
    const int alpha = DrawAlpha();
    const int coin = ImageOfId(CARDID::B01_VILLAGE);
    for (int i = 0; i < 4; ++i) {
        const int b = i == Highlight() ? 255 : 120;
        // Option 0 draws no coin. Each further coin is 6 pixels right and 4 pixels up, starting 8
        // pixels left of the option's x.
        for (int k = 0; k < i; ++k) dlg::DrawCard(dlg::kMini, coin, OptionX(i) - 8 + 6 * k, 330 - 4 * k, 0.9, b, alpha);
        plat::SetDrawBright(b, b, b);
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        // The number shown is 5 - i, so option 0 shows 5 and option 3 shows 2.
        DrawNumber(DIGITS::COINSMALL, 5 - i, OptionX(i), 372, 0);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        plat::SetDrawBright(255, 255, 255);
    }
    return 0;
}

DRam::DRam(std::vector<Column> columns)
    : DCardWindow("破城槌", "破壊するキープを選んでください...\n（矢印CLICK/WHEELで選択, カードCLICKで全て決定）\n\n\n"),
      Columns(std::move(columns)) {
    // Every kept card in every column is prepared, because a column can cycle through all of them.
    for (const Column& c : Columns)
        for (int im : c.Images) dlg::PrepareCard(im);
}

int DRam::DrawBack() {
    const int alpha = DrawAlpha();
    const int arrow = Images().UI[3];
    for (int i = 0; i < static_cast<int>(Columns.size()); ++i) {
        const Column& c = Columns[i];
        const int x = ColumnX(i);
        // A column without cards shows text only, with no glow, card or arrows.
        if (c.Images.empty()) {
            plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
            DrawTextAligned(x, 322, kDim, kPaper, Images().FontDialog, 2, "%s", "NO PLAYER");
            plat::SetDrawBlendMode(plat::kBlendNone, 0);
            continue;
        }
        if (i == Focus) DrawGlow(x, 332, 0.5, alpha);
        // Current is taken modulo the column's card count, so with 3 cards a Current of 5 shows
        // card 2.
        dlg::DrawCard(dlg::kMini, c.Images[c.Current % c.Images.size()], x, 332, 1.0, i == Focus ? 255 : 170, alpha);
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        DrawTextAligned(x, 364, kInk, kPaper, Images().FontMessage, 2, "%s", c.Name.c_str());
        if (arrow) {
            plat::DrawRotaGraph(x, 290, 1.0, 0.0, arrow, true);
            // The same arrow image, turned by pi, points down under the card.
            plat::DrawRotaGraph(x, 386, 1.0, 3.14159265, arrow, true);
        } else {
            DrawTextAligned(x, 282, kInk, kPaper, Images().FontDialog, 2, "%s", "▲");
            DrawTextAligned(x, 378, kInk, kPaper, Images().FontDialog, 2, "%s", "▼");
        }
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    return 0;
}

DArcher::DArcher(const std::string names[3], const int entries[3])
    : DCardWindow("", "各プレイヤーのカードが公開されました。\n\n") {
    for (int i = 0; i < 3; ++i) {
        Names[i] = names[i];
        Entries[i] = entries[i];
        // An entry is a card id, plus 1000 when the card was discarded. The % 1000 recovers the
        // id, and 0 or less means no card.
        if (entries[i] > 0) dlg::PrepareCard(ImageOfId(entries[i] % 1000));
    }
}

int DArcher::DrawBack() {
    const int alpha = DrawAlpha();
    for (int i = 0; i < 3; ++i) {
        const int x = 412 + 100 * i;
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        DrawTextAligned(x, 282, kInk, kPaper, Images().FontMessage, 2, "%s", Names[i].c_str());
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        // The name is drawn even when the position has no card.
        if (Entries[i] <= 0) continue;
        const bool discarded = Entries[i] >= 1000;
        dlg::DrawCard(dlg::kMini, ImageOfId(Entries[i] % 1000), x, 330, 1.0, discarded ? 150 : 255, alpha);
        if (discarded) {
            plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
            DrawTextAligned(x, 364, plat::GetColor(200, 40, 40), kPaper, Images().FontMessage, 2, "%s", "捨て札");
            plat::SetDrawBlendMode(plat::kBlendNone, 0);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The reveal row

DRevealCard::DRevealCard(const std::string& title, const std::string& text) : DCardWindow(title, text) {}

int DRevealCard::Message(int command, int value1, int value2) {
    if (command == 0) {
        // Takes only pictures from 1 to IMGMAX::CARD - 1 and at most 32 cards; anything else is
        // dropped and still answers 0.
        if (value1 > 0 && value1 < IMGMAX::CARD && Cards.size() < 32) {
            Cards.push_back(value1);
            dlg::PrepareCard(value1);
        }
        return 0;
    }
    // Any other command is passed to the base window.
    return CDialogWindow::Message(command, value1, value2);
}

int DRevealCard::CardAt(int mx, int my) const {
    // The row's hit band runs from y 306 to 364.
    if (my < 306 || my > 364) return -1;
    const int n = static_cast<int>(Cards.size());
    // With 3 cards at x 464, 512 and 560, mx 530 is 18 pixels from 512 and gives card 1.
    for (int i = n - 1; i >= 0; --i)
        if (std::abs(mx - CardX(i, n)) <= 22) return i;
    return -1;
}

int DRevealCard::MoveDialog() {
    // Stops updating the detail view once the window is closing.
    if (Closing) return 0;
    const CInputState& in = Input();
    const int i = CardAt(in.MouseX, in.MouseY);
    if (i >= 0) {
        DetailCardInfo& d = TableInput().DetailCard;
        // The whole record is reset first, so no field from an earlier card carries over.
        d = DetailCardInfo{};
        d.Presence = 1;
        d.Image = Cards[i];
        d.X = CardX(i, static_cast<int>(Cards.size()));
        d.Y = 335;
        d.Kind = DETAIL::VIEW_ONLY;
    }
    return 0;
}

int DRevealCard::DrawBack() {
    const int alpha = DrawAlpha();
    const int n = static_cast<int>(Cards.size());
    for (int i = 0; i < n; ++i) dlg::DrawCard(dlg::kMini, Cards[i], CardX(i, n), 335, 1.0, 255, alpha);
    return 0;
}
