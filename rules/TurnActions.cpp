/*
 * Checks each of the current player's actions against the hand, the Dependency pile, the supply
 * and the phase, asks the rules UI's questions, and turns an accepted action into a record raised
 * through CBattle::Raise or posted on the local queues. The battle itself is written only where
 * BuyState is set and where UseInBuyPhase applies the main phase's end at once. Confirm lets the
 * seat's computer player overrule the person's answer when TimeoutAnswerer returns one.
 * FindKeepSlot searches the Dependency cards, recursively, for a card that can keep a hand card.
 * The local seat driver is a file-wide pointer set and read through SetLocalSeat and LocalSeat.
 */
#include "rules/TurnActions.h"

#include <algorithm>

#include "ai/Intelligence.h"
#include "app/Config.h"
#include "app/MessageQueue.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/CardEf_Util.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"

namespace {
// Not owned, and nullptr until SetLocalSeat installs a driver; being file-wide, it is the same for
// every CTurnActions.
ILocalSeat* g_localSeat = nullptr;

// Negative indexes fail before the size comparison, so with a 5-card hand both -1 and 5 are
// refused.
bool InRange(int index, const Pile& pile) { return index >= 0 && index < static_cast<int>(pile.size()); }

// The person confirms an action of theirs. When the host's time limit ends
// the question, the seat's computer player answers: yes when it would take
// that action itself now (`cpuYes`).
template <class CpuYes>
bool Confirm(CGamePlayer* p, const char* question, CpuYes cpuYes) {
    // The person is always asked first; when TimeoutAnswerer returns a computer player, its
    // verdict replaces whatever the person answered.
    bool yes = RulesUi().AskYesNo(question);
    if (CIntelligence* cpu = cardfx::TimeoutAnswerer(p)) yes = cpuYes(*cpu);
    return yes;
}
}  // namespace

void SetLocalSeat(ILocalSeat* seat) { g_localSeat = seat; }
ILocalSeat* LocalSeat() { return g_localSeat; }

CGamePlayer* CTurnActions::Player() const { return b_.CurrentPlayer; }

// ---------------------------------------------------------------------------
// Using cards

int CTurnActions::UseHandCard(int handIndex) { return UseHandCard(handIndex, b_.Coins); }

int CTurnActions::UseHandCard(int handIndex, int availableCoins) {
    CGamePlayer* p = Player();
    // Without a current player or with an index outside the hand, -1 comes back before any
    // question is asked.
    if (!p || !InRange(handIndex, p->Hand)) return -1;
    // The computer player uses the card when its main decision is that card.
    auto plays = [handIndex](CIntelligence& cpu) { return cpu.MainDecision() == handIndex; };
    // The card is taken before the questions, so the check against other hand cards and the raise
    // both use this card, not whatever sits at handIndex afterwards.
    const CardPtr card = p->Hand[handIndex];
    const int destination = CCardEffect::Destination(*card, b_, *p);
    // A negative destination from the effect layer refuses the use before any question is shown.
    if (destination < 0) return -1;
    // Only cards with Data are checked; for example 2 available coins against an activation cost
    // of 3 asks, and a no drops the use.
    if (card->Data && availableCoins < card->Data->ActivationCoin &&
        !Confirm(p, "効果を発動するためのコインがありません。\n宜しいですか？\n\n", plays))
        return -1;
    bool purgeAsked = false;
    if (b_.Links <= 0 && card->Is(CARDTYPE::PURGE_ALT)) {
        if (!Confirm(p, "追放して使用します。\n宜しいですか？\n\n", plays)) return -1;
        // Remembering the purge question keeps the no-link caution below from asking a second time
        // for the same use.
        purgeAsked = true;
    }
    // The caution applies only while Links is 0 or 1; at 2 or more it is skipped.
    if (!purgeAsked && Cfg().ShowCautionWithNoLink && card->Is(CARDTYPE::ACTION) && card->Data && card->Data->Link == 0 &&
        b_.Links < 2) {
        // The card being used is excluded by identity, so only the other hand cards decide whether
        // links are on offer.
        const bool otherGivesLinks = std::any_of(p->Hand.begin(), p->Hand.end(), [&](const CardPtr& c) {
            return c != card && c->Data && c->Data->Link > 0;
        });
        if (otherGivesLinks && !Confirm(p, "リンクの無いカードです。\n宜しいですか？\n\n", plays)) return -1;
    }
    return RaiseUseOf(*p, *card, destination);
}

int CTurnActions::UseInBuyPhase(int handIndex) {
    CGamePlayer* p = Player();
    // BuyState 2 is what BuyFromSlot sets after a purchase, so nothing can be laid here once a
    // card was bought.
    if (!p || !InRange(handIndex, p->Hand) || b_.BuyState == 2) return -1;
    if (b_.Phase == PHASE::MAIN) {
        // From the main phase only a SUCCESSION card of a player backing a princess qualifies; in
        // the buy phase this check is not made here.
        if (!p->Princess || !p->Hand[handIndex]->Is(CARDTYPE::SUCCESSION)) return -1;
        // The end of the main phase goes to the peers and takes effect here at once.
        EvPack end;
        end.Kind = EVKIND::END_PHASE;
        end.Value[0] = b_.Phase;
        end.Value[1] = b_.CurrentPlayerNumber;
        // The same phase and player number go to the relay through Raise and to ApplyEndPhase
        // through the local pack, so this machine leaves the main phase without waiting for its
        // own record.
        CBattle::Raise(EVKIND::END_PHASE, b_.Phase, b_.CurrentPlayerNumber, -1, RelayCodeOf(EVKIND::END_PHASE));
        b_.ApplyEndPhase(end);
    }
    // UseHandCard's questions can still refuse here; BuyState is then left as it was, while the
    // main phase has already ended.
    if (UseHandCard(handIndex, b_.Coins) != 0) return -1;
    // While BuyState is 1, BuyFromSlot beeps and refuses.
    b_.BuyState = 1;
    return 0;
}

int CTurnActions::UseDependencyCard(int position) {
    CGamePlayer* p = Player();
    if (!p || b_.Phase != PHASE::MAIN || !InRange(position, p->Dependency)) return -1;
    const CCard& card = *p->Dependency[position];
    // Only the royal colony has a usable ability here; once USED_THIS_TURN is set, further uses
    // are refused.
    if (card.Id != CARDID::S01_ROYALCOLONY || (card.Status & CARDSTATUS::USED_THIS_TURN)) return -1;
    // Used a moment ago: the record that marks it waits to be applied.
    for (const EvPack& r : Queues().Queue(kMainQueue))
        if (r.Kind == EVKIND::COUNTER && r.Value[1] == card.Serial && r.Value[2] == COLONYMODE::USE) return -1;
    // Runs the colony's effect with the card's serial and the owner's player number; the loop
    // above makes sure no unapplied use is pending.
    CCardEffect(p).Others(card.Serial, p->PlayerNumber, CARDID::S01_ROYALCOLONY);
    return 0;
}

int CTurnActions::RaiseUse(int handIndex, int destination) {
    CGamePlayer* p = Player();
    if (!p || !InRange(handIndex, p->Hand)) return -1;
    return RaiseUseOf(*p, *p->Hand[handIndex], destination);
}

int CTurnActions::RaiseUseOf(const CGamePlayer& p, const CCard& card, int destination) {
    // Only the player number and the card's serial go into the record; kHeldLifetime is passed
    // only by this raise.
    CBattle::Raise(EVKIND::USE_HAND_CARD, p.PlayerNumber, card.Serial, destination, RelayCodeOf(EVKIND::USE_HAND_CARD),
                   kHeldLifetime);
    return 0;
}

// ---------------------------------------------------------------------------
// Keeping and recalling

int CTurnActions::FindKeepSlot(int cost, int depth, unsigned tried) const {
    const CGamePlayer* p = Player();
    // Bit i of `tried` marks cards already set aside in this search, which is why only the first
    // 32 positions are examined.
    const int n = std::min<int>(static_cast<int>(p->Dependency.size()), 32);
    // First pass: an untried card of at least `cost` that keeps nothing is taken at once.
    for (int i = 0; i < n; ++i) {
        const CCard* d = p->Dependency[i].get();
        if (!(tried & (1u << i)) && d->Cost() >= cost && !d->Keep) return i;
    }
    // depth limits the chain of moves to the number of examined cards, so the recursion ends even
    // when kept cards could move around in a circle.
    if (depth >= n) return -1;
    for (int i = 0; i < n; ++i) {
        const CCard* d = p->Dependency[i].get();
        if ((tried & (1u << i)) || d->Cost() < cost || !d->Keep) continue;
        // Free this card by moving what it keeps onto another eligible card.
        tried |= 1u << i;
        // Example: a hand card of cost 4, A (cost 5, keeping a cost-3 card) and B (cost 3, empty).
        // The first pass finds nothing, A is marked, and the search for cost 3 finds B, so A's
        // position is returned. A's bit also stays set for the later candidates of this loop.
        if (FindKeepSlot(d->Keep->Cost(), depth + 1, tried) >= 0) return i;
    }
    return -1;
}

int CTurnActions::KeepHandCard(int handIndex) {
    CGamePlayer* p = Player();
    if (!p || b_.Phase != PHASE::MAIN || !InRange(handIndex, p->Hand)) return -1;
    const CCard* card = p->Hand[handIndex].get();
    // Cards with bit 0x1000 set in Type cannot be kept.
    if (card->Type & 0x1000) return -1;
    const int position = FindKeepSlot(card->Cost(), 0, 0);
    if (position < 0) return -1;
    // The record carries only the hand index and the position found; the move aside that
    // FindKeepSlot planned is not sent with it.
    CBattle::Raise(EVKIND::KEEP, handIndex, position, -1, RelayCodeOf(EVKIND::KEEP));
    return 0;
}

int CTurnActions::RecallKeptCard(int position) {
    CGamePlayer* p = Player();
    if (!p || !InRange(position, p->Dependency)) return -1;
    // Only a card that keeps something can give it back; unlike keeping, no phase is checked.
    if (!p->Dependency[position]->Keep) return -1;
    CBattle::Raise(EVKIND::RECALL, position, b_.CurrentPlayerNumber, -1, RelayCodeOf(EVKIND::RECALL));
    return 0;
}

// ---------------------------------------------------------------------------
// Buying

int CTurnActions::BuyFromSlot(int slot) {
    IRulesUi& ui = RulesUi();
    CGamePlayer* p = Player();
    if (!p) return -1;
    if (b_.BuyState == 1) {
        // This is the only refusal that plays a sound; the ones below are silent.
        ui.PlaySe(SE::BEEP);
        return -1;
    }
    if (slot < 0 || slot >= SLOT::COUNT) return -1;
    const SupplyPile& pile = b_.Supply[slot];
    if (pile.Cards.empty()) return -1;
    const int price = b_.PriceOf(slot);
    // For example a price of 5 with 4 coins refuses, while 5 coins buys.
    if (price > b_.Coins) return -1;
    // Slots from PRINCESS_FIRST on are princesses: refused after a purchase (BuyState 2) or while
    // one is backed already.
    if (slot >= SLOT::PRINCESS_FIRST && (b_.BuyState == 2 || p->Princess)) return -1;
    // The computer player buys it when its buy decision is that pile.
    auto buys = [slot](CIntelligence& cpu) {
        const AIBuyChoice c = cpu.BuyDecision();
        return c.kind == AIBuyChoice::BuyPile && c.index == slot;
    };
    // The question is asked only when the duke pile is down to one card.
    if (pile.Top()->Id == CARDID::B07_DUKE && pile.Cards.size() == 1 && !Confirm(p, "最後の一枚です。\n購入しますか？\n\n", buys))
        return -1;
    // The broker's choice is offered only for slots before the princesses; a yes raises
    // GAIN_TO_DECK_BOTTOM at the same price instead of BUY.
    if (slot < SLOT::PRINCESS_FIRST && (p->Ability & ABILITY::BROKER) && CCardEffect(p).AskBrokerDestination(slot))
        CBattle::Raise(EVKIND::GAIN_TO_DECK_BOTTOM, p->PlayerNumber, slot, price, RelayCodeOf(EVKIND::GAIN_TO_DECK_BOTTOM));
    else
        RaiseBuy(slot, price);
    // Set on both branches. BuyState 2 refuses UseInBuyPhase and every princess slot afterwards,
    // while ordinary slots here check only for BuyState 1.
    b_.BuyState = 2;
    return 0;
}

int CTurnActions::RaiseBuy(int slot, int price) {
    CGamePlayer* p = Player();
    if (!p || slot < 0 || slot >= SLOT::COUNT) return -1;
    CBattle::Raise(EVKIND::BUY, p->PlayerNumber, slot, price, RelayCodeOf(EVKIND::BUY));
    return 0;
}

int CTurnActions::OpenPrincessMarket() {
    // Only on the local turn, with a current player and a phase no later than BUY.
    if (!b_.LocalTurn || !b_.CurrentPlayer || b_.Phase > PHASE::BUY) return -1;
    int slot = RulesUi().PrincessSelect();
    if (CIntelligence* cpu = cardfx::TimeoutAnswerer(b_.CurrentPlayer)) slot = cpu->ChoosePrincessPile();
    // Any slot outside PRINCESS_FIRST to COUNT-1 refuses, and the phase is left as it is.
    if (slot < SLOT::PRINCESS_FIRST || slot >= SLOT::COUNT) return -1;
    // For example 6 coins in the main phase ends it first; with 5 coins the purchase is tried from
    // the main phase, and EndPhase's result is not checked.
    if (b_.Phase == PHASE::MAIN && b_.Coins > 5) EndPhase();
    return BuyFromSlot(slot);
}

// ---------------------------------------------------------------------------
// Phases and the princess

int CTurnActions::EndPhase() { return b_.EndPhase(); }

int CTurnActions::UsePrincessAbility() {
    CGamePlayer* p = Player();
    // The phase is checked before the turn, so the log note appears even off the local turn.
    if (b_.Phase != PHASE::MAIN) {
        ActionLog().Log("メインフェーズ以外では使えません...");
        return -1;
    }
    if (!b_.LocalTurn || !p || !p->Princess) return -1;
    // YARROWEN and SORREL post to the local queues, only until PRINCESS_USED is set; NELLANDVANE
    // raises a record to the relay and needs a counter of at least 1.
    switch (p->PrincessId()) {
        case CARDID::P04_YARROWEN:
            // Contains keeps a second request from being posted while one waits in the queues.
            if (!(p->Ability & ABILITY::PRINCESS_USED) && !Queues().Contains(EVKIND::YARROWEN))
                Queues().Post(EVKIND::YARROWEN, p->PlayerNumber, -1, -1);
            break;
        case CARDID::P07_SORREL:
            if (!(p->Ability & ABILITY::PRINCESS_USED) && !Queues().Contains(EVKIND::SORREL))
                Queues().Post(EVKIND::SORREL, p->PlayerNumber, -1, -1);
            break;
        case CARDID::P06_NELLANDVANE:
            // Neither with an extra turn granted nor during one.
            if (p->Ability & (ABILITY::EXTRA_TURN | ABILITY::IN_EXTRA_TURN)) break;
            if (p->Princess->Counter < 1) RulesUi().ShowMessage("MPが足りません。");
            else if (!Queues().Contains(EVKIND::NELLANDVANE))
                CBattle::Raise(EVKIND::NELLANDVANE, p->PlayerNumber, -1, -1, RelayCodeOf(EVKIND::NELLANDVANE));
            break;
        default:
            break;
    }
    // 0 comes back even when nothing was posted or raised, so a caller cannot tell an ignored
    // request from one that was made.
    return 0;
}
