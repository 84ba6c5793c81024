#include "rules/GameCopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ai/Intelligence.h"
#include "app/Config.h"
#include "app/ErrorReport.h"
#include "platform/Random.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/DirectNetwork.h"
#include "rules/EventCheck.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/Network.h"
#include "rules/RecordGate.h"

namespace {

// What a copy's frames run under besides its binding: no game record, and an
// internal error of a copy is logged, never shown (a copy has nobody to tell).
class CopyScope {
public:
    explicit CopyScope(CGame& game) : bind_(game), peer_(true), recordWas_(RecordEnabled()) { SetRecordEnabled(false); }
    ~CopyScope() { SetRecordEnabled(recordWas_); }
    CopyScope(const CopyScope&) = delete;
    CopyScope& operator=(const CopyScope&) = delete;

private:
    GameBinding bind_;
    PeerInputScope peer_;
    bool recordWas_;
};

// The copies of the cards, by the original card, and the links to rebuild.
class CardCopier {
public:
    CardPtr Copy(const CardPtr& card) {
        if (!card) return nullptr;
        auto c = std::make_shared<CCard>(*card);
        copies_[card.get()] = c.get();
        if (c->Keep || c->Branch) linked_.push_back(c.get());
        return c;
    }
    Pile Copy(const Pile& pile) {
        Pile out;
        out.reserve(pile.size());
        for (const CardPtr& card : pile) out.push_back(Copy(card));
        return out;
    }
    // Keep and Branch of the copies name copies. A link to a card that lies
    // in no pile of the game has nothing to name and is dropped.
    void Relink() {
        auto copyOf = [this](const CCard* original) -> CCard* {
            if (!original) return nullptr;
            auto it = copies_.find(original);
            return it == copies_.end() ? nullptr : it->second;
        };
        for (CCard* c : linked_) {
            c->Keep = copyOf(c->Keep);
            c->Branch = copyOf(c->Branch);
        }
    }

private:
    std::unordered_map<const CCard*, CCard*> copies_;
    std::vector<CCard*> linked_;   // copies whose links still name original cards
};

// Copies the named members (arrays element by element).
template <class T, class M>
void Assign(T& to, const T& from, M T::*member) {
    if constexpr (std::is_array_v<M>)
        std::copy(std::begin(from.*member), std::end(from.*member), std::begin(to.*member));
    else
        to.*member = from.*member;
}
template <class T, class... M>
void CopyMembers(T& to, const T& from, M T::*... members) {
    (Assign(to, from, members), ...);
}

// The players' own records: everything but the ring, the intelligence and the
// drivers of the seat (a copy's seats are all computer seats).
void CopyPlayer(const CGamePlayer& from, CGamePlayer& to, CardCopier& cards) {
    using P = CGamePlayer;
    CopyMembers(to, from, &P::Name, &P::Handle, &P::PlayerNumber, &P::UserId, &P::Order, &P::Ability, &P::Bonus,
                &P::Points, &P::Counter, &P::CounterKinds, &P::Crowned, &P::InGame, &P::Ready, &P::SeatPosition);
    for (auto pile : {&P::Hand, &P::Used, &P::Deck, &P::Discard, &P::Exiled, &P::Dependency, &P::Domain})
        to.*pile = cards.Copy(from.*pile);
    to.Princess = cards.Copy(from.Princess);
    to.IsCPU = 1;
    to.Autoplay = 0;
}

void CopySupplyPile(const SupplyPile& from, SupplyPile& to, CardCopier& cards) {
    CopyMembers(to, from, &SupplyPile::CardId, &SupplyPile::Fixed, &SupplyPile::Taxed, &SupplyPile::Selectable);
    to.Cards = cards.Copy(from.Cards);
}

// The battle's record of the game; its pointers are set by the caller. No
// clock decides anything in a copy (no deadline), and every seat is a
// computer seat (no local turn).
void CopyBattle(const CBattle& from, CBattle& to, CardCopier& cards) {
    using B = CBattle;
    CopyMembers(to, from, &B::Seed, &B::State, &B::PilesReady, &B::UiLock, &B::Phase, &B::TurnCounter, &B::RoundCounter,
                &B::CurrentPlayerNumber, &B::FirstPlayerNumber, &B::TurnTime, &B::IdleTime, &B::VictimTime, &B::Flags,
                &B::CardCounter, &B::Results, &B::BuyState, &B::Coins, &B::Links, &B::FreeGains, &B::FirstCrowned,
                &B::Extension, &B::MarketIds, &B::EndTurnRaised, &B::EndTurnWait, &B::DropOutMode, &B::DesyncCount,
                &B::DroppedEvents, &B::ResultAckSent, &B::PurchaseCount, &B::TurnStartDigest);
    to.LocalTurn = 0;
    to.Deadline = 0;
    to.MarketDeck = cards.Copy(from.MarketDeck);
    for (int s = 0; s < SLOT::COUNT; ++s) CopySupplyPile(from.Supply[s], to.Supply[s], cards);
    CopySupplyPile(from.CursePile, to.CursePile, cards);
}

// The settings of the game; the copy is a local game of its own that nobody
// registers and no clock hurries.
void CopySettings(const CWorld& from, CWorld& to, int ownSeat) {
    using W = CWorld;
    CopyMembers(to, from, &W::State, &W::PlayerCount, &W::SupplySetNumber, &W::MarketIds, &W::SupplySetName,
                &W::ExtraRule, &W::VariantRule, &W::VariantChoice, &W::CardData, &W::ActionCount);
    to.Registered = 0;
    to.LocalOnly = 1;
    to.MatchingRoom = 0;
    to.HostSeat = ownSeat;
}

// The computer player of a copy's seat: the seat's own (its profile, its
// place in the turn and what it counted), or a new one for a person's seat.
void SeatComputer(CGamePlayer& seat, const CGamePlayer& original, CBattle& battle, const CloneOptions& options) {
    seat.Intelligence = std::make_unique<CIntelligence>(&seat);
    CIntelligence& ai = *seat.Intelligence;
    ai.Battle = &battle;
    if (const CIntelligence* from = original.Intelligence.get()) {
        using I = CIntelligence;
        ai.CopyProfileFrom(*from);
        CopyMembers(ai, *from, &I::State, &I::BuyFlag, &I::CardInFlight, &I::Waiting, &I::StepBudget, &I::Owned,
                    &I::InHand, &I::Summary, &I::DuchessTargets);
    } else {
        if (options.profileForPeople)
            ai.CopyProfileFrom(*options.profileForPeople);
        else
            ai.LoadProfile(CIntelligence::ProfileForLevel(Cfg().COM_LEVEL));
        ai.State = CIntelligence::StartingStep(battle.Phase);
        ai.AnalyzeTurn();
    }
    // A copy is played as fast as the engine goes.
    ai.ThinkDelay = 0;
    ai.EndWait = 0;
    ai.Countdown = 0;
}

// The seat the copy acts from: the original machine's own seat when it has
// one in the game, else the first seat.
int OwnSeatOf(const CWorld& world) {
    const int own = world.OwnPlayerNumber();
    for (const PlayerPtr& p : world.Players)
        if (p && p->PlayerNumber == own) return own;
    return world.Players.empty() || !world.Players.front() ? 1 : world.Players.front()->PlayerNumber;
}

const CGamePlayer* SeatOf(const CWorld& world, int number) {
    for (const PlayerPtr& p : world.Players)
        if (p && p->PlayerNumber == number) return p.get();
    return nullptr;
}

// Swaps the cards at `places` into a uniformly drawn order.
void Permute(std::vector<CardPtr*>& places, plat::ShuffleRandom& rnd) {
    for (int i = static_cast<int>(places.size()) - 1; i > 0; --i) std::swap(*places[i], *places[rnd.Uniform(i)]);
}

void AddHidden(Pile& pile, std::vector<CardPtr*>& places) {
    for (CardPtr& c : pile)
        if (c && !(c->Status & CARDSTATUS::KNOWN)) places.push_back(&c);
}

}  // namespace

// ---------------------------------------------------------------------------
// The source and its quiet point

GameSource GameSource::Bound() {
    if (const CGame* game = BoundGame()) return Of(*game);
    return GameSource{World(), Queues(), &RulesUi()};
}

const char* CopyRefusal(const GameSource& source) {
    const CWorld& w = source.world;
    const CBattle* b = w.Battle.get();
    if (w.State != 2 || b == nullptr) return "no game is running";
    if (b->State != 1 || !b->PilesReady || b->CurrentPlayer == nullptr) return "the game is not being played";
    if ((source.ui && source.ui->InModalLoop()) || b->UiLock != 0) return "a card effect waits for a choice or an answer";
    for (int q : {kMainQueue, kMainDelayed})
        for (const EvPack& r : source.queues.Queue(q))
            if (const EventKindInfo* row = FindEventKind(r.Kind); row && IsGameRecord(*row))
                return "a game record waits to be applied";
    if (const INetwork* net = w.Network(); net && net->OwnRecordsInFlight() > 0)
        return "records are on their way through the relay";
    if (std::any_of(std::begin(w.AskedSeats), std::end(w.AskedSeats), [](int a) { return a != 0; }))
        return "a seat is asked for an answer";
    for (const PlayerPtr& p : w.Players)
        if (p && p->Intelligence && p->Intelligence->Waiting) return "a computer player's card is being used";
    return nullptr;
}

// ---------------------------------------------------------------------------
// Making a copy

CGameCopy::CGameCopy() : game_(std::make_unique<CGame>()) {}

CGameCopy::~CGameCopy() = default;

std::unique_ptr<CGameCopy> CloneGame(const GameSource& source, std::string* refusal, const CloneOptions& options) {
    if (const char* why = CopyRefusal(source)) {
        if (refusal) *refusal = why;
        return nullptr;
    }
    std::unique_ptr<CGameCopy> copy(new CGameCopy());
    copy->Build(source, options);
    return copy;
}

void CGameCopy::Build(const GameSource& source, const CloneOptions& options) {
    const CWorld& from = source.world;
    const CBattle& fb = *from.Battle;
    CGame& g = *game_;
    g.ui = &ui_;
    g.actionLog.SetQuiet(true);
    std::snprintf(g.save.GameId, sizeof g.save.GameId, "%s", kGameIdNotRegistered);
    ui_.OnFrame = [this] { return FrameBody(); };
    CopyScope scope(g);
    CWorld& w = g.world;
    const int own = OwnSeatOf(from);
    CopySettings(from, w, own);
    auto net = std::make_unique<CDirectNetwork>(w, g.queues, own);
    network_ = net.get();
    w.SetNetwork(std::move(net));

    CardCopier cards;
    for (const PlayerPtr& fp : from.Players) {
        if (!fp) continue;
        auto p = std::make_shared<CGamePlayer>();
        CopyPlayer(*fp, *p, cards);
        w.Players.push_back(std::move(p));
    }
    w.Battle = std::make_unique<CBattle>(fb.Seed, w.Network());
    CBattle& b = *w.Battle;
    CopyBattle(fb, b, cards);
    cards.Relink();

    // The ring, the battle's players and the computer players, by number.
    auto copyOf = [&w](const CGamePlayer* original) -> CGamePlayer* {
        return original ? w.FindPlayerD("CloneGame", __LINE__, original->PlayerNumber, true) : nullptr;
    };
    for (std::size_t i = 0; i < w.Players.size(); ++i) {
        CGamePlayer& p = *w.Players[i];
        const CGamePlayer& original = *SeatOf(from, p.PlayerNumber);
        p.Next = copyOf(original.Next);
        SeatComputer(p, original, b, options);
    }
    b.CurrentPlayer = copyOf(fb.CurrentPlayer);
    b.LocalPlayer = w.FindPlayerD("CloneGame", __LINE__, b.LocalPlayerNumber, true);

    gate_ = std::make_unique<CGameGate>(w);
    g.queues.SetGate(gate_.get());
}

// ---------------------------------------------------------------------------
// Playing a copy

void CGameCopy::Determinize(int seat, std::uint32_t seed) {
    CGame& g = *game_;
    CBattle& b = *g.world.Battle;
    plat::ShuffleRandom rnd((static_cast<std::uint64_t>(seed) << 32) ^ 0x6c6f6f6b61686561ull);
    // Seeds stay small: a shuffle's seed adds the turn and the player to it.
    b.Seed = static_cast<int>(rnd.Next() & 0xFFFFFFu);
    g.cpuRandom.Seed(rnd.Next());
    g.effectRandom.Seed(rnd.Next());
    std::vector<CardPtr*> places;
    for (const PlayerPtr& p : g.world.Players) {
        places.clear();
        AddHidden(p->Deck, places);
        if (p->PlayerNumber != seat) AddHidden(p->Hand, places);
        Permute(places, rnd);
    }
    places.clear();
    AddHidden(b.MarketDeck, places);
    Permute(places, rnd);
}

void CGameCopy::Run(const std::function<void(CGame&)>& fn) {
    CopyScope scope(*game_);
    fn(*game_);
}

bool CGameCopy::FrameBody() {
    if (stalled_ || frames_ >= frameCap_) {
        stalled_ = true;
        return false;
    }
    ++frames_;
    CGame& g = *game_;
    g.world.Update();
    g.queues.Clear(kViewQueue);   // nobody draws the views
    g.queues.Clear(kViewDelayed);
    g.queues.Age(kMainPair);
    return true;
}

int CGameCopy::PlayTurns(int turns, long long frameCap) {
    CopyScope scope(*game_);
    const CBattle& b = *game_->world.Battle;
    frameCap_ = frames_ + std::max(0LL, frameCap);
    const int from = turnsEnded_;
    while (turnsEnded_ - from < turns && b.State == 1) {
        // A turn has ended when the next one began: the turn counter moved on,
        // or an extra turn started over from the main phase.
        const int turn = b.TurnCounter;
        const int phase = b.Phase;
        if (!FrameBody()) break;
        if (b.TurnCounter != turn || b.Phase < phase || b.State != 1) ++turnsEnded_;
    }
    return turnsEnded_ - from;
}

bool CGameCopy::Over() const { return game_->world.Battle->State == 2; }

int CGameCopy::Winner() const { return Over() ? game_->world.Battle->FirstCrowned : 0; }

std::uint32_t CGameCopy::Checksum() const {
    GameBinding bind(*game_);
    return game_->world.Checksum();
}
