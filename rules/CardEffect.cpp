// The effect core: what using a card costs and gives, where a hand card may
// go, the dispatch to the card families, the score-on-play triggers, the
// duchess's step, and CCardEffect::Update, which applies every effect event
// at the front of the main queue in one fixed order on every machine.
#include "rules/CardEffect.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/Intelligence.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/CardEf_Util.h"
#include "rules/EventCheck.h"
#include "rules/EffectAppliers.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/GameStats.h"
#include "rules/Network.h"
#include "rules/RulesUi.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace {

// Name given to every player and pile lookup made through PlayerOf and FindIn, so their reports
// point at the applying loop whichever apply function asked.
constexpr const char* kCaller = "CCardEffect::Update";
// Indexed by TOKEN kind; the array holds TOKEN::MAX names, and CounterName checks the index before
// reading.
constexpr const char* kCounterNames[TOKEN::MAX] = {"継承点", "鉱山", "コイン", "借金", "双子", "皇室領"};

CBattle* Battle() { return World().Battle.get(); }

// Lookup by player number; a missing number yields null, and each caller below returns at once
// when it does.
CGamePlayer* PlayerOf(int number, int line) { return World().FindPlayerD(kCaller, line, number); }

// Position of a serial in a pile, or -1 after the lookup's report.
int FindIn(CGamePlayer* p, int serial, int pileCode, int line) {
    const int i = p->FindCardD(kCaller, line, serial, pileCode);
    // FindCardD answers with an index at or past the pile's end when the serial is absent; that
    // case becomes -1 so callers test one sign.
    return i < static_cast<int>(p->PileOf(pileCode).size()) ? i : -1;
}

// Removes the card at index i and hands its ownership to the caller; i must be valid, and the
// callers take it from FindIn or their own bounds.
CardPtr TakeAt(Pile& pile, int i) {
    CardPtr card = std::move(pile[i]);
    pile.erase(pile.begin() + i);
    return card;
}

// Amounts from events are kept in a range where no sum can overflow.
int Sane(int v) { return std::clamp(v, -1000000, 1000000); }

// Pile codes of 0 or below address the Hand.
int HandIfNotPositive(int code) { return code <= 0 ? PILE::HAND : code; }

// The record area from the text field on: the text and the 32 values, 256 bytes.
struct ByteArea {
    // A copy, so the byte views below read a snapshot and never write into the record; every index
    // they use stays below 256.
    unsigned char b[256];
    explicit ByteArea(const EvPack& ev) { std::memcpy(b, reinterpret_cast<const char*>(&ev) + offsetof(EvPack, Text), sizeof b); }
};

// View message 135: the information strip on the addressee's machine.
void PostActionWindow(int player, const std::string& text, const int* images, int count) {
    // Posted to the view queue, not the main queue, so it never passes through Update.
    EvPack view;
    view.Kind = EVKIND::VIEW_ACTION_WINDOW;
    view.Value[0] = player;
    // Value[0] holds the player, so the images fill Value[1] to Value[31] and any count above 31
    // is cut to 31.
    for (int i = 0; i < count && i < 31; ++i) view.Value[1 + i] = images[i];
    sjis::ToField(text, view.Text, sizeof view.Text);
    Queues().PostRecord(kViewQueue, view);
}

// A notice that applying a record gives one player: straight to the strip,
// as the notice record's own apply does. It is never a record of its own, so
// that the game's records stay alike on every machine and a replay, which
// applies the record again, shows it once.
void PostNotice(int player, const std::string& text, const int* images, int count) {
    PostActionWindow(player, text, images, count);
}

void ShowAtPanel(int player, const CCard& card) { Queues().PostView(EVKIND::VIEW_SHOW_TOP, player, card.Image(), -1); }

void PlayCardSound() { RulesUi().PlaySe(SE::CARD); }

// Takes the top card of supply slot Value[1] for player Value[0]; Value[2] is a coin price taken
// from the battle's coins, and zero means a free gain.
void GainFromSlot(const EvPack& ev, int kind) {
    CBattle* b = Battle();
    const int slot = ev.Value[1];
    // An out-of-range slot is counted as a dropped event rather than indexing the supply.
    if (!b || slot < 0 || slot >= SLOT::COUNT) {   // EvPack.Value[1]<13+PRINCESS_MAXSIZE
        if (b) ++b->DroppedEvents;
        return;
    }
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return;
    SupplyPile& pile = b->Supply[slot];
    // An empty pile is no error: the gain simply does not happen and no record line is written.
    if (pile.Cards.empty()) return;
    CardPtr card = std::move(pile.Cards.back());
    pile.Cards.pop_back();
    // Emptying a pile also clears its tax mark, so an empty pile never carries a tax.
    if (pile.Cards.empty()) pile.Taxed = 0;
    // Example: a price of 3 takes 3 coins, and the stats note gets the same clamped price.
    if (ev.Value[2] != 0) b->AddCoin(-Sane(ev.Value[2]));
    gamestats::NoteTaken(p->PlayerNumber, card->Id, Sane(ev.Value[2]), card->Is(CARDTYPE::PRINCESS));
    // Only GAIN_TO_HAND goes to the hand; every other kind routed here goes to the deck pile.
    if (kind == EVKIND::GAIN_TO_HAND) {
        p->GainCard(card, PILE::HAND, true);
        ActionLog().Log("%sは「%s」を獲得しました...", p->Name.c_str(), card->Name());
        RecordLine(kind, card->Id, p->PlayerNumber, "%sを手札に獲得しました。", card->Name());
    } else {
        // The third argument is true only for a free gain.
        p->GainCard(card, PILE::DECK, ev.Value[2] == 0);
        Queues().PostView(EVKIND::VIEW_SUPPLY_TAKEN, card->Image(), slot, p->PlayerNumber + 10);
        RecordLine(kind, card->Id, p->PlayerNumber, "%sを山札の一番下に獲得しました。", card->Name());
        // Only the regular slots, those before the princess slots, trigger the duke-empty check.
        if (slot < SLOT::PRINCESS_FIRST) b->sub_CheckDukeEmpty();
    }
}

// Two schemes share the COUNTER record: Value[2] equal to a colony mode works on the royal colony
// cards in the Dependency pile, and any other value is an amount added to the player's counter of
// kind Value[1].
void ApplyCounter(const EvPack& ev) {
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return;
    const int v1 = ev.Value[1], v2 = ev.Value[2];
    if (v2 == COLONYMODE::COUNTER || v2 == COLONYMODE::USE) {
        // Royal colony mode: +1 on the card of serial V1, or -1 on the first one with a counter.
        if (v1 >= 0) {
            CCard* target = nullptr;
            for (auto& c : p->Dependency)
                if (c->Id == CARDID::S01_ROYALCOLONY && c->Serial == v1) target = c.get();
            if (!target) {
                // The lookup is repeated only for its missing-card report; nothing changes.
                p->FindCardD(kCaller, __LINE__, v1, PILE::DEPENDENCY);
                return;
            }
            ++target->Counter;
            if (v2 == COLONYMODE::USE) target->Status |= CARDSTATUS::USED_THIS_TURN;
            ActionLog().Log("「皇室領」のカウンターが一つ増えました...");
            RecordLine(EVKIND::COUNTER, target->Id, p->PlayerNumber, "[%s]カウンターが%dつ増えました。",
                                   kCounterNames[TOKEN::ROYAL], 1);
        } else {
            CCard* target = nullptr;
            for (auto& c : p->Dependency)
                if (!target && c->Id == CARDID::S01_ROYALCOLONY && c->Counter > 0) target = c.get();
            if (!target) {
                ReportFatal("CCardEffect::Update", __LINE__, "モプシーがカウンター置き場をひっくり返しました。");
                // Only a human seat, outside a peer's input, asks to quit after the report.
                if (!p->IsCPU && !InPeerInput()) Queues().Post(EVKIND::QUIT, -1, -1, -1);
                return;
            }
            --target->Counter;
            ActionLog().Log("[%s]カウンターが%dつ減りました...", kCounterNames[TOKEN::ROYAL], 1);
            RecordLine(EVKIND::COUNTER, target->Id, p->PlayerNumber, "[%s]カウンターが%dつ減りました。",
                                   kCounterNames[TOKEN::ROYAL], 1);
        }
        // Points are recounted after either colony change.
        p->CountPoints();
        return;
    }
    // A bad token index is counted as dropped instead of writing past Counter.
    if (v1 < 0 || v1 >= TOKEN::MAX) {   // EvPack.Value[1] < TOKEN::MAX
        if (CBattle* b = Battle()) ++b->DroppedEvents;
        return;
    }
    int amount = Sane(v2);
    // The value 9 is not an amount: it adds exactly one, and only for a player with a princess;
    // without one the record changes nothing.
    if (v2 == 9) {
        if (!p->Princess) return;
        amount = 1;
    }
    p->Counter[v1] += amount;
    // Twins counters are mirrored onto the princess card's own counter, which Nellandvane below
    // spends one at a time.
    if (v1 == TOKEN::TWINS && p->Princess) p->Princess->Counter += amount;
    p->CountPoints();
    // A negative total is reported but not undone.
    if (p->Counter[v1] < 0) ReportFatal("CCardEffect::Update", __LINE__, "モプシーがカウンター置き場をひっくり返しました。");
    // Zero takes the increase branch, so a 0-amount record logs a rise of 0.
    if (amount >= 0) {
        ActionLog().Log("[%s]カウンターが%dつ増えました...", kCounterNames[v1], amount);
        RecordLine(EVKIND::COUNTER, 0, p->PlayerNumber, "[%s]カウンターが%dつ増えました。", kCounterNames[v1], amount);
    } else {
        ActionLog().Log("[%s]カウンターが%dつ減りました...", kCounterNames[v1], -amount);
        RecordLine(EVKIND::COUNTER, 0, p->PlayerNumber, "[%s]カウンターが%dつ減りました。", kCounterNames[v1], -amount);
    }
}

}  // namespace

// Out-of-range kinds get an empty name instead of reading outside the table.
const char* CCardEffect::CounterName(int kind) { return (kind >= 0 && kind < TOKEN::MAX) ? kCounterNames[kind] : ""; }

// ---------------------------------------------------------------------------
// Deciding half: using a card

int CCardEffect::Destination(const CCard& card, const CBattle& battle, const CGamePlayer& player) {
    // Returns the pile a hand card goes to when used now, or -1 when it may not be used; curses
    // never can.
    if (card.Type == CARDTYPE::CURSE) return -1;
    if (battle.Phase == PHASE::MAIN) {
        // A card without data costs no links.
        const int linkCost = card.Data ? card.Data->LinkCost : 0;
        // Example: with 1 link and a cost of 1 the difference is 0, so an action or territory goes
        // to the Used pile; with 0 links it gives -1.
        if (battle.Links - linkCost >= 0 && card.Is(CARDTYPE::ACTION | CARDTYPE::TERRITORY)) return PILE::USED;
        return -1;
    }
    if (battle.Phase == PHASE::BUY) {
        // Succession cards go out only in the buy phase and only for a player with a princess:
        // territories to Dependency, the rest to Domain.
        if (card.Is(CARDTYPE::SUCCESSION) && player.Princess) return card.Is(CARDTYPE::TERRITORY) ? PILE::DEPENDENCY : PILE::DOMAIN;
        return -1;
    }
    return -1;
}

// Pays and gains for using a card, then hands its effect to a computer player's intelligence or
// runs it here for a local human; returns the effect's result, 0 when nothing ran, or -1 with no
// battle or card.
int CGamePlayer::UseCard(bool fromEffect, const CardPtr& card) {
    CBattle* b = World().Battle.get();
    if (!b || !card) return -1;
    IRulesUi& ui = RulesUi();
    const CCardData* data = card->Data;
    // 1. Log.
    if (fromEffect)
        RecordLine(gamerecord::kCodeOther, card->Id, PlayerNumber, "%sの効果を発動しました。", card->Name());
    else if (b->Phase == PHASE::MAIN)
        RecordLine(gamerecord::kCodeOther, card->Id, PlayerNumber, "カードを手札から使用しました。");
    // A card whose effect gains a card lets its user gain one for nothing.
    if (card->Id == CARDID::C17_VENTURER || card->Id == CARDID::C24_MININGTOWN || card->Id == CARDID::A05_CHARMER)
        ++b->FreeGains;
    // 2. Accounting (main phase only).
    if (b->Phase == PHASE::MAIN && data) {
        if (!fromEffect) {
            // Link cost is paid only when played from hand; a card used by another card's effect
            // neither costs nor gives links, but its coins and draws still apply.
            b->Links -= data->LinkCost;
            // The negative total is reported but not undone.
            if (b->Links < 0) ReportFatal("CGamePlayer::UseCard", __LINE__, "モプシーが連結を誤魔化しました。");
        }
        b->Coins += data->Coin;
        // Example: a village with the swidden ability gives its data coins plus 1.
        if ((Ability & ABILITY::SWIDDEN) && card->Id == CARDID::B01_VILLAGE) b->Coins += 1;
        if (!fromEffect) b->Links += data->Link;
        for (int i = 0; i < data->Draw; ++i) Draw();
        if (data->Draw != 0)
            RecordLine(gamerecord::kCodeOther, 0, PlayerNumber, "カードを%d枚ドローしました。", data->Draw);
    }
    // 3. Computer players decide on the machine that runs them.
    if (World().DecidesFor(*this) && b->CurrentPlayer == this) {
        // Only cards with ids before the A01 scout that need no choice run Common straight away;
        // the intelligence then gets every card.
        if (card->Id < CARDID::A01_SCOUT && !(data && data->Interactive)) CCardEffect(this).Common(card);
        if (Intelligence) Intelligence->EffectCard(card);
        return 0;
    }
    // 4. Humans decide on their own machine.
    const bool interactive = data && data->Interactive;
    if (interactive) {
        // Example: the turn time grows by the interactive bonus but never past kTurnTimeMax, while
        // the deadline always grows.
        b->TurnTime = std::min(b->TurnTime + CBattle::kInteractiveBonus, CBattle::kTurnTimeMax);
        b->Deadline += CBattle::kInteractiveDeadlineMs;
    }
    // Machines whose LocalTurn is false stop here, after the accounting and the time bonus.
    if (!b->LocalTurn) return 0;
    if (interactive) ui.ShowCardInUse(card->Image());
    CCardEffect effect(this);
    // 5. The purge alternative.
    if (!fromEffect && card->Is(CARDTYPE::PURGE_ALT) && !IsCPU) {
        bool purge = true;
        // With no links left the purge is taken without asking.
        if (b->Links > 0) {
            purge = ui.AskPurge(*card);
            // A computer player always uses a card's own effect.
            if (cardfx::TimeoutAnswerer(this)) purge = false;
        }
        if (purge) {
            const int result = effect.PurgeEffect(card);
            ui.ShowCardInUse(0);
            return result;
        }
    }
    // 6. Dispatch.
    int result = 0;
    // Cards before C01_DONATION run no effect here; the checks pick the first family that matches,
    // so a card that is both attack and defence runs as an attack.
    if (card->Id >= CARDID::C01_DONATION) {
        if (card->Is(CARDTYPE::ATTACK)) result = effect.Attack(card, fromEffect);
        else if (card->Is(CARDTYPE::DEFENCE)) result = effect.Defence(card);
        else if (card->Is(CARDTYPE::SUCCESSION)) result = card->Id == CARDID::S02_DUCHESS ? effect.Succession(card) : 0;
        else result = effect.Common(card);
    }
    // 7. Score-on-play triggers.
    if (Ability != 0 && card->Id != CARDID::C09_SHINOBI && card->Id != CARDID::D04_QUNOICHI && Princess) {
        const int t = card->Type;
        const bool scores = ((Ability & ABILITY::LEAGUE_MAID) && (t & CARDTYPE::MAID)) ||
                            ((Ability & ABILITY::LEAGUE_MILITARY) && (t & CARDTYPE::MILITARY)) ||
                            ((Ability & ABILITY::LEAGUE_MERCHANT) && (t & CARDTYPE::MERCHANT)) ||
                            ((Ability & ABILITY::LEAGUE_MAGIC) && (t & CARDTYPE::MAGIC)) ||
                            ((Ability & ABILITY::LEAGUE_SCHEME) && ((t & CARDTYPE::SCHEME) || fromEffect));
        // The point is raised as a COUNTER record, not added now, so it takes effect when Update
        // applies it on every machine.
        if (scores) CBattle::Raise(EVKIND::COUNTER, PlayerNumber, TOKEN::SCORE, 1, RelayCodeOf(EVKIND::COUNTER));
    }
    // 8.
    ui.ShowCardInUse(0);
    return result;
}

// The duchess: every other player with a princess and succession cards in the
// Domain discards one royal maid, councillor or duke of the user's choice.
int CCardEffect::Succession(const CardPtr& card) {
    // Returns 0 in every case; its work is the DOMAIN_TO_DISCARD records it raises, at most one
    // per player.
    if (!card || card->Id != CARDID::S02_DUCHESS || !Player) return 0;
    CWorld& w = World();
    static constexpr int kIds[3] = {CARDID::B05_ROYALMAID, CARDID::B06_COUNCILOR, CARDID::B07_DUKE};
    // Players are numbered from 1 up to the count of players.
    const int players = static_cast<int>(w.Players.size());
    for (int number = 1; number <= players; ++number) {
        if (number == Player->PlayerNumber) continue;
        CGamePlayer* p = w.FindPlayerD("CCardEffect::Succession", __LINE__, number);
        if (!p) continue;
        // In a network game, players no longer in the game are skipped.
        if (w.NetworkActive() && !p->InGame) continue;
        if (!p->Princess || p->Domain.empty()) continue;
        int counts[3] = {};
        for (const auto& c : p->Domain)
            for (int k = 0; k < 3; ++k)
                if (c->Id == kIds[k]) ++counts[k];
        if (counts[0] + counts[1] + counts[2] == 0) continue;
        // The counts let the chooser see how many of each of the three kinds this player holds, in
        // the order of kIds.
        int k = RulesUi().DuchessChoice(p->Name.c_str(), counts);
        if (cardfx::TimeoutAnswerer(Player)) {
            const CCard* target = CIntelligence::DuchessTarget(*p, {});
            // The intelligence's pick becomes its index in kIds; no pick, or a card outside the
            // three, gives 3, which skips this player.
            k = target ? static_cast<int>(std::find(kIds, kIds + 3, target->Id) - kIds) : 3;
        }
        if (k < 0) return 0;   // the loop was stopped
        // A choice past the three kinds, or of a kind this player lacks, passes on to the next
        // player; a negative one has already ended the step for all later players.
        if (k > 2 || counts[k] == 0) continue;
        // Only the first card of the chosen kind is named. Example: counts of 0, 2 and 1 with
        // choice 1 discard the first councillor only.
        for (const auto& c : p->Domain) {
            if (c->Id != kIds[k]) continue;
            CBattle::Raise(EVKIND::DOMAIN_TO_DISCARD, number, c->Serial, -1, RelayCodeOf(EVKIND::DOMAIN_TO_DISCARD));
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Choice loops

bool CCardEffect::ChoiceLoopFrame() {
    // Returns false to leave a choice loop, true to go on.
    const EvPack* f = Queues().Front(kMainQueue);
    // An ABORT at the front with a nonzero Value[0] ends the loop and is consumed here, so the
    // next loop does not see it again.
    if (f && f->Kind == EVKIND::ABORT && f->Value[0] != 0) {
        EvPack ev;
        Queues().Take(kMainQueue, EVKIND::ABORT, &ev);
        return false;
    }
    return RulesUi().ChoiceFrame();
}

bool CCardEffect::WaitLoopFrame() {
    if (CBattle* b = Battle()) {
        // Each waited frame adds to the turn time and puts the idle timer back at its full value.
        ++b->TurnTime;
        b->IdleTime = CBattle::kIdleTime;
    }
    return ChoiceLoopFrame();
}

// ---------------------------------------------------------------------------
// Applying half

int CCardEffect::Update(int awaited) {
    // Applies effect records from the front of the main queue and returns how many it applied.
    int applied = 0;
    // The front is judged here at least once a frame, whoever takes it: a
    // record that nobody may take now does not stay in the way.
    const EvPack* f = Queues().Front(kMainQueue);
    // One pass over the fixed order: a record is applied only when its kind is reached while it is
    // at the front. Example: with order A then B and a queue B, A, the B is applied at its turn,
    // but A, now at the front, waits for the next call because A's turn in this pass has gone.
    for (const int kind : EffectApplyOrder()) {
        if (f == nullptr) break;
        if (f->Kind != kind) continue;
        EvPack ev;
        const bool taken = Queues().Take(kMainQueue, kind, &ev);
        // When Take refuses, the front is read again before the pass goes on.
        if (!taken) {
            f = Queues().Front(kMainQueue);
            continue;
        }
        // Set again so the apply function sees the kind it was chosen for.
        ev.Kind = kind;
        {
            // The scope covers only the apply and ends before the count and the next front read.
            PeerInputScope peer(RaisedRecord(ev));
            Apply(kind, ev);
        }
        ++applied;
        f = Queues().Front(kMainQueue);
    }
    // Both checks run after every pass, even one that applied nothing.
    sub_Impact(awaited);
    sub_CheckVerifyDefence();
    return applied;
}

// Returns true once a record of the awaited kind reaches the front.
bool CCardEffect::WaitStep(int awaited) {
    auto answerFirst = [awaited] {
        const EvPack* f = Queues().Front(kMainQueue);
        return f != nullptr && f->Kind == awaited;
    };
    for (;;) {
        if (answerFirst()) return true;
        int applied = 0;
        // Turn records go before effect records in each round; a negative result counts as none.
        if (CBattle* b = Battle()) applied += std::max(b->ApplyTurnRecords(true), 0);
        if (answerFirst()) return true;
        applied += Update(awaited);
        // A round that applies nothing ends the wait, returning false unless the answer arrived,
        // so a stuck queue does not spin forever.
        if (applied == 0) return answerFirst();
    }
}

// First waits for the records this machine raised to come back from the relay, stopping early if a
// wait frame is aborted, then applies what the main queue holds.
void CCardEffect::Flush() {
    // What this machine raised counts once the relay has handed it back.
    if (INetwork* net = World().Network())
        while (net->OwnRecordsInFlight() > 0)
            if (!WaitLoopFrame()) break;
    // The number of calls is fixed by the queue's length at this point, so records added while
    // applying cannot keep the loop going; each call may apply more than one record.
    const std::size_t waiting = Queues().Queue(kMainQueue).size();
    for (std::size_t i = 0; i < waiting; ++i) Update();
}

// ---------------------------------------------------------------------------
// What each card effect's record does, on every machine alike (the event
// table names each kind's function).

namespace apply {

// Value[0] is the player and Value[1] the count, clamped to 0..999, so a negative count draws
// nothing.
int Draw(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    const int n = std::clamp(ev.Value[1], 0, 999);
    for (int i = 0; i < n; ++i) p->Draw();
    ActionLog().Log("%sはカードを%d枚ドローしました...", p->Name.c_str(), n);
    RecordLine(kind, 0, p->PlayerNumber, "カードを%d枚ドローしました。", n);
    return 0;
}

int Coin(const EvPack& ev) {
    CBattle* b = Battle();
    if (!b) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    // A negative amount pays coins instead of gaining them.
    const int amount = Sane(ev.Value[1]);
    b->AddCoin(amount);
    // Zero takes the paying branch and records a payment of 0.
    if (amount >= 1) {
        ActionLog().Log("%sは%dのコインを得ました...", p->Name.c_str(), amount);
        RecordLine(kind, 0, p->PlayerNumber, "%dコインを得ました。", amount);
    } else {
        RecordLine(kind, 0, p->PlayerNumber, "%dコインを支払いました。", -amount);
    }
    return 0;
}

int Link(const EvPack& ev) {
    CBattle* b = Battle();
    if (!b) return -1;
    // Links change silently: no log or record line is written.
    b->Links += Sane(ev.Value[1]);
    return 0;
}

int Tax(const EvPack& ev) {
    CBattle* b = Battle();
    if (!b) return -1;
    const int kind = ev.Kind;
    const int slot = ev.Value[1];
    // SLOT::NONE names no pile; the record succeeds without change.
    if (slot == SLOT::NONE) return 0;
    if (slot < 0 || slot >= SLOT::COUNT) {   // num==99||num<13+PRINCESS_MAXSIZE
        ++b->DroppedEvents;
        return -1;
    }
    SupplyPile& pile = b->Supply[slot];
    // The mark is set even on an empty pile; only the log needs a top card, and the record line
    // takes Value[0] as the player number.
    pile.Taxed = 1;
    if (const CCard* top = pile.Top()) {
        ActionLog().Log("%sが課税されました...", top->Name());
        RecordLine(kind, top->Id, ev.Value[0], "%sが課税されました。", top->Name());
    }
    return 0;
}

int GainFromSlot(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    ::GainFromSlot(ev, kind);
    return 0;
}

// Moves the discard card of serial Value[1] from player Value[0] to the hand for DISCARD_TO_HAND,
// and to the bottom of the deck for any other kind.
int DiscardToHandOrDeck(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    const int i = FindIn(p, ev.Value[1], PILE::DISCARD, __LINE__);
    if (i < 0) return -1;
    CardPtr card = TakeAt(p->Discard, i);
    if (kind == EVKIND::DISCARD_TO_HAND) {
        ActionLog().Log("%sは「%s」を獲得しました...", p->Name.c_str(), card->Name());
        RecordLine(kind, card->Id, p->PlayerNumber, "%sを捨て札から手札に加えました。", card->Name());
        p->Hand.push_back(std::move(card));
    } else {
        ActionLog().Log("%sは「%s」を山札の下に戻しました...", p->Name.c_str(), card->Name());
        RecordLine(kind, card->Id, p->PlayerNumber, "%sを捨て札から山札の下に戻しました。", card->Name());
        card->Status |= CARDSTATUS::KNOWN;
        // Deck.begin() is the bottom, since draws and top placements use the back; only this
        // branch marks the card known.
        p->Deck.insert(p->Deck.begin(), std::move(card));
    }
    PlayCardSound();
    return 0;
}

int GainCurse(const EvPack& ev) {
    CBattle* b = Battle();
    if (!b) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    PlayCardSound();
    // An empty curse pile is no error: the sound still plays and the player is spared.
    if (b->CursePile.Cards.empty()) {
        ActionLog().Log("%sは「呪い」を免れました...", p->Name.c_str());
        return 0;
    }
    CardPtr card = std::move(b->CursePile.Cards.back());
    b->CursePile.Cards.pop_back();
    // The id is kept for the record line before the card is moved away.
    const int id = card->Id;
    // Value[1] equal to 1 puts the curse on the deck's bottom, marked known; any other value gains
    // it to the discard pile.
    if (ev.Value[1] == 1) {
        card->Status |= CARDSTATUS::KNOWN;
        p->Deck.insert(p->Deck.begin(), std::move(card));
    } else {
        p->GainCard(card, PILE::DISCARD, true);
    }
    ActionLog().Log("%sは「呪い」を獲得しました...", p->Name.c_str());
    RecordLine(kind, id, p->PlayerNumber, "%sは「呪い」を獲得しました...", p->Name.c_str());
    return 0;
}

int GainMarketTop(const EvPack& ev) {
    CBattle* b = Battle();
    if (!b) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    // An empty market deck fails the record with -1.
    if (!p || b->MarketDeck.empty()) return -1;
    CardPtr card = std::move(b->MarketDeck.back());
    b->MarketDeck.pop_back();
    // Image and text are built from the card before it is handed to GainCard.
    const int image = card->Image();
    char text[128];
    std::snprintf(text, sizeof text, "%sを獲得しました。", card->Name());
    p->GainCard(card, PILE::DISCARD, true);
    PostNotice(p->PlayerNumber, text, &image, 1);
    return 0;
}

int Counter(const EvPack& ev) {
    if (!Battle()) return -1;
    ApplyCounter(ev);
    return 0;
}

int CardState(const EvPack& ev) {
    if (!Battle()) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p || p->Used.empty()) return -1;
    // The last used card is the target when no serial matches; a later match overrides earlier
    // ones.
    CCard* target = p->Used.back().get();
    for (auto& c : p->Used)
        if (c->Serial == ev.Value[1]) target = c.get();
    // Value[2] bits are ORed in, so this record can set state bits but never clear them.
    target->State |= ev.Value[2];
    return 0;
}

int DrawKnown(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    int n = 0;
    // Draws while the top card is known; an empty deck or an unknown top stops it. Example: three
    // known cards over an unknown one draw 3.
    while (!p->Deck.empty() && (p->Deck.back()->Status & CARDSTATUS::KNOWN)) {
        p->Draw();
        ++n;
    }
    RecordLine(kind, 0, p->PlayerNumber, "カードを%d枚ドローしました。", n);
    return 0;
}

// Moves a card of owner Value[1], found by serial Value[2] in pile Value[3], to the discard pile
// of buyer Value[0].
int BuyFromPlayer(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* buyer = PlayerOf(ev.Value[0], __LINE__);
    CGamePlayer* owner = PlayerOf(ev.Value[1], __LINE__);
    const int pileCode = ev.Value[3];
    if (!buyer || !owner || pileCode < 0 || pileCode > PILE::KEPT) return -1;
    const int i = FindIn(owner, ev.Value[2], pileCode, __LINE__);
    if (i < 0) return -1;
    Pile& pile = owner->PileOf(pileCode);
    CardPtr card = TakeAt(pile, i);
    // A card taken from Exiled or the kept pile loses its keep links and kept mark, so no
    // Dependency card points at it afterwards.
    if (pileCode == PILE::EXILED || pileCode == PILE::KEPT) {
        for (auto& d : owner->Dependency)
            if (d->Keep == card.get()) d->Keep = nullptr;
        card->Status &= ~CARDSTATUS::KEPT;
    }
    const int image = card->Image();
    // The owner's result, when there is one, notes the card as looted.
    if (PlayerResultRecord* r = owner->Result()) r->looted.push_back(card->Id);
    char text[128];
    std::snprintf(text, sizeof text, "%sのカードを購入しました。", owner->Name.c_str());
    RecordLine(kind, card->Id, buyer->PlayerNumber, "%sのカードを購入しました。", owner->Name.c_str());
    buyer->Discard.push_back(std::move(card));
    // Only the owner's points are recounted.
    owner->CountPoints();
    PostNotice(buyer->PlayerNumber, text, &image, 1);
    return 0;
}

int HandToDiscard(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    const int i = FindIn(p, ev.Value[1], PILE::HAND, __LINE__);
    if (i < 0) return -1;
    CardPtr card = TakeAt(p->Hand, i);
    ActionLog().Log("%sは「%s」を捨てました...", p->Name.c_str(), card->Name());
    RecordLine(kind, card->Id, p->PlayerNumber, "%sはカードを捨てました。", p->Name.c_str());
    p->Discard.push_back(std::move(card));
    PlayCardSound();
    return 0;
}

int HandFlagsToDiscard(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    // Byte 4 of the area is the player, and each byte from 5 on flags one hand position.
    const ByteArea area(ev);
    CGamePlayer* p = PlayerOf(area.b[4], __LINE__);
    if (!p) return -1;
    int n = 0;
    // At most 251 flags fit in the area, so hand positions past that are never discarded here.
    const int size = std::min<int>(static_cast<int>(p->Hand.size()), 256 - 5);
    // Walks from the end so erasing a card does not shift the positions still to be checked.
    for (int i = size - 1; i >= 0; --i) {
        if (!area.b[5 + i]) continue;
        CardPtr card = TakeAt(p->Hand, i);
        RecordLine(kind, card->Id, p->PlayerNumber, "カードを捨てました。");
        p->Discard.push_back(std::move(card));
        ++n;
    }
    // Discard order follows the hand order.
    std::reverse(p->Discard.end() - n, p->Discard.end());
    ActionLog().Log("%sは%d枚のカードを捨てました...", p->Name.c_str(), n);
    return 0;
}

int RemoveCard(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    // Example: a pile code of 0 or -1 both search the hand.
    const int pileCode = HandIfNotPositive(ev.Value[2]);
    const int i = FindIn(p, ev.Value[1], pileCode, __LINE__);
    if (i < 0) return -1;
    CardPtr card = TakeAt(p->PileOf(pileCode), i);
    // Removing a kept or exiled card clears every keep link to it.
    if (pileCode == PILE::EXILED || pileCode == PILE::KEPT)
        for (auto& d : p->Dependency)
            if (d->Keep == card.get()) d->Keep = nullptr;
    // Both kinds end in the Exiled pile; only the non-purge removal marks the card REMOVED.
    if (kind == EVKIND::PURGE) {
        ActionLog().Log("%sは「%s」を追放しました...", p->Name.c_str(), card->Name());
        RecordLine(kind, card->Id, p->PlayerNumber, "カードを追放しました。");
    } else {
        card->Status |= CARDSTATUS::REMOVED;
        ActionLog().Log("%sは「%s」をゲーム外に取り除きました...", p->Name.c_str(), card->Name());
        RecordLine(kind, card->Id, p->PlayerNumber, "%sはカードをゲーム外に取り除きました。", p->Name.c_str());
    }
    p->Exiled.push_back(std::move(card));
    p->CountPoints();
    return 0;
}

int MarketTopToExile(const EvPack& ev) {
    CBattle* b = Battle();
    if (!b) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p || b->MarketDeck.empty()) return -1;
    CardPtr card = std::move(b->MarketDeck.back());
    b->MarketDeck.pop_back();
    ActionLog().Log("%sは「%s」を追放しました...", p->Name.c_str(), card->Name());
    RecordLine(kind, card->Id, p->PlayerNumber, "%sを追放しました。", card->Name());
    p->Exiled.push_back(std::move(card));
    return 0;
}

int CardToDeckTop(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    // Value[2] selects the pile; for the kept pile the search runs in Exiled for the serial that
    // carries the kept mark.
    const int pileCode = ev.Value[2];
    CardPtr card;
    if (pileCode == PILE::KEPT) {
        for (std::size_t i = 0; i < p->Exiled.size() && !card; ++i)
            if (p->Exiled[i]->Serial == ev.Value[1] && (p->Exiled[i]->Status & CARDSTATUS::KEPT))
                card = TakeAt(p->Exiled, static_cast<int>(i));
        if (!card) {
            // A kept card that cannot be found is reported and the record fails.
            ReportFatal("CCardEffect::Update", __LINE__, "モプシーがキープを持ち去りました");
            return -1;
        }
        for (auto& d : p->Dependency)
            if (d->Keep == card.get()) d->Keep = nullptr;
        card->Status &= ~CARDSTATUS::KEPT;
    } else {
        const int code = HandIfNotPositive(pileCode);
        const int i = FindIn(p, ev.Value[1], code, __LINE__);
        if (i < 0) return -1;
        card = TakeAt(p->PileOf(code), i);
    }
    card->Status |= CARDSTATUS::KNOWN;
    ActionLog().Log("%sは「%s」を山札の一番上に移動しました", p->Name.c_str(), card->Name());
    RecordLine(kind, card->Id, p->PlayerNumber, "%sはカードを山札の上に置きました。", p->Name.c_str());
    // The back of Deck is the top, so this card is the next drawn.
    p->Deck.push_back(std::move(card));
    p->CountPoints();
    return 0;
}

int CardsToDeckTop(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    const ByteArea area(ev);
    CGamePlayer* p = PlayerOf(area.b[4], __LINE__);
    if (!p) return -1;
    // Byte 5 is the source pile and byte 6 the known flag.
    const int source = area.b[5];
    const bool known = area.b[6] != 0;
    if (source > PILE::KEPT) return -1;
    // Serials follow from byte 7 up to the first zero byte or the area's end, one byte each.
    int last = 7;
    while (last < 256 && area.b[last] != 0) ++last;
    int n = 0;
    // Taken back to front so the first listed ends on top. Example: serials 11, 12, 13 are pushed
    // as 13, 12, 11, leaving 11 on top; serials not found are skipped.
    for (int i = last - 1; i >= 7; --i) {
        const int pos = FindIn(p, area.b[i], source, __LINE__);
        if (pos < 0) continue;
        CardPtr card = TakeAt(p->PileOf(source), pos);
        if (known) card->Status |= CARDSTATUS::KNOWN;
        RecordLine(kind, card->Id, p->PlayerNumber, "%sはカードを山札の上に置きました。", p->Name.c_str());
        p->Deck.push_back(std::move(card));
        ++n;
    }
    ActionLog().Log("%d枚のカードを山札に移動しました...", n);
    return 0;
}

// Value[2] is the owner, Value[1] the index of a Dependency card holding a keep, and Value[0] the
// player named in the record line.
int KeptToDiscard(const EvPack& ev) {
    CBattle* b = Battle();
    if (!b) return -1;
    const int kind = ev.Kind;
    CGamePlayer* owner = PlayerOf(ev.Value[2], __LINE__);
    if (!owner) return -1;
    const int pos = ev.Value[1];
    // A bad index, or a Dependency card without a keep, is counted as dropped.
    if (pos < 0 || pos >= static_cast<int>(owner->Dependency.size()) || !owner->Dependency[pos]->Keep) {
        ++b->DroppedEvents;
        return -1;
    }
    CCard* kept = owner->Dependency[pos]->Keep;
    // The link is cleared first; the kept card is then found in Exiled by identity, not by serial.
    owner->Dependency[pos]->Keep = nullptr;
    for (std::size_t i = 0; i < owner->Exiled.size(); ++i) {
        if (owner->Exiled[i].get() != kept) continue;
        CardPtr card = TakeAt(owner->Exiled, static_cast<int>(i));
        card->Status &= ~CARDSTATUS::KEPT;
        const int image = card->Image();
        RecordLine(kind, card->Id, ev.Value[0], "%sのキープカードが捨て札になりました。", owner->Name.c_str());
        owner->Discard.push_back(std::move(card));
        PostNotice(owner->PlayerNumber, "キープカードが捨て札になりました。", &image, 1);
        break;
    }
    return 0;
}

int DomainToDiscard(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    const int i = FindIn(p, ev.Value[1], PILE::DOMAIN, __LINE__);
    if (i < 0) return -1;
    CardPtr card = TakeAt(p->Domain, i);
    ActionLog().Log("%sの%sが捨て札になりました...", p->Name.c_str(), card->Name());
    RecordLine(kind, card->Id, p->PlayerNumber, "%s直轄地の%sが捨て札になりました。", p->Name.c_str(), card->Name());
    p->Discard.push_back(std::move(card));
    p->CountPoints();
    return 0;
}

int DeckAtToDiscard(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    // Value[1] is a deck position from 1 up, handed to DiscardDeckTop; Value[2] equal to 1 sends
    // no notice.
    if (!p || ev.Value[1] < 1) return -1;
    const int id = p->DiscardDeckTop(ev.Value[1]);
    if (ev.Value[2] != 1) {
        // An image shows only when a card went, read from the back of the discard pile; with none
        // the count sent is 0.
        const int image = (id != 0 && !p->Discard.empty()) ? p->Discard.back()->Image() : 0;
        PostNotice(p->PlayerNumber, "山札が捨て札になりました。", &image, image ? 1 : 0);
    }
    // No record line is written when DiscardDeckTop answered 0.
    if (id != 0) RecordLine(kind, id, p->PlayerNumber, "%sの山札のカードが捨て札になりました。", p->Name.c_str());
    return 0;
}

int DeckTopsToDiscard(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    const int n = std::clamp(ev.Value[1], 0, 999);
    for (int i = 0; i < n; ++i) {
        const int id = p->DiscardDeckTop(1);
        // The first 0 from DiscardDeckTop ends the loop, so a short deck stops early with one
        // record line per card that went.
        if (id == 0) break;
        RecordLine(kind, id, p->PlayerNumber, "%sの山札のカードが捨て札になりました。", p->Name.c_str());
    }
    return 0;
}

int AbilityFlags(const EvPack& ev) {
    if (!Battle()) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    // Bits are only added; this record clears none.
    p->Ability |= ev.Value[1];
    return 0;
}

int Bonus(const EvPack& ev) {
    if (!Battle()) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    // Only Bonus slots 0 to 2 exist; any other index is reported and the record fails.
    if (ev.Value[1] < 0 || ev.Value[1] > 2) {
        ReportFatal("CCardEffect::Update", __LINE__, "モプシーが体調を崩しました。");
        return -1;
    }
    p->Bonus[ev.Value[1]] += Sane(ev.Value[2]);
    return 0;
}

int RevealDeckTop(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    const int n = ev.Value[1];
    // A count of 0 or less reveals nothing but still writes the record line.
    if (n > 0) {
        p->RevealDeckTop(std::min(n, 999));
        if (!p->Deck.empty()) ShowAtPanel(p->PlayerNumber, *p->Deck.back());
    }
    // Card id 0 goes in the line when the deck is empty.
    RecordLine(kind, p->Deck.empty() ? 0 : p->Deck.back()->Id, p->PlayerNumber,
                           "%sの山札の一番上がめくられました。", p->Name.c_str());
    return 0;
}

int RevealAllDeckTops(const EvPack& ev) {
    if (!Battle()) return -1;
    CWorld& w = World();
    // Only the top card of each deck becomes known.
    for (auto& p : w.Players)
        if (!p->Deck.empty()) p->Deck.back()->Status |= CARDSTATUS::KNOWN;
    return 0;
}

int HideDeckTop(const EvPack& ev) {
    if (!Battle()) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    // The count is clamped between 0 and the deck's size.
    const int n = std::min<int>(std::max(ev.Value[1], 0), static_cast<int>(p->Deck.size()));
    // Counts from the top down: i equal to 0 is the back of Deck.
    for (int i = 0; i < n; ++i) p->Deck[p->Deck.size() - 1 - i]->Status &= ~CARDSTATUS::KNOWN;
    return 0;
}

int RevealHand(const EvPack& ev) {
    if (!Battle()) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    for (auto& c : p->Hand) c->Status |= CARDSTATUS::KNOWN;
    CCardEffect::ShowOpenHand(*p);
    return 0;
}

int RevealHandCard(const EvPack& ev) {
    if (!Battle()) return -1;
    CWorld& w = World();
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    int image = 0;
    // Value[2] is the serial shown, while Value[1] is the card data id whose name fills the text.
    for (auto& c : p->Hand)
        if (c->Serial == ev.Value[2]) {
            c->Status |= CARDSTATUS::KNOWN;
            image = c->Image();
        }
    const CCardData* data = FindCardData(w.CardData, ev.Value[1]);
    char text[128];
    std::snprintf(text, sizeof text, "%sを公開しました", data ? data->Name.c_str() : "");
    // With no matching serial the strip shows the text without an image.
    PostActionWindow(p->PlayerNumber, text, &image, image ? 1 : 0);
    return 0;
}

int Notice(const EvPack& ev) {
    if (!Battle()) return -1;
    int images[31];
    int n = 0;
    // Images are read from Value[1] until the first value of 0 or less, at most 31. Example: 5, 7,
    // 0 gives two images.
    while (n < 31 && ev.Value[1 + n] > 0) {
        images[n] = ev.Value[1 + n];
        ++n;
    }
    PostActionWindow(ev.Value[0], sjis::FromField(ev.Text, sizeof ev.Text), images, n);
    return 0;
}

int ArcherReveal(const EvPack& ev) {
    if (!Battle()) return -1;
    IRulesUi& ui = RulesUi();
    ui.ShowArcherReveal(ev);
    return 0;
}

int ShowCard(const EvPack& ev) {
    if (!Battle()) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    // For this kind Value[26] carries the pile code.
    const int pileCode = ev.Value[26];
    if (!p || pileCode < 0 || pileCode > PILE::KEPT) return -1;
    const int i = FindIn(p, ev.Value[1], pileCode, __LINE__);
    if (i < 0) return -1;
    CCard& card = *p->PileOf(pileCode)[i];
    card.Status |= CARDSTATUS::KNOWN;
    ShowAtPanel(p->PlayerNumber, card);
    return 0;
}

int DefenceAnswer(const EvPack& ev) {
    if (!Battle()) return -1;
    // Here the player is in Value[25] and the pile in Value[26].
    CGamePlayer* p = PlayerOf(ev.Value[25], __LINE__);
    const int pileCode = ev.Value[26];
    if (!p || pileCode < 0 || pileCode > PILE::KEPT) return -1;
    const ByteArea area(ev);
    // Serials are single bytes from byte 3 of the area up to the first zero or byte 223; missing
    // ones are skipped, and each found card is marked known and shown.
    for (int i = 3; i <= 223 && area.b[i] != 0; ++i) {
        const int pos = FindIn(p, area.b[i], pileCode, __LINE__);
        if (pos < 0) continue;
        CCard& card = *p->PileOf(pileCode)[pos];
        card.Status |= CARDSTATUS::KNOWN;
        ShowAtPanel(p->PlayerNumber, card);
    }
    return 0;
}

int ShuffleDiscardIn(const EvPack& ev) {
    if (!Battle()) return -1;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    p->Reshuffle();
    return 0;
}

int Nellandvane(const EvPack& ev) {
    if (!Battle()) return -1;
    IRulesUi& ui = RulesUi();
    const int kind = ev.Kind;
    CGamePlayer* p = PlayerOf(ev.Value[0], __LINE__);
    if (!p) return -1;
    const int left = p->Princess ? p->Princess->Counter : 0;
    // The ability needs a princess with at least one counter left; otherwise the record is
    // reported and fails.
    if (!p->Princess || left < 1) {
        ReportFatal("CCardEffect::Update", __LINE__, "モプシーがカウンターをなくしました。NELLVANE(%d)", left);
        return -1;
    }
    --p->Princess->Counter;
    // Spending one use sets both the used mark and the extra-turn bit.
    p->Ability |= ABILITY::PRINCESS_USED | ABILITY::EXTRA_TURN;
    p->CountPoints();
    PostCutIn(CUTIN::TWINS, p->PlayerNumber);
    RecordLine(kind, p->PrincessId(), p->PlayerNumber, "%sがネル＆ヴェインの能力を使いました。残り回数：%d",
                           p->Name.c_str(), p->Princess->Counter);
    char text[256];
    std::snprintf(text, sizeof text, "%s が\nネル＆ヴェインの能力を使いました。\n残り使用可能回数：%d", p->Name.c_str(),
                  p->Princess->Counter);
    // Closed by the decide key or after a notice's time: a table nobody sits
    // at (a computer player on the local seat) does not wait for a key.
    ui.ShowNotice(text, CBattle::kNoticeFrames);
    return 0;
}

int MsgStrip(const EvPack& ev) {
    if (!Battle()) return -1;
    ActionLog().LogText(sjis::FromField(ev.Text, sizeof ev.Text));
    return 0;
}

int BlockingMessage(const EvPack& ev) {
    if (!Battle()) return -1;
    IRulesUi& ui = RulesUi();
    ui.ShowMessage(sjis::FromField(ev.Text, sizeof ev.Text).c_str());
    return 0;
}

int CardAnimation(const EvPack& ev) {
    if (!Battle()) return -1;
    IRulesUi& ui = RulesUi();
    ui.CardMovement(ev);
    return 0;
}

int StripHoldEnd(const EvPack& ev) {
    if (!Battle()) return -1;
    IRulesUi& ui = RulesUi();
    ui.EndStripHold();
    return 0;
}

int LogLine(const EvPack& ev) {
    if (!Battle()) return -1;
    const int kind = ev.Kind;
    // Ids outside 1 to 999 go into the line as 0.
    const int cardId = (ev.Value[1] >= 1 && ev.Value[1] <= 999) ? ev.Value[1] : 0;
    RecordLine(kind, cardId, ev.Value[0], "%s", sjis::FromField(ev.Text, sizeof ev.Text).c_str());
    return 0;
}

}  // namespace apply

// Lists at most the first 31 hand cards, the strip's image limit.
void CCardEffect::ShowOpenHand(const CGamePlayer& p) {
    int images[31];
    int n = 0;
    for (const auto& c : p.Hand)
        if (n < 31) images[n++] = c->Image();
    PostActionWindow(p.PlayerNumber, "手札を公開しました", images, n);
}

int CCardEffect::Apply(int kind, const EvPack& ev) {
    // Kinds without a table row or without an apply function return -1.
    const EventKindInfo* row = FindEventKind(kind);
    if (row == nullptr || row->apply == nullptr) return -1;
    // Copied so the kind can be set without touching the caller's record.
    EvPack e = ev;
    e.Kind = kind;
    return row->apply(e);
}
