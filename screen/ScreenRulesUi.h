#pragma once
// The rules' window onto the screen: questions, messages, sounds, music,
// cut-ins and pictures through the dialogs, effects and resource tables; the
// keys of each frame from the input state; the choice-loop frame.
#include "app/AppHooks.h"
#include "rules/RulesUi.h"

class CScreenRulesUi : public IRulesUi {
public:
    bool AskYesNo(const char* text) override;
    void ShowMessage(const char* text, const char* title) override;
    void ShowNotice(const char* text, int frames) override;
    void ShowWaitDialog(const char* text) override;
    void CloseWaitDialog() override;

    void PlaySe(int index) override;
    void PlayMusic(int track) override;
    void StopMusic(int track) override;
    void FadeOutMusic() override;

    void LoadPrincessPicture(int princessNumber) override;
    void LoadGameCardPictures() override;
    void ShowCardInUse(int imageIndex) override { CardInUse = imageIndex; }

    int PrincessSelect() override;
    bool AskPurge(const CCard& card) override;
    int DuchessChoice(const char* playerName, const int counts[3]) override;
    int VariantOrderChoice() override;
    void ShowResults(const std::vector<ResultLine>& lines, int oldExp, int newExp) override;
    void ShowRankChange(int oldRank, int newRank, double oldRate, double newRate) override;
    void RemoveWinnerDialog() override;
    void ShowRefusal(const char* title, const char* text) override;
    void ShowArcherReveal(const EvPack& ev) override;
    void CardMovement(const EvPack&) override {}
    void EndStripHold() override {}

    // Choices of card effects: the table's own selection modes (hand,
    // defence, supply) and the card-effect dialogs, each in its choice loop.
    int SelectHand(const HandSelectRequest& req, std::vector<int>& positions) override;
    int SelectDefence(const DefenceSelectRequest& req, std::vector<int>& serials) override;
    int PickFromPile(const PilePickRequest& req) override;
    int PickMultiple(const MultiPickRequest& req, std::vector<int>& indices) override;
    int PickMarket(const MarketPickRequest& req) override;
    int PickMarketPair(const MarketPickRequest& req, const std::uint8_t twice[kPickSlots], int slots[2]) override;
    int TradingShipChoice() override;
    int TreasureChoice(const CCard& top) override;
    int CityDevelopChoice(bool villageOffered, bool cityOffered) override;
    int RamChoice(const RamColumn cols[3], int chosen[3]) override;
    int FairyChoice(bool increaseOffered) override;
    int FairyCounterPick(const char* text, const int counts[6]) override;
    int PigeonChoice(bool pickOffered) override;
    int LeagueChoice() override;
    int TallyChoice() override;
    int ScoutChoice(const char* playerName, bool own, const CCard& card) override;
    int GuardsmanChoice(const char* playerName, const std::vector<const CCard*>& cards) override;
    int MagikaChoice(const CCard& top, const CCard& second) override;
    int BrokerChoice() override;
    int LeadMaidChoice() override;
    void ShowBlockedNotice(const char* defenderName, int value) override;

    bool ChoiceFrame() override;
    void SuppressPrimaryInput() override;
    bool ResultsLeaveAsked() override;

    bool InGameScene() override;
    bool InModalLoop() override;
    void SetQuitLock(int frames) override;
    void LeaveGame() override;
    void Shutdown() override;
    void LoadTutorial() override {}
    void RefreshViews() override;

    int CardInUse = 0;
};

// Installs the screen implementation; once the input of a frame is read, it
// and the game table take their copies. Windowless runs keep the headless
// implementation of the rules.
void InstallScreenRulesUi(AppHooks& hooks);
