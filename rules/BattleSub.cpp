// The turn engine's own events, applied on every machine alike from the front
// of the main queue: card uses, purchases, clean-up, keep, recall, the end of
// a phase, of a turn and of the game.
#include <algorithm>

#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EffectAppliers.h"
#include "rules/EventCheck.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/GameStats.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

namespace {
// Names the caller for the FindPlayerD and FindCardD lookups in the apply methods below;
// ApplyGameEnd passes the same text as a literal instead.
constexpr const char* kCaller = "CBattle::sub_GeneralEvents";

// Takes the front record of the main queue only if it is of `kind`, and writes `kind` into the
// copy's Kind before the copy is handed on.
bool TakeFront(int kind, EvPack* ev) {
    if (!Queues().Take(kMainQueue, kind, ev)) return false;
    ev->Kind = kind;
    return true;
}
}  // namespace

// Runs the queued turn records first. A negative result, which comes only from a failed hand-card
// use, skips the effect update and the princess step for this call. The princess step runs only on
// the local machine's turn for a player not played by AI.
void CBattle::sub_GeneralEvents() {
    if (ApplyTurnRecords(false) < 0) return;
    CCardEffect::Update();
    if (LocalTurn && CurrentPlayer && !CurrentPlayer->PlayedByAi()) CCardEffect::Princess();
}

// Walks the kind table once, in its order. Each row applies at most one record, and only while the
// unjudged front of the main queue matches that row's kind, so a front whose row came earlier
// waits for the next call. With inEffect only purchases are taken. Returns how many records were
// taken, or -1 as soon as a hand-card use fails.
int CBattle::ApplyTurnRecords(bool inEffect) {
    int applied = 0;
    for (const EventKindInfo* row : TurnKindRows()) {
        const int kind = row->kind;
        if (inEffect && kind != EVKIND::BUY) continue;
        // Only a front of this kind is judged and taken here.
        const EvPack* waiting = Queues().PeekUnjudged(kMainQueue);
        if (waiting == nullptr || waiting->Kind != kind) continue;
        EvPack ev;
        if (!TakeFront(kind, &ev)) continue;
        // A record counts as taken even when its apply step then drops it.
        ++applied;
        // A raised record that no longer fits the game when its turn comes
        // (sent by another machine, or decided here before a record ahead of
        // it changed the piles) is dropped and logged, never a box here.
        PeerInputScope scope(RaisedRecord(ev));
        // Only a failed hand-card use stops the pass; any other failure lets the loop go on.
        if (row->apply(ev) < 0 && kind == EVKIND::USE_HAND_CARD) return -1;
    }
    return applied;
}

int CBattle::ApplyEndTurn(const EvPack& ev) {
    // An end of turn counts only in State 1 and only from the player whose turn it is. Anything
    // else is counted in DroppedEvents and ignored.
    if (State != 1 || ev.Value[0] != CurrentPlayerNumber) {
        ++DroppedEvents;
        return -1;
    }
    // The checksum is checked before the turn ends. The second value is clamped into 0..2, so a 5
    // is passed as 2 and a -1 as 0.
    VerifyChecksum(ev);
    EndTurn(std::clamp(ev.Value[1], 0, 2));
    return 0;
}

int CBattle::ApplyGameEnd(const EvPack& ev) {
    // Only a seat of this game can reach the throne.
    const int n = ev.Value[0];
    // A player number outside 1..4, or one not found in the world, is dropped before Accession.
    if (n < 1 || n > 4 || !World().FindPlayerD("CBattle::sub_GeneralEvents", __LINE__, n, true)) {
        ++DroppedEvents;
        return -1;
    }
    Accession(n);
    return 0;
}

namespace apply {

namespace {
// Gives the battle of the world, or null when none runs; every wrapper below then returns -1
// without touching the battle.
CBattle* B() { return World().Battle.get(); }
}  // namespace

// Each wrapper forwards one record to the matching CBattle method as a free function taking an
// EvPack.
int UseHandCard(const EvPack& ev) { return B() ? B()->ApplyUseHandCard(ev) : -1; }
int UseOtherCard(const EvPack& ev) { return B() ? B()->ApplyUseOtherCard(ev) : -1; }
int Buy(const EvPack& ev) { return B() ? B()->ApplyBuy(ev) : -1; }
int Cleanup(const EvPack&) { return B() ? B()->ApplyCleanup() : -1; }
int Keep(const EvPack& ev) { return B() ? B()->ApplyKeep(ev) : -1; }
int Recall(const EvPack& ev) { return B() ? B()->ApplyRecall(ev) : -1; }
int EndPhase(const EvPack& ev) { return B() ? B()->ApplyEndPhase(ev) : -1; }
int EndTurn(const EvPack& ev) { return B() ? B()->ApplyEndTurn(ev) : -1; }
int GameEnd(const EvPack& ev) { return B() ? B()->ApplyGameEnd(ev) : -1; }

}  // namespace apply

// Value[0] is the player, Value[1] the card serial in that player's hand and Value[2] the pile
// code it goes to. Codes above PILE::DOMAIN, such as KEPT, are refused and counted as dropped.
int CBattle::ApplyUseHandCard(const EvPack& ev) {
    int result = -1;
    CGamePlayer* p = World().FindPlayerD(kCaller, __LINE__, ev.Value[0]);
    const int destination = ev.Value[2];
    if (p && CurrentPlayer && destination <= PILE::DOMAIN) {
        const int pos = p->FindCardD(kCaller, __LINE__, ev.Value[1], PILE::HAND);
        // Only a position inside the hand is played.
        if (pos < static_cast<int>(p->Hand.size())) {
            const CardPtr card = p->Hand[pos];
            result = CurrentPlayer->PlayCard(card, destination);
            // Only a successful play is noted in the statistics.
            if (result >= 0) gamestats::NoteUsed(CurrentPlayer->PlayerNumber, card->Id);
        }
    }
    if (result < 0) ++DroppedEvents;
    return result;
}

// Value[2] picks the source. PILE::DISCARD looks in the discard of player Value[0], and PILE::KEPT
// searches every player's Exiled for serial Value[1] with the KEPT bit. Any other code finds
// nothing, so the record is dropped. The card is played with destination -1. The qunoichi's
// USE_OTHER_CARD record arrives here with PILE::KEPT.
int CBattle::ApplyUseOtherCard(const EvPack& ev) {
    int result = -1;
    CWorld& w = World();
    CGamePlayer* p = w.FindPlayerD(kCaller, __LINE__, ev.Value[0]);
    CardPtr card;
    if (p && ev.Value[2] == PILE::DISCARD) {
        const int pos = p->FindCardD(kCaller, __LINE__, ev.Value[1], PILE::DISCARD);
        if (pos < static_cast<int>(p->Discard.size())) card = p->Discard[pos];
    } else if (p && ev.Value[2] == PILE::KEPT) {
        // Within one player's Exiled the last matching card wins, and the search stops at the
        // first player who holds one.
        for (const auto& owner : w.Players) {
            for (const auto& c : owner->Exiled)
                if (c->Serial == ev.Value[1] && (c->Status & CARDSTATUS::KEPT)) card = c;
            if (card) break;
        }
    }
    if (card && CurrentPlayer) result = CurrentPlayer->PlayCard(card, -1);
    if (result >= 0) gamestats::NoteUsed(CurrentPlayer->PlayerNumber, card->Id);
    if (result < 0) ++DroppedEvents;
    return result;
}

// Value[0] is the buyer, Value[1] the supply slot, Value[2] the price paid (0 for a free gain) and
// Value[3] is 1 to leave the purchase out of the action log.
int CBattle::ApplyBuy(const EvPack& ev) {
    const int slot = ev.Value[1];
    if (slot < 0 || slot >= SLOT::COUNT) {   // EvPack.Value[1]<13+PRINCESS_MAXSIZE
        ++DroppedEvents;
        return -1;
    }
    CGamePlayer* p = World().FindPlayerD(kCaller, __LINE__, ev.Value[0]);
    // An unknown buyer returns -1 without counting a drop. An empty pile returns 0 and changes
    // nothing.
    if (!p) return -1;
    SupplyPile& pile = Supply[slot];
    if (pile.Cards.empty()) return 0;
    IRulesUi& ui = RulesUi();
    // A free gain from a slot that normally costs something uses up one FreeGains, e.g. 5 becomes
    // 4. The two princesses below add to that count.
    if (ev.Value[2] == 0 && PriceOf(slot) > 0 && FreeGains > 0) --FreeGains;
    CardPtr card = std::move(pile.Cards.back());
    pile.Cards.pop_back();
    // An emptied pile drops its Taxed count to 0.
    if (pile.Cards.empty()) pile.Taxed = 0;
    // The price is clamped to ±1,000,000 before it is taken from the coins. A price of 3 lowers
    // the coins by 3, and a negative price adds coins.
    const int price = std::clamp(ev.Value[2], -1000000, 1000000);
    AddCoin(-price);
    // The last argument marks the gain as free when the price is 0.
    p->GainCard(card, PILE::DISCARD, price == 0);
    gamestats::NoteTaken(p->PlayerNumber, card->Id, price, card->Is(CARDTYPE::PRINCESS));
    const bool localHumanTurn = LocalTurn && CurrentPlayer && !CurrentPlayer->IsCPU;
    // Slots from SLOT::PRINCESS_FIRST on are princess piles.
    if (slot >= SLOT::PRINCESS_FIRST) {
        // Backing these two princesses gains cards: five lead maids at most, or two cards.
        if (card->Id == CARDID::P02_TAMSIEL) FreeGains += 5;
        if (card->Id == CARDID::P05_ODESTINE) FreeGains += 2;
        const int number = p->PrincessNumber();
        // On the local human's own turn the picture is loaded. Except for the two princesses that
        // add FreeGains, the phase also ends and the backing cut-in is posted as a view.
        if (localHumanTurn) {
            ui.LoadPrincessPicture(number);
            if (card->Id != CARDID::P02_TAMSIEL && card->Id != CARDID::P05_ODESTINE) {
                EndPhase();
                Queues().PostView(EVKIND::VIEW_CUTIN_BACKING, number, p->PlayerNumber, 0);
            }
        } else {
            // Otherwise the cut-in is posted. The picture is loaded here only when the local
            // player number is 9 and the buyer is player 1.
            if (LocalPlayerNumber == 9 && p->PlayerNumber == 1) ui.LoadPrincessPicture(number);
            PostCutIn(CUTIN::BACKING, number);
        }
    } else {
        Queues().PostView(EVKIND::VIEW_SUPPLY_TAKEN, card->Image(), slot, p->PlayerNumber);
        if (localHumanTurn) ++World().ActionCount;
        // After a purchase from a non-princess slot, the duke pile check runs.
        sub_CheckDukeEmpty();
    }
    // The log line uses one verb for a free gain and another for a purchase.
    if (ev.Value[3] != 1) {
        ActionLog().Log("%sは%sを%sしました...", p->Name.c_str(), card->Name(), price == 0 ? "獲得" : "購入");
        ActionLog().AddCard(slot, card->Image(), p->PlayerNumber, 1, card->Serial);
    }
    return 0;
}

// Resets the coins to 0 before the player's clean-up, then draws five and refills the market, in
// that order.
int CBattle::ApplyCleanup() {
    if (!CurrentPlayer) return -1;
    Coins = 0;
    CurrentPlayer->Cleanup();
    CurrentPlayer->DrawFive();
    RefillMarket();
    return 0;
}

int CBattle::ApplyKeep(const EvPack& ev) {
    if (!CurrentPlayer) return -1;
    // A refused keep counts as dropped.
    if (CurrentPlayer->KeepCard(ev.Value[0], ev.Value[1]) < 0) {
        ++DroppedEvents;
        return -1;
    }
    return 0;
}

int CBattle::ApplyRecall(const EvPack& ev) {
    if (!CurrentPlayer) return -1;
    // RecallCard's result is returned as it is; a failure here is not counted in DroppedEvents.
    return CurrentPlayer->RecallCard(ev.Value[0]);
}

int CBattle::ApplyEndPhase(const EvPack& ev) {
    if (ev.Value[0] != Phase || ev.Value[1] != CurrentPlayerNumber) return 0;   // stale: ignored
    // Only the end of the main phase posts the view, plays the chime and grants time. TurnTime
    // grows by kPhaseBonus up to kTurnTimeMax, and the deadline moves by kPhaseDeadlineMs.
    if (Phase == PHASE::MAIN) {
        Queues().PostView(EVKIND::VIEW_MAIN_PHASE_ENDED, 0, 0, 0);
        RulesUi().PlaySe(SE::CHIME);
        TurnTime = std::min(TurnTime + kPhaseBonus, kTurnTimeMax);
        Deadline += kPhaseDeadlineMs;
    }
    // Every accepted end of phase advances Phase by one.
    ++Phase;
    return 0;
}
