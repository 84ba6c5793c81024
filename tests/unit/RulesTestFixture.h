#pragma once
// A small rules fixture: a synthetic card table, players with hand-made
// piles, a battle without a network, the headless screen, and the queues
// driven by hand (post events, call the appliers).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MessageQueue.h"
#include "platform/System.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/CardData.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

class RulesFixture : public ::testing::Test {
protected:
    static inline int reports = 0;
    static inline std::string lastReport;

    static bool CountBox(const std::string&, const std::string& text, int) {
        ++reports;
        lastReport = text;
        return false;
    }

    void SetUp() override {
        plat::SetMessageBoxHook(&CountBox);
        reports = 0;
        lastReport.clear();
        SetRulesUi(nullptr);
        ui() = CHeadlessRulesUi{};
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        World().Reset();
        World().CardData.clear();
        SetRecordEnabled(false);
        ActionLog().SetQuiet(true);
        // id, type, cost, points, coins, draws, links, interactive, link cost
        Card(2, 0x1, 6);
        Card(3, 0x1, 6);
        Card(4, 0x1, 6);
        Card(5, 0x1, 6);
        Card(6, 0x1, 6);
        Card(7, 0x1, 6);
        Card(48, 0x1, 6);
        Card(8, 0x2, 0, 0, 1);
        Card(9, 0x2, 3, 0, 2);
        Card(10, 0x2, 6, 0, 3);
        Card(11, 0x10004, 0);
        Card(12, 0x10004, 3, 2);
        Card(13, 0x4, 5, 3);
        Card(14, 0x4, 8, 6);
        Card(15, 0x8, 0);
        Card(16, 0x4, 9, 8);
        Card(17, 0x4, 11, 14);
        Card(19, 0x410, 2, 0, 0, 2, 0, 0, 1);        // horse: draws 2
        Card(22, 0x10, 2, 0, 0, 0, 1, 0, 1);         // swidden
        Card(27, 0x90, 3, 0, 5, 0, 0, 0, 1);         // lender: 5 coins
        Card(32, 0x90, 5, 0, 0, 0, 2, 0, 1);         // bank: 2 links
        Card(42, 0x20230, 4, 0, 0, 0, 0, 0, 0);      // curser: purge alternative
        Card(46, 0x6, 5, 2, 1);                      // royal colony
        Card(47, 0x4, 7, 2);                         // duchess
        Card(56, 0x82, 4, 0, 1, 0, 1, 0, 0);         // port town
        Card(57, 0x430, 5, 0, 2, 0, 0, 0, 1);        // samurai
        Card(58, 0x82, 5, 0, 1, 0, 0, 0, 0);         // mining town
        for (int id = 18; id < CARDID::MAX; ++id)
            if (!World().CardData.count(id)) Card(id, 0x10, 3, 0, 1, 0, 0, 0, 1);
    }

    void TearDown() override {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        plat::SetMessageBoxHook(nullptr);
        SetRecordEnabled(true);
        ActionLog().SetQuiet(false);
    }

    static CHeadlessRulesUi& ui() { return HeadlessRulesUi(); }

    static void Card(int id, int type, int cost, int points = 0, int coins = 0, int draws = 0, int links = 0,
                     int interactive = 0, int linkCost = 0) {
        auto d = std::make_shared<CCardData>();
        d->Id = id;
        d->Name = "card" + std::to_string(id);
        d->Type = type;
        d->Image = id - 1;
        d->Cost = cost;
        d->Point = points;
        d->Coin = coins;
        d->Draw = draws;
        d->Link = links;
        d->Interactive = interactive;
        d->LinkCost = linkCost;
        if (type & CARDTYPE::TERRITORY) d->Value11 = coins;   // the coin value the computer players count
        d->SortKey = ComputeSortKey(type, cost, id);
        World().CardData[id] = d;
    }

    // Players 1..n seated, a battle (not started) with the first player current.
    CBattle& Start(int players, int seed = 1234) {
        CWorld& w = World();
        for (int n = 1; n <= players; ++n) w.AddPlayer("P" + std::to_string(n), n, 0, false);
        w.PlayerCount = players;
        w.State = 2;
        w.Battle = std::make_unique<CBattle>(seed, nullptr);
        CBattle& b = *w.Battle;
        for (int n = 1; n <= players; ++n) {
            CGamePlayer* p = w.FindPlayerD("test", __LINE__, n);
            p->Order = n;
            p->Next = w.FindPlayerD("test", __LINE__, n % players + 1);
        }
        b.State = 1;
        b.CurrentPlayerNumber = b.FirstPlayerNumber = 1;
        b.CurrentPlayer = P(1);
        b.LocalTurn = 1;
        b.Links = 1;
        return b;
    }

    static CGamePlayer* P(int n) { return World().FindPlayerD("test", __LINE__, n, true); }
    static CBattle& B() { return *World().Battle; }

    static CardPtr Make(int id) { return B().CreateCard(id); }
    static void Put(Pile& pile, int id, int count = 1) {
        for (int i = 0; i < count; ++i) pile.push_back(Make(id));
    }
    static void Fill(int slot, int id, int count) {
        SupplyPile& s = B().Supply[slot];
        s.CardId = id;
        for (int i = 0; i < count; ++i) s.Cards.push_back(Make(id));
    }
    static std::vector<int> Serials(const Pile& pile) {
        std::vector<int> v;
        for (const auto& c : pile) v.push_back(c->Serial);
        return v;
    }
    static std::vector<int> Ids(const Pile& pile) {
        std::vector<int> v;
        for (const auto& c : pile) v.push_back(c->Id);
        return v;
    }
    static const EvPack* Front() { return Queues().Front(kMainQueue); }
    static int Count(int kind) {
        int n = 0;
        for (const auto& r : Queues().Queue(kMainQueue))
            if (r.Kind == kind) ++n;
        return n;
    }
    static bool InView(int kind) {
        for (const auto& r : Queues().Queue(kViewQueue))
            if (r.Kind == kind) return true;
        return false;
    }
    // One frame of a game without a screen: the world's update, the ageing of
    // the main queue; nobody draws the views.
    static void HeadlessFrame() {
        World().Update();
        Queues().Age(kMainPair);
        Queues().Clear(kViewQueue);
        Queues().Clear(kViewDelayed);
    }
    // Applies everything the engine would take this frame, a few times.
    static void Drain(int frames = 4) {
        for (int i = 0; i < frames; ++i) B().sub_GeneralEvents();
    }
};

#ifdef VM_SOURCE_DIR
#include "ai/Intelligence.h"
#include "rules/Game.h"

// The fixture with the shipped card master, supply sets and computer-player
// profiles (from the source tree's data/), the computer players unpaced.
class ShippedDataFixture : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        const std::string data = std::string(VM_SOURCE_DIR) + "/data";
        std::string error;
        World().CardData.clear();
        ASSERT_EQ(ReadCardMaster(data + "/CardDataMaster.csv", World().CardData, &error), 0) << error;
        ASSERT_EQ(ReadSupplySets(data + "/SupplyDataBase.csv", World().SupplyDataBase, &error), 0) << error;
        CIntelligence::SetProfileFolder(data + "/AICharacters/");
        CIntelligence::SetPacingOverride(0, 0);
    }

    void TearDown() override {
        CIntelligence::ClearOverrides();
        World().SupplyDataBase.clear();
        RulesFixture::TearDown();
    }
};
#endif
