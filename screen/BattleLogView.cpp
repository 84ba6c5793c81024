// The battle log view: the game record of the running game, scrolled on screen.
#include "screen/BattleLogView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "platform/Window.h"
#include "record/GameRecord.h"
#include "rules/CardData.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"
#include "screen/TableInput.h"
#include "util/Sjis.h"

namespace {

constexpr int kLogToggle = 113;
constexpr int kFadeStep = 13;
constexpr int kWheelStep = 50;
constexpr int kKeyStep = 10;
constexpr double kDecay = 0.9;

// Layout of the entry column.
constexpr int kEntryClipRight = 570;
constexpr int kTextX = 64;
constexpr int kCardX = 44;
constexpr double kCardScale = 0.45;
constexpr int kLineHeight = 20;
constexpr int kCardLineHeight = 28;
constexpr int kTurnBarHeight = 12;
constexpr int kRoundBarHeight = 34;

// The header column.
constexpr int kHeaderX = 580;

// The page inside the gold frame of the log's background: entries are kept
// within it, and it is painted opaque under the background.
constexpr int kPageLeft = 42, kPageTop = 18, kPageRight = 982, kPageBottom = 582;
constexpr int kEntryClipTop = 24, kEntryClipBottom = 576;

const char* const kOrderWords[4] = {"一番手", "二番手", "三番手", "四番手"};
const plat::Color kText = plat::GetColor(64, 64, 64);
const plat::Color kShadow = plat::GetColor(236, 228, 210);

bool HasCard(int cardId) { return cardId >= 1 && cardId <= 999; }
bool IsTurnStart(int code) { return code == gamerecord::kCodeTurnStart; }

int MiniOfCard(int cardId) {
    const CCardData* d = World().CardDataOf(cardId);
    if (!d || d->Image < 0 || d->Image >= IMGMAX::CARD) return 0;
    return Images().CardMini[d->Image];
}

int ImageOfCard(int cardId) {
    const CCardData* d = World().CardDataOf(cardId);
    return d ? d->Image : 0;
}

// Text with a one-pixel shadow, at the current blend mode.
void ShadowedText(int x, int y, const std::string& text, int font) {
    plat::DrawString(x + 1, y + 1, text, kShadow, font);
    plat::DrawString(x, y, text, kText, font);
}

}  // namespace

UBattleLog::UBattleLog() : CloseButton(Images().UI[7], 0, 0, kLogToggle) {}

UBattleLog::~UBattleLog() {
    if (Font > 0 && plat::Started()) plat::DeleteFontHandle(Font);
}

int UBattleLog::EntryHeight(int code, int cardId) {
    int h = HasCard(cardId) ? kCardLineHeight : kLineHeight;
    if (IsTurnStart(code)) h += cardId == gamerecord::kNewRoundMark ? kRoundBarHeight : kTurnBarHeight;
    return h;
}

int UBattleLog::ContentHeight() const {
    int h = 0;
    for (const GameRecordEntry& e : CurrentRecord().Entries) h += EntryHeight(e.Code, e.CardId);
    return h;
}

double UBattleLog::BottomLimit() const { return std::min(kBottomLine - ContentHeight(), kTop); }

int UBattleLog::Message(int command, int, int) {
    const bool wasOpen = Open;
    Open = command == 2 ? !Open : command != 0;
    if (Open && !wasOpen) OnOpen();
    return 0;
}

void UBattleLog::OnOpen() {
    if (Font <= 0) Font = plat::CreateFontHandle("ＭＳ Ｐ明朝", 12, 0, plat::kFontAntialias);
    if (Font < 0) Font = 0;
    // The header's names are by player number; the world knows each one's place in the turn order.
    Seats.clear();
    const GameRecordHeader& h = CurrentRecord().Header;
    const bool inGame = !World().Players.empty();
    for (int n = 1; n <= 4; ++n) {
        const std::string name = sjis::FromField(h.PlayerNames[n - 1], sizeof h.PlayerNames[n - 1]);
        if (name.empty()) continue;
        const CGamePlayer* p = inGame ? World().FindPlayerD("UBattleLog::OnOpen", __LINE__, n, true) : nullptr;
        if (inGame && !p) continue;
        Seats.push_back({p && p->Order >= 1 && p->Order <= 4 ? p->Order : n, n, name});
    }
    std::stable_sort(Seats.begin(), Seats.end(), [](const Seat& a, const Seat& b) { return a.Order < b.Order; });
    prevMouseY_ = Input().MouseY;
    Speed = 0;
    SyncTexts();
    ScrollY = LatestTurnScroll();
}

double UBattleLog::LatestTurnScroll() const {
    // The offset of the last turn start from the top of the entries.
    int offset = 0, last = 0;
    for (const GameRecordEntry& e : CurrentRecord().Entries) {
        if (IsTurnStart(e.Code)) last = offset;
        offset += EntryHeight(e.Code, e.CardId);
    }
    return std::clamp(kTop - last, BottomLimit(), kTop);
}

void UBattleLog::SyncTexts() {
    const GameRecord& rec = CurrentRecord();
    if (cachedStart_ != rec.Header.StartTime || texts_.size() > rec.Entries.size()) {
        texts_.clear();
        cachedStart_ = rec.Header.StartTime;
    }
    for (std::size_t i = texts_.size(); i < rec.Entries.size(); ++i)
        texts_.push_back(sjis::FromField(rec.Entries[i].Text, sizeof rec.Entries[i].Text));
}

int UBattleLog::Move() {
    CInputState& in = Input();
    // The view outlives the game scene on the overlay root: once the world has
    // left the game it must not stay open over the title and hold its input.
    if (Open && !Standalone && World().State != 2) Open = false;
    ViewAlpha = std::clamp(ViewAlpha + (Open ? kFadeStep : -kFadeStep), 0, 255);
    if (!Open) {
        prevMouseY_ = in.MouseY;
        return 0;
    }
    SyncTexts();

    // The close button in the top right corner.
    const bool overClose = in.MouseX >= 977 && in.MouseX <= 1023 && in.MouseY >= 1 && in.MouseY <= 47;
    CloseButton.Update(overClose);

    if (!in.Consumed) {
        // The scene's B key cannot see the keyboard while the log holds it, so
        // the log asks for its own toggle; Esc closes it the same way.
        if ((in.KeyHold[plat::key::B] == 1 || in.KeyHold[plat::key::Escape] == 1) && !Queues().Contains(kLogToggle))
            Queues().Post(kLogToggle, -1, -1, -1, 30);
        if (in.PrimaryHold > 1 && CloseButton.PressCount == 0) Speed = in.MouseY - prevMouseY_;
        if (in.Wheel != 0) Speed = static_cast<double>(kWheelStep) * in.Wheel;
        if (in.KeyHold[plat::key::Up] > 0) Speed = kKeyStep;
        if (in.KeyHold[plat::key::Down] > 0) Speed = -kKeyStep;
        if (in.KeyHold[plat::key::Home] == 1) {
            ScrollY = kTop;
            Speed = 0;
        }
        if (in.KeyHold[plat::key::End] == 1) {
            ScrollY = BottomLimit();
            Speed = 0;
        }
    }
    prevMouseY_ = in.MouseY;
    ScrollY += Speed;
    Speed *= kDecay;
    if (std::abs(Speed) < 0.01) Speed = 0;
    const double bottom = BottomLimit();
    if (ScrollY > kTop) {
        ScrollY = kTop;
        Speed = 0;
    } else if (ScrollY < bottom) {
        ScrollY = bottom;
        Speed = 0;
    }

    // A card picture under the mouse goes to the card detail view.
    if (!in.Consumed && in.MouseX < kEntryClipRight) {
        const auto& entries = CurrentRecord().Entries;
        double y = ScrollY;
        for (const GameRecordEntry& e : entries) {
            const int h = EntryHeight(e.Code, e.CardId);
            if (y > 600) break;
            if (HasCard(e.CardId) && y + h > 0) {
                const double cy = y + h - kCardLineHeight / 2.0;
                if (std::abs(in.MouseX - kCardX) < 11 && std::abs(in.MouseY - cy) < 14) {
                    DetailCardInfo& d = TableInput().DetailCard;
                    d = DetailCardInfo{};
                    d.Presence = 1;
                    d.Image = ImageOfCard(e.CardId);
                    d.X = kCardX;
                    d.Y = static_cast<int>(cy);
                    d.Kind = DETAIL::VIEW_ONLY;
                }
            }
            y += h;
        }
    }
    // Nothing below the log reacts while it is open.
    in.Consumed = true;
    return 0;
}

int UBattleLog::Draw() {
    if (ViewAlpha <= 0) return 0;
    const CImage& img = Images();
    const GameRecord& rec = CurrentRecord();
    const int a = ViewAlpha;

    // The dimmed table and the page, opaque so that the busy table does not
    // show through the text.
    plat::SetDrawBlendMode(plat::kBlendAlpha, a * 190 / 255);
    plat::DrawBox(0, 0, 1024, 600, plat::GetColor(0, 0, 0), true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, a);
    plat::DrawBox(kPageLeft, kPageTop, kPageRight, kPageBottom, plat::GetColor(240, 230, 204), true);
    if (img.Battle[116]) plat::DrawGraph(0, 0, img.Battle[116], true);

    // The entries, kept inside the frame.
    plat::SetDrawArea(0, kEntryClipTop, kEntryClipRight, kEntryClipBottom);
    double y = ScrollY;
    int turn = 0;
    for (std::size_t i = 0; i < rec.Entries.size(); ++i) {
        const GameRecordEntry& e = rec.Entries[i];
        const int h = EntryHeight(e.Code, e.CardId);
        const bool newRound = IsTurnStart(e.Code) && e.CardId == gamerecord::kNewRoundMark;
        if (newRound) ++turn;
        if (y + h < 0 || y > 600) {
            y += h;
            continue;
        }
        int lineTop = static_cast<int>(y);
        if (IsTurnStart(e.Code)) {
            if (newRound) {
                if (img.UI[9]) plat::DrawGraph(30, lineTop + 4, img.UI[9], true);
                ShadowedText(34, lineTop + 14, FormatText256("Turn: %d", turn), Font);
                lineTop += kRoundBarHeight;
            } else {
                if (img.UI[8]) plat::DrawGraph(30, lineTop + 3, img.UI[8], true);
                lineTop += kTurnBarHeight;
            }
        }
        const int lineH = HasCard(e.CardId) ? kCardLineHeight : kLineHeight;
        if (HasCard(e.CardId)) {
            const int mini = MiniOfCard(e.CardId);
            if (mini) plat::DrawRotaGraph(kCardX, lineTop + lineH / 2, kCardScale, 0.0, mini, true);
        }
        if (i < texts_.size()) ShadowedText(kTextX, lineTop + (lineH - 12) / 2, texts_[i], Font);
        y += h;
    }
    plat::ResetDrawArea();

    // The header column.
    if (img.Battle[119]) plat::DrawRotaGraph(800, 28, 1.0, 0.0, img.Battle[119], true);
    else ShadowedText(kHeaderX + 150, 20, "Vellmora 棋譜", Font);
    const std::string supply = sjis::FromField(rec.Header.SupplyName, sizeof rec.Header.SupplyName);
    ShadowedText(kHeaderX, 60, "サプライ名：" + supply, Font);
    for (int k = 0; k < 10; ++k) {
        const int mini = MiniOfCard(rec.Header.Market[k]);
        if (mini) plat::DrawRotaGraph(kHeaderX + 22 + 50 * (k % 5), 115 + 70 * (k / 5), 1.0, 0.0, mini, true);
    }
    for (std::size_t s = 0; s < Seats.size(); ++s) {
        const Seat& seat = Seats[s];
        ShadowedText(kHeaderX, 240 + 20 * static_cast<int>(s),
                     FormatText256("%s　%s（Player%02d)", kOrderWords[seat.Order - 1], seat.Name.c_str(), seat.PlayerNumber),
                     Font);
    }
    ShadowedText(kHeaderX - 10, 552, "マウスか↑↓キーで移動、HOMEキーで一番上、ENDキーで一番下へ", Font);

    // The close button.
    CloseButton.DrawButton(1000, 24, a / 255.0, false);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}
