#pragma once
// The card-effect fixture: the rules fixture with the message strip on, a
// host stand-in behind the network interface (it records every request and
// answers the defence query, the forced choices and the curse reveals the
// way the host does for the seats the test configures), and frames of the
// choice loops that apply the effect events as the scene's frame would.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RulesTestFixture.h"
#include "rules/Network.h"
#include "util/Sjis.h"

class FakeHost : public INetwork {
public:
    bool Active() const override { return true; }
    bool IsHost() const override { return true; }
    bool LocalOnly() const override { return true; }
    int OwnPlayerNumber() const override { return 1; }
    bool RunsCpuPlayers() const override { return true; }
    int SendToHost(int code, const EvPack& rec) override {
        sent.push_back({code, rec});
        // The relay hands a game record back at once, as the host's own relay does.
        if (RelayHandsBack(code)) Queues().PostRecord(kMainQueue, CarriedRecord(rec));
        if (code == 66 && answerDefence) {
            EvPack r;
            r.Kind = EVKIND::DEFENCE_RESULT;
            r.Value[0] = 1;
            for (int s = 1; s <= 4; ++s) r.Value[s] = s == rec.Value[0] ? 0 : defence[s];
            Queues().PostRecord(kMainQueue, r);
        }
        if (code == 68 && answerForced) {
            // The victim gives up its first fitting card, as a computer seat would.
            CGamePlayer* v = World().FindPlayerD("FakeHost", __LINE__, rec.Value[0], true);
            const int mode = rec.Value[1];
            if (v) {
                for (const auto& c : v->Hand) {
                    const bool fits = mode == 1 ? c->Is(CARDTYPE::TERRITORY) : mode == 2 ? c->Cost() >= 5 : (c->Cost() == 4 || c->Cost() == 5);
                    if (!fits) continue;
                    Queues().Post(mode == 3 ? EVKIND::REMOVE_FROM_GAME : EVKIND::HAND_TO_DISCARD, v->PlayerNumber, c->Serial, -1);
                    break;
                }
                Queues().Post(EVKIND::FORCED_CHOICE_DONE, v->PlayerNumber, -1, -1, kHeldLifetime);
            }
        }
        if (code == 59 && answerCurse) Queues().Post(EVKIND::CURSE_ANSWER, rec.Value[0], curse[rec.Value[0] & 3], -1, kHeldLifetime);
        return 0;
    }
    void SendDealNotice() override { Queues().Post(EVKIND::DEAL, 0, 0, 0); }
    void LobbyIdle() override {}
    void LobbyStep() override {}
    void Service() override {}
    void DisconnectPlayer(int) override {}
    void Close() override {}

    // Requests of a code, in order.
    std::vector<EvPack> Sent(int code) const {
        std::vector<EvPack> out;
        for (const auto& s : sent)
            if (s.first == code) out.push_back(s.second);
        return out;
    }

    std::vector<std::pair<int, EvPack>> sent;
    bool answerDefence = true, answerForced = true, answerCurse = true;
    int defence[5] = {};
    int curse[4] = {1, 1, 1, 1};   // by player number & 3: 0 revealed, 1 not
};

class CardFxFixture : public RulesFixture {
protected:
    FakeHost* host = nullptr;
    int frameBudget = 50;

    void SetUp() override {
        RulesFixture::SetUp();
        // The market cards as the effects see them: which need a choice, attacks, defences.
        for (int id = CARDID::C01_DONATION; id < CARDID::MAX; ++id) {
            switch (id) {
                case 19: case 22: case 27: case 31: case 32: case 33: case 35: case 42: case 46: case 47: case 48:
                case 56: case 57:
                    continue;   // fixed values only, or kept from the rules fixture
                default: break;
            }
            int type = CARDTYPE::ACTION;
            if ((id >= 36 && id <= 41) || id == 53 || id == 54) type |= CARDTYPE::ATTACK;
            if (id == 43 || id == 44 || id == 45 || id == 55) type |= CARDTYPE::DEFENCE;
            if (id == 58) type = 0x82;
            Card(id, type, 3, 0, 0, 0, 0, 1, 1);
        }
        ActionLog().Reset();
        ActionLog().SetQuiet(false);
        auto h = std::make_unique<FakeHost>();
        host = h.get();
        World().SetNetwork(std::move(h));
        // A frame of a choice loop: the scene's frame applies the effect events.
        ui().OnFrame = [this] {
            if (--frameBudget < 0) return false;
            CCardEffect::Update();
            return true;
        };
    }
    void TearDown() override {
        ui().OnFrame = nullptr;
        World().SetNetwork(nullptr);
        ActionLog().Reset();
        RulesFixture::TearDown();
    }

    // A started battle in the main phase with `players` humans; player 1 local.
    CBattle& Game(int players = 4) {
        CBattle& b = Start(players);
        b.LocalPlayer = P(1);
        b.LocalPlayerNumber = 1;
        b.Phase = PHASE::MAIN;
        Fill(SLOT::DUKE, 14, 8);   // an empty duke pile would end the game at the first gain
        return b;
    }
    static CardPtr Add(Pile& pile, int id) {
        pile.push_back(Make(id));
        return pile.back();
    }
    // A Dependency card of `dependencyId` keeping a new card of `keptId`.
    static CardPtr KeepUnder(CGamePlayer* p, int dependencyId, int keptId) {
        CardPtr dep = Make(dependencyId);
        CardPtr kept = Make(keptId);
        kept->Status |= CARDSTATUS::KEPT;
        dep->Keep = kept.get();
        p->Dependency.push_back(dep);
        p->Exiled.push_back(kept);
        return kept;
    }
    // Runs a card's rule for player n the way UseCard dispatches it, then applies everything.
    static void Run(int n, int id) {
        CGamePlayer* p = P(n);
        CardPtr card = Make(id);
        p->Used.push_back(card);
        CCardEffect fx(p);
        if (card->Is(CARDTYPE::ATTACK)) fx.Attack(card, false);
        else if (card->Is(CARDTYPE::DEFENCE)) fx.Defence(card);
        else fx.Common(card);
        Settle();
    }
    // Applies what is queued (the effect events and the turn engine's).
    static void Settle() {
        for (int i = 0; i < 8; ++i) B().sub_GeneralEvents();
    }
    static std::vector<std::string> Strip() {
        std::vector<std::string> v;
        for (const auto& m : ActionLog().Messages) v.push_back(m.Text);
        return v;
    }
    static bool StripHas(const std::string& text) {
        for (const auto& m : ActionLog().Messages)
            if (m.Text == text) return true;
        return false;
    }
    static void Answer(std::vector<int> entry) { ui().Script.push_back(std::move(entry)); }
    static bool AskedHas(const std::string& text) {
        for (const auto& a : ui().Asked)
            if (a == text) return true;
        return false;
    }
    static bool ShownHas(const std::string& text) {
        for (const auto& a : ui().Shown)
            if (a == text) return true;
        return false;
    }
};
