#include "screen/ScreenRulesUi.h"

#include <string>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/Effects.h"
#include "display/StdBox.h"
#include "rules/Card.h"
#include "rules/CardData.h"
#include "rules/World.h"

bool CScreenRulesUi::AskYesNo(const char* text) { return US::AskYesNo(text ? text : "", 1.0, false) == 1; }

void CScreenRulesUi::ShowMessage(const char* text, const char* title) {
    if (title) {
        US::ShowMessage(title, text ? text : "");
    } else {
        US::ShowMessageF("%s", text ? text : "");
    }
}

void CScreenRulesUi::ShowNotice(const char* text, int frames) { US::ShowTimedMessage(frames, "%s", text ? text : ""); }

void CScreenRulesUi::ShowWaitDialog(const char* text) { US::ShowSimpleDialog("%s", text ? text : ""); }

void CScreenRulesUi::CloseWaitDialog() { US::HideSimpleDialog(); }

void CScreenRulesUi::PlaySe(int index) { Sounds().Play(index); }
void CScreenRulesUi::PlayMusic(int track) { Sounds().PlayBGM(track); }
void CScreenRulesUi::StopMusic(int track) { Sounds().StopBGM(track); }
void CScreenRulesUi::FadeOutMusic() { Sounds().FadeOutBGM(); }
void CScreenRulesUi::PlayEffect(int cutin, int) { ::PlayEffect(cutin); }
void CScreenRulesUi::ShowTurnBanner(int) { ::PlayEffect(6); }

void CScreenRulesUi::LoadPrincessPicture(int princessNumber) {
    if (princessNumber > 0 && princessNumber < IMGMAX::PRINCESS && Images().PrincessLarge[princessNumber] == 0)
        Images().LoadPrincessPicture(princessNumber);
}

void CScreenRulesUi::LoadGameCardPictures() { Images().sub_LoadCardGraph(); }

// The princess market, the duchess choice and the turn-order choice are
// dialogs of the game screen; until it exists they answer as a careful
// player would: no princess from the market, the first kind the duchess
// dialog would offer, the ordinary order.
int CScreenRulesUi::PrincessSelect() { return -1; }

bool CScreenRulesUi::AskPurge(const CCard& card) {
    const CCardData* data = card.Data;
    std::string text = (data ? data->Name : std::string()) + "の追放効果を使いますか？";
    return US::AskYesNo(text, 1.0, false) == 1;
}

int CScreenRulesUi::DuchessChoice(const char*, const int counts[3]) {
    for (int k = 2; k >= 0; --k)
        if (counts[k] > 0) return k;
    return -1;
}

int CScreenRulesUi::VariantOrderChoice() { return 0; }

void CScreenRulesUi::ShowResults(const std::vector<ResultLine>& lines, int, int) {
    std::string text;
    for (const ResultLine& l : lines) {
        text += std::to_string(l.Rank) + "位  " + l.Name + "  " + std::to_string(l.Points) + "点\n";
    }
    US::ShowMessage("結果", text);
}

void CScreenRulesUi::ShowRankChange(int, int, double, double) {}

void CScreenRulesUi::ShowRefusal(const char* title, const char* text) {
    US::ShowMessage(title ? title : "", text ? text : "");
}

void CScreenRulesUi::ShowArcherReveal(const EvPack&) { US::ShowMessageF("各プレイヤーのカードが公開されました。\n\n"); }

// ---------------------------------------------------------------------------
// Choices of card effects

namespace {
// The battle log view is not shown by this screen yet: its close command,
// posted before a victim's choice, is taken here so that it does not hold the
// effect events behind it.
void TakeLogViewClose() {
    const EvPack* f = Queues().Front(kMainQueue);
    if (f && f->Kind == 114) Queues().Take(kMainQueue, 114, nullptr);
}
}  // namespace

int CScreenRulesUi::SelectHand(const HandSelectRequest& req, std::vector<int>& positions) {
    return firstchoice::SelectHand(req, positions);
}

int CScreenRulesUi::SelectDefence(const DefenceSelectRequest&, std::vector<int>& serials) {
    TakeLogViewClose();
    serials.clear();
    return 0;
}

int CScreenRulesUi::PickFromPile(const PilePickRequest& req) {
    TakeLogViewClose();
    return req.Cards.empty() ? -1 : 0;
}

int CScreenRulesUi::PickMultiple(const MultiPickRequest&, std::vector<int>& indices) {
    indices.clear();
    return 0;
}

int CScreenRulesUi::PickMarket(const MarketPickRequest& req) { return firstchoice::PickMarket(req); }

int CScreenRulesUi::PickMarketPair(const MarketPickRequest& req, const std::uint8_t*, int slots[2]) {
    const int s = firstchoice::PickMarket(req);
    if (s < 0) return 0;
    slots[0] = s;
    return 1;
}

int CScreenRulesUi::TreasureChoice(const CCard& top) {
    std::string text = std::string("このカードを獲得しますか？\n") + top.Name() + "\n\n";
    return US::AskYesNo(text, 1.0, false) == 1 ? 0 : 1;
}

int CScreenRulesUi::CityDevelopChoice(bool villageOffered, bool cityOffered) {
    return firstchoice::CityDevelop(villageOffered, cityOffered);
}

int CScreenRulesUi::RamChoice(const RamColumn[3], int chosen[3]) {
    chosen[0] = chosen[1] = chosen[2] = 0;
    return 0;
}

int CScreenRulesUi::FairyCounterPick(const char*, const int counts[6]) { return firstchoice::FairyCounter(counts); }

int CScreenRulesUi::ScoutChoice(const char* playerName, bool own, const CCard& card) {
    std::string text = std::string("このカードを捨て札にしますか？\nプレイヤー名：") + (playerName ? playerName : "") +
                       (own ? "(あなた)" : "") + "\n" + card.Name() + "\n\n";
    return US::AskYesNo(text, 1.0, false) == 1 ? 0 : 1;
}

int CScreenRulesUi::BrokerChoice() { return US::AskYesNo("山札の下に置きますか？\n\n", 1.0, false) == 1 ? 0 : 1; }

void CScreenRulesUi::ShowBlockedNotice(const char* defenderName, int value) {
    const std::string name = defenderName ? defenderName : "";
    if (value == 0x100) {
        US::ShowMessageF("%sは攻撃を防ぎました", name.c_str());
        return;
    }
    int pictures[4];
    int n = 0;
    const int kinds[4][2] = {{0x1F, CARDID::D01_CASTLEWALL}, {0x20, CARDID::D02_HIDEOUT},
                             {0x40, CARDID::D03_TALISMAN}, {0x80, CARDID::D04_QUNOICHI}};
    for (const auto& k : kinds)
        if (value & k[0])
            if (const CCardData* d = World().CardDataOf(k[1])) pictures[n++] = d->Image;
    const int depth = US::ShowRevealedCards(name + "は攻撃を防ぎました\n\n", n, pictures);
    US::WaitForInput();
    if (depth > 0) US::HideCardDialog(depth);
}

bool CScreenRulesUi::ChoiceFrame() {
    GameApp& app = App();
    if (!app.BeginModalFrame()) return false;
    const EvPack* front = Queues().Front(kMainQueue);
    if (front && front->Kind == 7 && front->Value[0] != 0) {
        Queues().Take(kMainQueue, 7, nullptr);
        return false;
    }
    app.RunFrameStep();
    FillInput();
    ::Input().Consumed = true;
    app.Update();
    app.Render();
    return true;
}

bool CScreenRulesUi::InGameScene() { return App().Mode == 100; }
bool CScreenRulesUi::InModalLoop() { return App().Nested != 0; }
void CScreenRulesUi::SetQuitLock(int frames) { App().QuitLock = frames; }

void CScreenRulesUi::LeaveGame() {
    for (int i = 0; i < 3; ++i) Queues().Post(7, -1, 0, 0);
    Queues().Post(2, 1, 0, 0);
}

void CScreenRulesUi::Shutdown() { App().Shutdown(0); }

// The cut-ins asked for through the view queue play here; the table views
// that animate the other view messages belong to the game screen, so until
// it shows them they are dropped instead of piling up.
void CScreenRulesUi::RefreshViews() {
    PlayQueuedEffect();
    Queues().Clear(kViewQueue);
    Queues().Clear(kViewDelayed);
}

void CScreenRulesUi::FillInput() {
    const CInputState& s = ::Input();
    for (int i = 0; i < 10; ++i) In.VButtonHold[i] = s.VButtonHold[i];
    In.MouseX = s.MouseX;
    In.MouseY = s.MouseY;
    In.PrimaryHold = s.PrimaryHold;
    In.SecondaryHold = s.SecondaryHold;
    In.PrimaryClick = s.PrimaryClick;
    In.SecondaryClick = s.SecondaryClick;
    In.DoubleClick = s.DoubleClick;
    In.Wheel = s.Wheel;
    In.Decide = s.DecidePressed();
    In.Cancel = s.CancelPressed();
    In.Consumed = s.Consumed;
    In.Activity = s.Activity;
    In.MouseUsedLast = s.MouseUsedLast;
    In.SuppressPrimary = s.SuppressPrimary;
}

void CScreenRulesUi::WriteBack() { ::Input().SuppressPrimary = In.SuppressPrimary; }

void InstallScreenRulesUi(AppHooks& hooks) {
    static CScreenRulesUi ui;
    SetRulesUi(&ui);
    auto engineInput = hooks.battleReadInput;
    hooks.battleReadInput = [engineInput] {
        ui.FillInput();
        if (engineInput) engineInput();
        ui.WriteBack();
    };
}
