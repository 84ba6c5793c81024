/*
 * Builds and runs the player records screen. On its first frame after Show, Compute copies
 * statistics from the progress recorder's store into the save data, loads the rank emblem, picks
 * the top cards and the favourite princess, builds the title word lists from finished scenarios
 * and reads the recent games. Move then sends input to one of three modes in turn: the title
 * chooser (two columns of title words), the list of recent games, or the main page with its title
 * plate, back button and list button. A row of the game list reads its battle log into the current
 * game record and opens the shared battle log view on the overlay. Draw fades and slides each
 * panel in by Frame, and draws the chooser and the list over the panels.
 */
#include "title/RecordsScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Config.h"
#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/ProgressRecorder.h"
#include "app/SaveData.h"
#include "app/Sound2.h"
#include "campaign/CampaignMaster.h"
#include "display/GradText.h"
#include "display/StdBox.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "record/GameRecord.h"
#include "rules/CardData.h"
#include "rules/World.h"
#include "screen/BattleLogView.h"
#include "screen/scGameCard.h"
#include "title/scTitle.h"
#include "util/Sjis.h"

namespace {

// Main-queue kinds: the back button carries kLeaveScreen, and Move takes kLogToggle and kLogClose
// from the queue.
constexpr int kLeaveScreen = 98;
constexpr int kLogToggle = 113;
constexpr int kLogClose = 114;

// The title chooser: two columns of rows.
constexpr int kRowHeight = 24;
// Screen x bounds of the chooser's columns, prefixes on the left and suffixes on the right, with a
// 2-pixel gap between them.
constexpr int kPrefixLeft = 16, kPrefixRight = 129, kSuffixLeft = 131, kSuffixRight = 244;
// Top y of both chooser columns when unscrolled, which is also their highest scroll.
constexpr double kListTop = 68;

// The list of the last games.
constexpr int kListLeft = 320, kListRight = 960, kListTopY = 80, kListBottom = 580;
// The game list's rows start at y 136 and are 22 high, so y 180 falls on row 2.
constexpr int kListFirstRow = 136, kListRowHeight = 22;

// Picture numbers of the records set.
enum : int {
    R_BACKGROUND = 0, R_NAMEPLATE = 1, R_EMBLEMFRAME = 2, R_CARDS = 3, R_STATS = 4, R_DETAILS = 5,
    R_PLACING = 7, R_BAR = 8, R_BACK = 9, R_BACKGLOW = 10, R_CHOOSER = 11, R_CHOOSERROW = 12, R_HEADER = 13,
    R_CATEGORY = 15, R_STYLECAPTION = 20, R_STYLE = 21, R_PRINCESSCAPTION = 24, R_EXPCAPTION = 25,
    R_SCREENTITLE = 27, R_LISTBUTTON = 28, R_LISTBUTTONLIT = 29, R_LISTPANEL = 30,
};

const plat::Color kWhite = plat::GetColor(255, 255, 255);
const plat::Color kOutline = plat::GetColor(20, 20, 20);
const plat::Color kInk = plat::GetColor(60, 46, 30);
const plat::Color kTitleTop = plat::GetColor(223, 205, 95);
const plat::Color kTitleBottom = plat::GetColor(102, 97, 16);

// Cubic ease-out, clamped to 0..1. It is 0 at t 0 and 1 at t 1, rising fast at first: t 0.5 gives
// 0.875.
double Ease3(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return (t - 1) * (t - 1) * (t - 1) + 1;
}

// An index outside the records set gives handle 0 instead of reading past the array.
int Img(int n) { return n >= 0 && n < static_cast<int>(std::size(Images().Record)) ? Images().Record[n] : 0; }

// Alpha 0..1 becomes a blend value 0..255, clamped, so Ease3 results can be passed straight in.
void Blend(double alpha) { plat::SetDrawBlendMode(plat::kBlendAlpha, std::clamp(static_cast<int>(alpha * 255), 0, 255)); }

// Average with a scale, or 0 when there are no games; Avg(250, 10, 0.01) is 0.25.
double Avg(int sum, int count, double scale = 1.0) { return count > 0 ? sum * scale / count : 0.0; }

// Small picture of a card, loaded on first use. An unknown card, or a picture index outside the
// card set, gives 0. Compute and OpenBattleLog call it ahead of time so that Draw finds the
// pictures already loaded.
int MiniOf(int cardId) {
    const CCardData* d = World().CardDataOf(cardId);
    if (!d || d->Image < 0 || d->Image >= IMGMAX::CARD) return 0;
    if (!Images().CardMini[d->Image]) Images().LoadCardPicture(d->Image);
    return Images().CardMini[d->Image];
}

std::string CardName(int cardId) {
    const CCardData* d = World().CardDataOf(cardId);
    return d ? d->Name : std::string();
}

// The bounds are exclusive on all four sides.
bool Inside(int x, int y, int l, int t, int r, int b) { return x > l && x < r && y > t && y < b; }

}  // namespace

// ---------------------------------------------------------------------------
// Title words

std::vector<CampaignTitle> LoadCampaignTitles() {
    // the campaign master's own reader: the same rows the campaign plays
    ScenarioTable master;
    std::string error;
    // A read failure is only logged, and whatever the table holds is used.
    if (ReadScenarioMaster(kCampaignMasterPath, master, &error) != 0) plat::LogPrintf("records: %s\n", error.c_str());
    std::vector<CampaignTitle> out;
    for (const ScenarioRecord& r : master) out.push_back({r.TitleFirst, r.TitleSecond});
    return out;
}

void BuildTitleLists(const std::vector<CampaignTitle>& master, const std::bitset<256>& won,
                     std::vector<TitleWord>* prefixes, std::vector<TitleWord>* suffixes) {
    prefixes->clear();
    suffixes->clear();
    // Bit i of won stands for master row i, and the word id is i + 1. Each won scenario adds one
    // entry to both lists, in master order.
    for (std::size_t i = 0; i < master.size() && i < won.size(); ++i) {
        if (!won.test(i)) continue;
        const int id = static_cast<int>(i) + 1;
        prefixes->push_back({id, master[i].First});
        suffixes->push_back({id, master[i].Second});
    }
}

// An id with no won scenario behind it (0 or less, out of range, or not yet won) falls back to the
// default prefix "無名の" or suffix "従者".
std::string TitleText(const std::vector<CampaignTitle>& master, const std::bitset<256>& won, int prefix, int suffix) {
    auto word = [&](int id, bool first) -> std::string {
        const std::size_t i = static_cast<std::size_t>(id - 1);
        if (id <= 0 || i >= master.size() || i >= won.size() || !won.test(i)) return first ? "無名の" : "従者";
        return first ? master[i].First : master[i].Second;
    };
    return word(prefix, true) + word(suffix, false);
}

const char* GameModeName(int mode) {
    switch (mode) {
    case GAMEMODE::OFFLINE: return "CPU対戦";
    case GAMEMODE::LAN: return "LAN対戦";
    case GAMEMODE::INTERNET_FREE: return "フリー対戦";
    case GAMEMODE::INTERNET_RANKED: return "ランク対戦";
    default: return "?";
    }
}

// ---------------------------------------------------------------------------
// ORecord

ORecord::ORecord(scTitle* owner)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_RECORD), owner_(owner) {}

// Graphics are deleted only while the platform runs. The battle log view is removed from the
// overlay only when this screen added it.
ORecord::~ORecord() {
    if (emblem_ && plat::Started()) plat::DeleteGraph(emblem_);
    ReleaseLogPictures();
    if (logViewAdded_)
        if (CDisplayObject* overlay = Scenes().Overlay.get()) overlay->RemoveChild(GAMEDEPTH::BATTLE_LOG);
}

// Clearing computed_ makes the next Move run Compute, so the figures are read again each time the
// screen opens.
int ORecord::Show() {
    Frame = 0;
    computed_ = false;
    ChooserOpen = false;
    ChooserFrame = 0;
    ListOpen = false;
    return CDisplayObject::Show();
}

// A log view opened from this screen (Standalone) is sent command 0, the command CloseOverlays
// uses on an open view.
int ORecord::Hide() {
    if (CDisplayObject* overlay = Scenes().Overlay.get())
        if (auto* log = dynamic_cast<UBattleLog*>(overlay->FindChild(GAMEDEPTH::BATTLE_LOG)); log && log->Standalone)
            log->Message(0, 0, 0);
    return CDisplayObject::Hide();
}

// Closes one layer per call, the topmost first: an open battle log, then the game list, then the
// chooser. Closing the chooser this way leaves the saved title words unchanged. False when nothing
// was open.
bool ORecord::CloseOverlays() {
    if (CDisplayObject* overlay = Scenes().Overlay.get())
        if (auto* log = dynamic_cast<UBattleLog*>(overlay->FindChild(GAMEDEPTH::BATTLE_LOG)); log && log->Open) {
            log->Message(0, 0, 0);
            return true;
        }
    if (ListOpen) {
        ListOpen = false;
        Sounds().Play(SE::CANCEL);
        return true;
    }
    if (ChooserOpen) {
        ChooserOpen = false;
        Sounds().Play(SE::CANCEL);
        return true;
    }
    return false;
}

void ORecord::Compute() {
    computed_ = true;
    CProgressRecorder& rec = ProgressRecorder();
    ProgressValues& progress = Save().Progress;
    // Statistics are refreshed from the store only when it is open; otherwise the values already
    // in the save data are shown.
    if (rec.Store().IsOpen()) rec.Store().Statistics(&progress.Stats);
    const RecordStatistics& st = progress.Stats;

    // 1. The emblem of the current rank.
    const int number = std::clamp(progress.CurrentRank, 0, 19);
    if (number != emblemNumber_) {
        if (emblem_) plat::DeleteGraph(emblem_);
        char path[64];
        std::snprintf(path, sizeof path, "Book/Dignities/d%02d.png", number);
        emblem_ = plat::LoadGraph(path);
        emblemNumber_ = number;
    }
    // 2. Average placings.
    for (int k = 0; k < GAMEMODE::COUNT; ++k) Averages[k] = AveragePlacing(st.Categories[k]);
    // 3. The most used cards (the usage list comes sorted, most used first).
    TopCount = 0;
    for (int& c : TopCards) c = 0;
    // Cards with no uses are skipped, and at most three are taken.
    for (const auto& [card, uses] : st.CardUsage) {
        if (TopCount >= 3) break;
        if (uses <= 0) continue;
        TopCards[TopCount++] = card;
        MiniOf(card);
    }
    // The princess backed in most games.
    FavouritePrincess = rec.Store().IsOpen() ? rec.Store().FavouritePrincess() : 0;
    if (FavouritePrincess) MiniOf(FavouritePrincess);
    // 4. Play style.
    Style = PlayStyleOf(st.Style);
    // 5. Title lists.
    if (master_.empty()) master_ = LoadCampaignTitles();
    BuildTitleLists(master_, progress.FinishedScenarios, &Prefixes, &Suffixes);
    Recent.clear();
    if (rec.Store().IsOpen()) rec.Store().RecentGames(kRecentGames, &Recent);
    RebuildTexts();

    // The buttons are made here, after their pictures are available.
    back_ = UtilObjectButton(Img(R_BACK), Img(R_BACKGLOW), 0, kLeaveScreen);
    back_.GlowMode = 1;
    listButton_ = UtilObjectButton(Img(R_LISTBUTTON), Img(R_LISTBUTTONLIT), 0, 0);
}

void ORecord::RebuildTexts() {
    const ProgressValues& p = Save().Progress;
    const std::string title = TitleText(master_, p.FinishedScenarios, p.TitlePrefix, p.TitleSuffix);
    // The account's fixed-size name field is converted for display. An empty result falls back to
    // the settings' profile name, and then to a default name.
    std::string name = sjis::FromField(Save().Account.PlayerName, sizeof Save().Account.PlayerName);
    if (name.empty()) name = Cfg().ProfileName;   // no account: the name of the settings
    if (name.empty()) name = "プレイヤー";
    titleText_ = std::make_unique<CGradString>(1, title, Images().TitleFontSoft11, 124, 79);
    nameText_ = std::make_unique<CGradString>(1, name, Images().TitleFont16, 124, 99);
}

int ORecord::Move() {
    // inMessage_ is set around this screen's message boxes, and Move returns at once while it is
    // set.
    if (inMessage_) return 0;
    if (!computed_) Compute();
    ++Frame;
    CInputState& in = Input();

    // The battle log view of an old game: its close button and keys ask for a toggle.
    if (Queues().Take(kMainQueue, kLogToggle, nullptr) || Queues().Take(kMainQueue, kLogClose, nullptr)) {
        if (CDisplayObject* overlay = Scenes().Overlay.get())
            if (CDisplayObject* log = overlay->FindChild(GAMEDEPTH::BATTLE_LOG)) log->Message(0, 0, 0);
    }
    // ChooserFrame moves one step a frame, toward 20 while the chooser is open and toward 0 after
    // it closes, and drives the chooser's slide.
    ChooserFrame = std::clamp(ChooserFrame + (ChooserOpen ? 1 : -1), 0, 20);
    // An open chooser or list takes the frame, so the main page does not react underneath it.
    if (ChooserOpen) {
        MoveChooser();
        return 0;
    }
    if (ListOpen) {
        MoveList();
        return 0;
    }
    if (in.Consumed) return 0;

    // 1. The title plate opens the chooser.
    if (in.PrimaryClick && Inside(in.MouseX, in.MouseY, 4, 69, 242, 112)) {
        in.Consumed = true;
        // With no words won there is nothing to choose, so the player gets a beep and a message
        // instead.
        if (Prefixes.empty() && Suffixes.empty()) {
            Sounds().Play(SE::BEEP);
            inMessage_ = true;
            US::ShowMessageF("称号を持っていません……");
            inMessage_ = false;
            Input().Consumed = true;
            return 0;
        }
        ChooserOpen = true;
        Sounds().Play(SE::SELECTA);
        Scroll[0] = Scroll[1] = kListTop;
        // The rows of the words chosen now.
        const ProgressValues& p = Save().Progress;
        Highlight[0] = Highlight[1] = 0;
        // The highlights start on the words worn now; a word id that is not in a list leaves its
        // highlight on row 0.
        for (std::size_t i = 0; i < Prefixes.size(); ++i)
            if (Prefixes[i].Id == p.TitlePrefix) Highlight[0] = static_cast<int>(i);
        for (std::size_t i = 0; i < Suffixes.size(); ++i)
            if (Suffixes[i].Id == p.TitleSuffix) Highlight[1] = static_cast<int>(i);
        if (in.PrimaryHold > 0) in.SuppressPrimary = true;
        return 0;
    }
    // 3. The back button and the list of the last games.
    UpdateInRect(back_, 950, 56, 1020, 126);
    // The list opens with no row highlighted.
    if (UpdateInRect(listButton_, 750, 71, 930, 111) == 1) {
        ListOpen = true;
        ListHighlight = -1;
        in.Consumed = true;
    }
    return 0;
}

void ORecord::MoveChooser() {
    CInputState& in = Input();
    // All input is consumed while the chooser is open.
    in.Consumed = true;
    // An x between the columns or outside both gives -1, and then no column scrolls or changes its
    // highlight.
    const int column = in.MouseX >= kPrefixLeft && in.MouseX <= kPrefixRight   ? 0
                       : in.MouseX >= kSuffixLeft && in.MouseX <= kSuffixRight ? 1
                                                                               : -1;
    if (column >= 0) {
        const std::vector<TitleWord>& list = column == 0 ? Prefixes : Suffixes;
        double& scroll = Scroll[column];
        // Edge scrolling: above y 70 or below y 530, the column moves 0.2 pixels per pixel of
        // distance.
        if (in.MouseY < 70) scroll += 0.2 * (70 - in.MouseY);
        if (in.MouseY > 530) scroll -= 0.2 * (in.MouseY - 530);
        // The lowest scroll puts the bottom of the last row at 530. Up to 19 rows, 530 - rows × 24
        // stays above 68 and the column cannot scroll; with 20 rows the lowest scroll is 50.
        const int rows = std::max(static_cast<int>(list.size()), 10);
        scroll = std::clamp(scroll, std::min(kListTop, 530.0 - rows * kRowHeight), kListTop);
        if (!list.empty()) {
            // The row under the mouse is clamped to the list, so pointing above or below it picks
            // the first or the last word.
            const int row = std::clamp(static_cast<int>(std::floor((in.MouseY - scroll) / kRowHeight)), 0,
                                       static_cast<int>(list.size()) - 1);
            if (row != Highlight[column]) {
                Highlight[column] = row;
                Sounds().Play(SE::SELECTA);
            }
        }
    }
    // A click left of the prefixes or right of the suffixes closes the chooser, keeps both
    // highlighted words and saves progress. A click inside the columns only highlights.
    if (in.PrimaryClick && (in.MouseX < kPrefixLeft || in.MouseX > kSuffixRight)) {
        ChooserOpen = false;
        ProgressValues& p = Save().Progress;
        if (!Prefixes.empty()) p.TitlePrefix = Prefixes[std::clamp(Highlight[0], 0, static_cast<int>(Prefixes.size()) - 1)].Id;
        if (!Suffixes.empty()) p.TitleSuffix = Suffixes[std::clamp(Highlight[1], 0, static_cast<int>(Suffixes.size()) - 1)].Id;
        ProgressRecorder().SaveProgress();
        Sounds().Play(SE::DECIDE);
        RebuildTexts();
    }
}

void ORecord::MoveList() {
    CInputState& in = Input();
    if (in.Consumed) return;
    in.Consumed = true;
    // Rows count down from y 136 with no upper bound, and a row past the recent games counts as no
    // row.
    const int row = in.MouseX > kListLeft && in.MouseX < kListRight && in.MouseY >= kListFirstRow
                        ? (in.MouseY - kListFirstRow) / kListRowHeight
                        : -1;
    const int hovered = row >= 0 && row < static_cast<int>(Recent.size()) ? row : -1;
    if (hovered != ListHighlight && hovered >= 0) Sounds().Play(SE::SELECTA);
    ListHighlight = hovered;
    if (!in.PrimaryClick) return;
    // A click outside the panel closes the list. Inside it, a click on a row opens that game's
    // log, and a click anywhere else does nothing.
    if (!Inside(in.MouseX, in.MouseY, kListLeft, kListTopY, kListRight, kListBottom)) {
        ListOpen = false;
        Sounds().Play(SE::CANCEL);
        return;
    }
    if (hovered >= 0) OpenBattleLog(Recent[hovered]);
}

void ORecord::LoadLogPictures() {
    // The log view draws with two pictures of the game's set.
    int* slots[2] = {&Images().Battle[116], &Images().Battle[119]};
    // Only empty slots are filled, and logPictures_ remembers the handles loaded here.
    // ReleaseLogPictures therefore frees only those and leaves pictures loaded elsewhere alone.
    const char* paths[2] = {"Book/Battle/b116.png", "Book/Battle/b119.png"};
    for (int i = 0; i < 2; ++i)
        if (*slots[i] == 0) {
            *slots[i] = plat::LoadGraph(paths[i]);
            logPictures_[i] = *slots[i];
        }
}

void ORecord::ReleaseLogPictures() {
    int* slots[2] = {&Images().Battle[116], &Images().Battle[119]};
    for (int i = 0; i < 2; ++i) {
        // A slot is freed and cleared only while it still holds the handle loaded here.
        if (logPictures_[i] && *slots[i] == logPictures_[i]) {
            if (plat::Started()) plat::DeleteGraph(logPictures_[i]);
            *slots[i] = 0;
        }
        logPictures_[i] = 0;
    }
}

void ORecord::OpenBattleLog(const GameRow& game) {
    GameRecord record;
    std::string error;
    // A game without a log path, or whose log fails to read, gets a beep, a log line and a message
    // showing the path (or a no-log note) instead.
    if (game.BattleLog.empty() || ReadBattleLog(game.BattleLog, &record, &error) != 0) {
        Sounds().Play(SE::BEEP);
        plat::LogPrintf("records: battle log %s: %s\n", game.BattleLog.c_str(), error.c_str());
        inMessage_ = true;
        US::ShowMessageF("棋譜を読み込めませんでした。\n%s", game.BattleLog.empty() ? "（棋譜なし）" : game.BattleLog.c_str());
        inMessage_ = false;
        Input().Consumed = true;
        return;
    }
    // Outside a game the current record is free: it holds the log read.
    CurrentRecord() = std::move(record);
    // Pictures of the market cards and of every entry's card are loaded before the view opens;
    // entry ids outside 1..999 are skipped.
    for (int id : CurrentRecord().Header.Market) MiniOf(id);
    for (const GameRecordEntry& e : CurrentRecord().Entries)
        if (e.CardId >= 1 && e.CardId <= 999) MiniOf(e.CardId);
    LoadLogPictures();
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return;
    // The view is added once and then reused. logViewAdded_ records that this screen added it, so
    // the destructor removes only its own view.
    if (!overlay->ExistChild(GAMEDEPTH::BATTLE_LOG)) {
        overlay->AddChild(std::make_shared<UBattleLog>(), GAMEDEPTH::BATTLE_LOG);
        logViewAdded_ = true;
    }
    if (auto* log = dynamic_cast<UBattleLog*>(overlay->FindChild(GAMEDEPTH::BATTLE_LOG))) {
        // Standalone is what Hide checks to close this view when the screen goes.
        log->Standalone = true;
        log->CloseButton.ImageNormal = Images().UI[7];
        log->Message(1, 0, 0);
    }
    Sounds().Play(SE::DECIDE);
}

// Panel k starts k × delay frames after Frame 0 and takes 20 frames to come in; PartIn(0, 0) is
// fully in at Frame 20.
double ORecord::PartIn(int k, int delay) const { return Ease3((Frame - k * delay) / 20.0); }

int ORecord::Draw() {
    // Nothing is drawn before the first Compute.
    if (!computed_) return 0;
    const ProgressValues& p = Save().Progress;
    const RecordStatistics& st = p.Stats;
    const CImage& img = Images();
    // A panel starts 30 pixels to the left at e 0 and reaches its place when fully in.
    auto slide = [](double e) { return static_cast<int>((1.0 - e) * 30); };

    Blend(PartIn(0, 0));
    plat::DrawGraph(0, 0, Img(R_BACKGROUND), true);
    plat::DrawRotaGraph(512, 30, 1.0, 0.0, Img(R_HEADER), true);
    plat::DrawRotaGraph(512, 28, 0.8, 0.0, Img(R_SCREENTITLE), true);

    // Name plate with the title and the name.
    double e = PartIn(0);
    Blend(e);
    plat::DrawRotaGraph(124 - slide(e), 91, 1.0, 0.0, Img(R_NAMEPLATE), true);
    const int a = std::clamp(static_cast<int>(e * 255), 0, 255);
    if (titleText_) titleText_->DrawGradient(kTitleTop, kTitleBottom, kOutline, grad::kNone, a);
    if (nameText_) nameText_->DrawGradient(grad::kTop, grad::kBottom, grad::kNone, grad::kNone, a);

    // Experience, the play style badge and the list button.
    e = PartIn(1);
    Blend(e);
    plat::DrawRotaGraph(580, 91, 1.0, 0.0, Img(R_EXPCAPTION), true);
    DrawTextAligned(670, 81, kWhite, kOutline, img.TitleFont18, 0, "%d", p.ExperienceTotal);
    plat::DrawRotaGraph(590, 160, 1.0, 0.0, Img(R_STYLECAPTION), true);
    plat::DrawRotaGraph(780, 160, 1.0, 0.0, Img(R_STYLE + std::clamp(Style, 0, 2)), true);
    listButton_.DrawButton(840, 91, e, false);
    back_.DrawButton(985, 91, e, false);

    // The favourite princess.
    e = PartIn(3);
    Blend(e);
    plat::DrawRotaGraph(530, 230, 1.0, 0.0, Img(R_PRINCESSCAPTION), true);
    if (FavouritePrincess) {
        plat::DrawExtendGraph(509, 250, 551, 308, MiniOf(FavouritePrincess), true);
        DrawTextAligned(530, 312, kWhite, kOutline, img.TitleFontSoft11, 2, "%s", CardName(FavouritePrincess).c_str());
    } else {
        DrawTextAligned(530, 272, kWhite, kOutline, img.TitleFontSoft11, 2, "%s", "なし");
    }

    // The first column: games and places over every kind, two averages, the play style.
    int games = 0, places[4] = {}, points = 0, rounds = 0;
    // Games, places and sums are added up over every kind of game.
    for (const auto& c : st.Categories) {
        games += c.Games;
        for (int i = 0; i < 4; ++i) places[i] += c.Places[i];
        points += c.Sums[RecordStatistics::Category::SUM_POINTS];
        rounds += c.Sums[RecordStatistics::Category::SUM_ROUNDS];
    }
    e = PartIn(3);
    Blend(e);
    plat::DrawRotaGraph(250 - slide(e), 407, 1.0, 0.0, Img(R_STATS), true);
    const int ints[5] = {games, places[0], places[1], places[2], places[3]};
    for (int line = 0; line < 8; ++line) {
        Blend(Ease3((Frame - 15 - 3 * line) / 20.0));
        const int y = 311 + 25 * line;
        if (line < 5) DrawTextAligned(452, y, kWhite, kOutline, img.TitleFont16, 1, "%d", ints[line]);
        else if (line == 5) DrawTextAligned(452, y, kWhite, kOutline, img.TitleFont16, 1, "%.1f", Avg(points, games));
        else if (line == 6) DrawTextAligned(452, y, kWhite, kOutline, img.TitleFont16, 1, "%.1f", Avg(rounds, games));
        else DrawTextAligned(452, y, kWhite, kOutline, img.TitleFont16, 1, "%s", PlayStyleText(Style));
    }

    // The three most used cards, their panel over the top edge of the column below.
    e = PartIn(2);
    Blend(e);
    plat::DrawRotaGraph(342 - slide(e), 258, 1.0, 0.0, Img(R_CARDS), true);
    const int cellX[3] = {292, 342, 392};
    for (int i = 0; i < TopCount; ++i)
        plat::DrawExtendGraph(cellX[i] - 21 - slide(e), 232, cellX[i] + 21 - slide(e), 290, MiniOf(TopCards[i]), true);

    // The emblem on top of the panels, from four times its size down to its own.
    e = PartIn(1);
    Blend(e);
    plat::DrawRotaGraph(411, 162, 1.0, 0.0, Img(R_EMBLEMFRAME), true);
    // The emblem is four times its size at e 0, and 2.5 times at e 0.5.
    plat::DrawRotaGraph(411, 162, 4.0 - 3.0 * e, 0.0, emblem_, true);

    // Placing bars, one per kind of game.
    e = PartIn(4);
    Blend(e);
    plat::DrawRotaGraph(768, 288, 1.0, 0.0, Img(R_PLACING), true);
    for (int k = 0; k < GAMEMODE::COUNT; ++k) {
        const int x = 647 + 72 * k;
        Blend(e);
        plat::DrawRotaGraph(x + 6, 358, 1.0, 0.0, Img(R_CATEGORY + k), true);
        // A kind with no games shows N/A instead of a bar.
        if (st.Categories[k].Games <= 0) {
            DrawTextAligned(x + 6, 326, kWhite, kOutline, img.TitleFontSoft11, 2, "%s", "N/A");
            continue;
        }
        // The bar height comes from the average placing: 1st gives 90 pixels, 2.5 gives 45 and 4th
        // gives 0, scaled by e as the panel comes in. An average worse than 4 gives a negative
        // height, and no bar is drawn.
        const int h = static_cast<int>(90 * (1.0 - (Averages[k] - 1.0) / 3.0) * e);
        if (h > 0) plat::DrawExtendGraph(x, 315 - h, x + 13, 315, Img(R_BAR), true);
        DrawTextAligned(x + 6, 326, kWhite, kOutline, img.TitleFontSoft11, 2, "%.1f 位", Averages[k]);
    }

    // Details: games against computers, and over the network.
    e = PartIn(5);
    Blend(e);
    plat::DrawRotaGraph(710, 465, 1.0, 0.0, Img(R_DETAILS), true);
    DrawTextAligned(770, 393, kInk, kWhite, img.TitleFontSoft11, 2, "%s", "CPU対戦");
    DrawTextAligned(875, 393, kInk, kWhite, img.TitleFontSoft11, 2, "%s", "通信対戦");
    using Cat = RecordStatistics::Category;
    const Cat& cpu = st.Categories[GAMEMODE::OFFLINE];
    // The network column adds up every kind from LAN onward; only the games and the sums are
    // needed.
    Cat net{};
    for (int k = GAMEMODE::LAN; k < GAMEMODE::COUNT; ++k) {
        net.Games += st.Categories[k].Games;
        for (int i = 0; i < 5; ++i) net.Sums[i] += st.Categories[k].Sums[i];
    }
    for (int line = 0; line < 5; ++line) {
        Blend(Ease3((Frame - 30 - 3 * line) / 20.0));
        const int y = 419 + 25 * line;
        // The coin line's sum is stored ×100, so it is scaled by 0.01 here.
        const double scale = line == Cat::SUM_COIN_X100 ? 0.01 : 1.0;
        if (cpu.Games > 0) {
            // Opponents per game is shown as N/A for games against computers.
            if (line == Cat::SUM_OPPONENTS) DrawTextAligned(800, y, kWhite, kOutline, img.TitleFont16, 1, "%s", "N/A");
            else DrawTextAligned(800, y, kWhite, kOutline, img.TitleFont16, 1, "%.1f", Avg(cpu.Sums[line], cpu.Games, scale));
        }
        if (net.Games > 0)
            DrawTextAligned(904, y, kWhite, kOutline, img.TitleFont16, 1, "%.1f", Avg(net.Sums[line], net.Games, scale));
    }

    // The title chooser slides in from the left.
    if (ChooserFrame > 0) {
        const double c = Ease3(ChooserFrame / 20.0);
        // The chooser slides in from 260 pixels to the left.
        const int dx = static_cast<int>((1.0 - c) * -260);
        Blend(c);
        plat::DrawRotaGraph(124 + dx, 300, 1.0, 0.0, Img(R_CHOOSER), true);
        plat::SetDrawArea(0, 60, 260, 560);
        for (int column = 0; column < 2; ++column) {
            const std::vector<TitleWord>& list = column == 0 ? Prefixes : Suffixes;
            const int cx = (column == 0 ? (kPrefixLeft + kPrefixRight) : (kSuffixLeft + kSuffixRight)) / 2 + dx;
            for (std::size_t i = 0; i < list.size(); ++i) {
                // Rows follow their column's Scroll, and the draw area clips them to y 60..560.
                const int y = static_cast<int>(Scroll[column]) + static_cast<int>(i) * kRowHeight;
                if (static_cast<int>(i) == Highlight[column]) plat::DrawRotaGraph(cx, y + kRowHeight / 2, 1.0, 0.0, Img(R_CHOOSERROW), true);
                DrawTextAligned(cx, y + 5, kWhite, kOutline, img.TitleFontSoft11, 2, "%s", list[i].Text.c_str());
            }
        }
        plat::ResetDrawArea();
    }

    // The list of the last games.
    if (ListOpen) {
        Blend(1.0);
        plat::DrawExtendGraph(kListLeft, kListTopY, kListRight, kListBottom, Img(R_LISTPANEL), true);
        const int cols[5] = {kListLeft + 24, kListLeft + 190, kListLeft + 330, kListLeft + 420, kListLeft + 500};
        const char* heads[5] = {"日付", "形式", "順位", "継承点", "擁立した姫"};
        for (int i = 0; i < 5; ++i) DrawTextAligned(cols[i], kListFirstRow - 24, kInk, kWhite, img.TitleFontSoft11, 0, "%s", heads[i]);
        if (Recent.empty())
            DrawTextAligned((kListLeft + kListRight) / 2, kListFirstRow + 20, kInk, kWhite, img.TitleFontSoft11, 2, "%s",
                            "まだ対戦の記録がありません");
        for (std::size_t i = 0; i < Recent.size(); ++i) {
            const GameRow& g = Recent[i];
            const int y = kListFirstRow + static_cast<int>(i) * kListRowHeight;
            if (static_cast<int>(i) == ListHighlight) {
                plat::SetDrawBlendMode(plat::kBlendAlpha, 90);
                plat::DrawBox(kListLeft + 14, y - 2, kListRight - 14, y + kListRowHeight - 2, plat::GetColor(255, 220, 120), true);
                Blend(1.0);
            }
            // A game with no princess shows a dash.
            const std::string princess = g.Princess ? CardName(g.Princess) : std::string("―");
            DrawTextAligned(cols[0], y, kInk, kWhite, img.TitleFontSoft11, 0, "%s", g.PlayedAt.c_str());
            DrawTextAligned(cols[1], y, kInk, kWhite, img.TitleFontSoft11, 0, "%s", GameModeName(g.Mode));
            DrawTextAligned(cols[2], y, kInk, kWhite, img.TitleFontSoft11, 0, "%d位/%d人", g.Place, g.Seats);
            DrawTextAligned(cols[3], y, kInk, kWhite, img.TitleFontSoft11, 0, "%d", g.Points);
            DrawTextAligned(cols[4], y, kInk, kWhite, img.TitleFontSoft11, 0, "%s", princess.c_str());
        }
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}
