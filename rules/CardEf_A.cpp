// Attacks and defence: the attacker's side (the defence query, the per-card
// resolution, the waits for the victims' answers), the victims' and the
// defenders' sides (forced choices, the curse reveal, the defence choice),
// the defence cards used as actions and the curser's purge alternative.
#include <algorithm>
#include <cstdio>
#include <string>

#include "ai/CpuReferee.h"
#include "ai/Intelligence.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/CardEf_Util.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/Network.h"
#include "rules/RulesUi.h"
#include "rules/World.h"
#include "util/Sjis.h"

using namespace cardfx;

namespace {

// Frames a victim gets to answer a forced choice, a curse reveal or a defence choice; stored into
// the battle's VictimTime.
constexpr int kVictimFrames = 1800;

// 1 when no seat is still waited for, -1 when the wait was stopped, else 0
// after one more frame of the wait.
int AnswersOrFrame(const int waiting[5]) {
    // Sums all five entries, including index 0. Any non-zero entry (1 for a human seat, 2 for a
    // computer seat) keeps the wait going. WaitLoopFrame returning false stops it.
    int sum = 0;
    for (int s = 0; s < 5; ++s) sum += waiting[s];
    if (sum == 0) return 1;
    return CCardEffect::WaitLoopFrame() ? 0 : -1;
}

bool FrontIs(int kind) {
    // Looks only at the main queue's front; a record behind it does not count.
    const EvPack* f = Queues().Front(kMainQueue);
    return f && f->Kind == kind;
}

INetwork* ActiveNetwork() {
    // Null when no network is set or it is not active; callers then run everything locally.
    INetwork* net = World().Network();
    return (net && net->Active()) ? net : nullptr;
}

// Sends a request to the host without posting it here.
void SendRequest(int code, int v0, int v1, int v2) {
    // Only v0..v2 are filled. Without an active network nothing is sent and nothing is posted
    // here.
    INetwork* net = ActiveNetwork();
    if (!net) return;
    EvPack rec;
    rec.Value[0] = v0;
    rec.Value[1] = v1;
    rec.Value[2] = v2;
    net->SendToHost(code, rec);
}

// A value that stops the guardsman: the player left, or three walls or more.
bool GuardsmanBlocked(int v) {
    // A departed player is never hit. Otherwise the guardsman is stopped when any of the third to
    // fifth wall bits is set while neither the first nor the second is.
    if (v & DEFENCE::LEFT) return true;
    return !(v & (DEFENCE::WALL1 | DEFENCE::WALL2)) && (v & (DEFENCE::WALL3 | DEFENCE::WALL4 | DEFENCE::WALL5));
}

// True when any deck card is both marked KNOWN and of the curse type; the curser skips such a
// victim.
bool KnownCurseIn(const Pile& deck) {
    for (const auto& c : deck)
        if ((c->Status & CARDSTATUS::KNOWN) && c->Is(CARDTYPE::CURSE)) return true;
    return false;
}

// The answers of a human seat that this machine lets a computer player play
// (--autoplay): the same choices the host makes for computer seats.
void AutoplayDefencePick(const DefenceSelectRequest& req, std::vector<int>& serials) {
    // Hand cards count only where Eligible marks them, and positions past the end of Eligible
    // count as eligible. Kept cards are added only for castle walls and qunoichi. With `all` false
    // the first match is taken.
    serials.clear();
    auto pick = [&](int id, bool all) {
        bool any = false;
        for (std::size_t i = 0; i < req.Hand->size(); ++i) {
            const CCard& c = *(*req.Hand)[i];
            if (c.Id != id || (i < req.Eligible.size() && !req.Eligible[i])) continue;
            serials.push_back(c.Serial);
            any = true;
            if (!all) return true;
        }
        for (const CCard* k : req.Kept) {
            if (k->Id != id || (id != CARDID::D01_CASTLEWALL && id != CARDID::D04_QUNOICHI)) continue;
            serials.push_back(k->Serial);
            any = true;
            if (!all) return true;
        }
        return any;
    };
    // Scout, soldier, guardsman and archer are answered with every eligible castle wall. Beast and
    // samurai get one talisman, or else one qunoichi. Charmer and curser get one talisman, and
    // other attacks get no defence.
    switch (req.AttackCardId) {
        case CARDID::A01_SCOUT:
        case CARDID::A04_SOLDIER:
        case CARDID::A06_GUARDSMAN:
        case CARDID::A08_ARCHER: pick(CARDID::D01_CASTLEWALL, true); break;
        case CARDID::A03_BEAST:
        case CARDID::A10_SAMURAI:
            if (!pick(CARDID::D03_TALISMAN, false)) pick(CARDID::D04_QUNOICHI, false);
            break;
        case CARDID::A05_CHARMER:
        case CARDID::A07_CURSER: pick(CARDID::D03_TALISMAN, false); break;
        default: break;
    }
}

// The local human, or null (a spectator, a computer seat).
CGamePlayer* LocalHuman() {
    // Null when there is no battle or no local player, when the local player number is 9, or when
    // the local player is a computer.
    CBattle* b = Battle();
    if (!b || !b->LocalPlayer || b->LocalPlayerNumber == 9 || b->LocalPlayer->IsCPU) return nullptr;
    return b->LocalPlayer;
}

void PassNotice(const CGamePlayer& victim) {
    char text[96];
    std::snprintf(text, sizeof text, "%sは攻撃をやり過ごしました", victim.Name.c_str());
    RulesUi().ShowMessage(text);
}

// The opponents of `user` in seat order, without the players who have left.
std::vector<CGamePlayer*> Opponents(const CGamePlayer* user, bool includeUser = false) {
    // Walks seats 1..PlayerCount. Empty seats, the user (unless includeUser) and departed players
    // are left out.
    std::vector<CGamePlayer*> out;
    const int n = PlayerCount();
    for (int order = 1; order <= n; ++order) {
        CGamePlayer* p = SeatPlayer(order);
        if (!p || (p == user && !includeUser) || CCardEffect::HasLeft(*p)) continue;
        out.push_back(p);
    }
    return out;
}

int AnswerOf(const int answers[5], const CGamePlayer& p) {
    // Answers are indexed by player number; numbers outside 1..4 read as 0, meaning no defence.
    return (p.PlayerNumber >= 1 && p.PlayerNumber <= 4) ? answers[p.PlayerNumber] : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps

bool CCardEffect::HasLeft(const CGamePlayer& p) {
    // A player who is not in the game counts as departed only in drop-out mode.
    const CBattle* b = Battle();
    return !p.InGame && b && b->DropOutMode;
}

void CCardEffect::OpponentOrder(int playerNumber, int out[3]) {
    // Gives the player numbers after playerNumber in wrap-around order: player 2 gives 3, 4, 1,
    // and player 4 gives 1, 2, 3.
    for (int i = 0; i < 3; ++i) out[i] = (playerNumber + i) % 4 + 1;
}

int CCardEffect::DefenceQuery(int mode, int cardId, int answers[5], bool silent) {
    // Every answer starts at 0, so a failed wait leaves no defence from an earlier attack.
    for (int i = 0; i < 5; ++i) answers[i] = 0;
    CBattle* b = Battle();
    if (!b || !Player) return -1;
    IRulesUi& ui = RulesUi();
    const int user = Player->PlayerNumber;
    // What the attack raised so far is applied before the wait.
    Flush();
    // With a network the host is asked and its DEFENCE_RESULT is awaited. Locally a result is
    // posted at once, with LEFT for departed players and 0 for everyone else.
    if (ActiveNetwork()) {
        SendRequest(RelayCodeOf(EVKIND::DEFENCE_QUERY), user, mode, cardId);
    } else {
        // Without a host nobody is asked: everyone answers at once.
        EvPack r;
        r.Kind = EVKIND::DEFENCE_RESULT;
        r.Value[0] = 1;
        for (const auto& p : World().Players)
            if (p->PlayerNumber >= 1 && p->PlayerNumber <= 4 && p->PlayerNumber != user)
                r.Value[p->PlayerNumber] = HasLeft(*p) ? DEFENCE::LEFT : 0;
        Queues().PostRecord(kMainQueue, r);
    }
    if (!silent) ui.ShowWaitDialog("対戦相手が防衛カードを選んでいます...");
    bool ok = false;
    // Waits frame by frame for a DEFENCE_RESULT. If the frame loop stops first, the answers stay 0
    // and a disconnection message is shown.
    for (;;) {
        if (WaitStep(EVKIND::DEFENCE_RESULT)) {
            EvPack r;
            Queues().Take(kMainQueue, EVKIND::DEFENCE_RESULT, &r);
            // The user's own entry and negative entries become 0; the other entries keep only
            // their low nine bits (mask 0x1FF).
            for (int s = 1; s <= 4; ++s) answers[s] = (s == user || r.Value[s] < 0) ? 0 : (r.Value[s] & 0x1FF);
            ok = true;
            break;
        }
        if (!WaitLoopFrame()) break;
    }
    if (!silent) ui.CloseWaitDialog();
    if (!ok) ui.ShowMessage("イベントの伝達に失敗しました。\n通信が切断されています。");
    return ok ? 0 : -1;
}

void CCardEffect::RequestForcedChoice(CGamePlayer& victim, int mode, int waiting[5]) {
    // Only player numbers 1..4 are asked, and only over an active network; otherwise waiting stays
    // 0 and nobody waits for that victim.
    if (victim.PlayerNumber < 1 || victim.PlayerNumber > 4 || !ActiveNetwork()) return;
    SendRequest(RelayCodeOf(EVKIND::FORCED_CHOICE_REQUEST), victim.PlayerNumber, mode, 0);
    // 2 marks a computer seat and 1 a human seat; the wait loop re-asks seats still at 1 whose
    // player is now a computer.
    waiting[victim.PlayerNumber] = victim.IsCPU ? 2 : 1;
}

int CCardEffect::sub_WaitOpponentsDiscard(int waiting[5], int mode, const char* text) {
    IRulesUi& ui = RulesUi();
    CBattle* b = Battle();
    if (text) ui.ShowWaitDialog(text);
    int result = 0;
    for (;;) {
        // Drains every FORCED_CHOICE_DONE at the front within one frame. Each one clears its seat,
        // and a seat outside 1..4 counts as dropped.
        while (WaitStep(EVKIND::FORCED_CHOICE_DONE)) {
            EvPack ev;
            Queues().Take(kMainQueue, EVKIND::FORCED_CHOICE_DONE, &ev);
            const int res = ev.Value[0];
            if (res > 0 && res < 5) waiting[res] = 0;   // res>0&&res<5
            else if (b) ++b->DroppedEvents;
        }
        // A seat still at 1 whose player is now a computer is asked again. That sets it to 2, so
        // it is re-asked only once.
        for (int s = 1; s <= 4; ++s) {
            if (waiting[s] != 1) continue;
            CGamePlayer* p = World().FindPlayerD("CCardEffect::sub_WaitOpponentsDiscard", __LINE__, s, true);
            if (p && p->IsCPU) RequestForcedChoice(*p, mode, waiting);   // the host's computer player answers
        }
        // Ends with 0 when every seat has answered, or -1 when the frame loop stopped; the dialog
        // is closed either way.
        const int next = AnswersOrFrame(waiting);
        if (next != 0) {
            result = next < 0 ? -1 : 0;
            break;
        }
    }
    if (text) ui.CloseWaitDialog();
    return result;
}

// ---------------------------------------------------------------------------
// The attacker's side

int CCardEffect::Attack(const CardPtr& card, bool fromEffect) {
    // Returns 0 without acting when the card, the player or the battle is missing. Returns -1 when
    // the game scene has been left, before or during the attack.
    CBattle* b = Battle();
    if (!card || !Player || !b) return 0;
    if (!RulesUi().InGameScene()) return -1;
    const int user = Player->PlayerNumber;
    // A pending coin bonus in Bonus[1] is raised before the attack itself.
    if (Player->Bonus[1] != 0) Raise(EVKIND::COIN, user, Player->Bonus[1]);
    int answers[5] = {};
    // Each attack first runs the defence query with its own mode (0, 1, 2 or 4) and acts only when
    // the query succeeded; the curser runs its query inside Curser.
    switch (card->Id) {
        case CARDID::A01_SCOUT:
            if (DefenceQuery(0, card->Id, answers) == 0) Scout(answers);
            break;
        case CARDID::A02_BUYOUT:
            if (DefenceQuery(0, card->Id, answers) == 0) Raise(EVKIND::ABILITY_FLAGS, user, ABILITY::BUYOUT);
            break;
        case CARDID::A03_BEAST:
            if (DefenceQuery(4, card->Id, answers) == 0)
                ForcedDiscardAttack(FORCED::COST5, answers, false, "対戦相手が捨て札にするカードを選んでいます...");
            break;
        case CARDID::A04_SOLDIER:
            if (DefenceQuery(4, card->Id, answers) == 0)
                ForcedDiscardAttack(FORCED::TERRITORY, answers, true, "対戦相手が捨て札にするカードを選んでいます...");
            break;
        case CARDID::A05_CHARMER:
            if (DefenceQuery(0, card->Id, answers) == 0) {
                int charmed[CARDID::MAX] = {};
                if (e_RevealCharmed(Player, answers, charmed) == 0) CharmGain(charmed);
            }
            break;
        case CARDID::A06_GUARDSMAN:
            if (DefenceQuery(1, card->Id, answers) == 0) Guardsman(answers);
            break;
        case CARDID::A07_CURSER: Curser(card, fromEffect); break;
        case CARDID::A08_ARCHER:
            if (DefenceQuery(0, card->Id, answers) == 0) ArcherStep(Player, answers);
            break;
        case CARDID::A09_MAGIKA:
            if (DefenceQuery(0, card->Id, answers) == 0) Magika();
            break;
        case CARDID::A10_SAMURAI:
            if (DefenceQuery(4, card->Id, answers) == 0)
                ForcedDiscardAttack(FORCED::REMOVE45, answers, false, "対戦相手が手札から取り除く\nカードを選んでいます...");
            break;
        default: break;
    }
    return RulesUi().InGameScene() ? 0 : -1;
}

int CCardEffect::ForcedModeOf(int attackCardId) {
    // The forced-choice mode of an attack card, or 0 for cards that force no choice.
    switch (attackCardId) {
        case CARDID::A03_BEAST: return FORCED::COST5;
        case CARDID::A04_SOLDIER: return FORCED::TERRITORY;
        case CARDID::A10_SAMURAI: return FORCED::REMOVE45;
        default: return 0;
    }
}

bool CCardEffect::FitsForced(const CCard& c, int mode) {
    // TERRITORY takes territory cards, COST5 any cost of 5 or more, and REMOVE45 exactly cost 4 or
    // 5. An unknown mode fits nothing.
    switch (mode) {
        case FORCED::TERRITORY: return c.Is(CARDTYPE::TERRITORY);
        case FORCED::COST5: return c.Cost() >= 5;
        case FORCED::REMOVE45: return c.Cost() == 4 || c.Cost() == 5;
        default: return false;
    }
}

int CCardEffect::Scout(const int answers[5]) {
    IRulesUi& ui = RulesUi();
    // The scout includes the user, and walls protect only opponents, never the user.
    for (CGamePlayer* p : Opponents(Player, true)) {
        const int v = AnswerOf(answers, *p);
        if (p != Player && BlockedByWall(v)) {
            ui.ShowBlockedNotice(p->Name.c_str(), v);
            continue;
        }
        if (p->Deck.empty() && p->Discard.empty()) continue;
        // The reveal is flushed before Deck is read again, since a player who had only a discard
        // pile may still have no deck.
        Raise(EVKIND::REVEAL_DECK_TOP, p->PlayerNumber, 1);
        Flush();
        if (p->Deck.empty()) continue;
        int i = ui.ScoutChoice(p->Name.c_str(), p == Battle()->LocalPlayer, *p->Deck.back());
        // When the timeout answerer takes over, the computer's choice replaces the UI's:
        // discarding maps to 0 and keeping to 1.
        if (CIntelligence* cpu = TimeoutAnswerer(Player)) i = cpu->ScoutDiscards(*p, *p->Deck.back()) ? 0 : 1;
        // A negative choice abandons the remaining players.
        if (i < 0) return -1;
        if (i == 0) Raise(EVKIND::DECK_AT_TO_DISCARD, p->PlayerNumber, 1, -1);
    }
    return 0;
}

int CCardEffect::ForcedDiscardAttack(int mode, const int answers[5], bool wallsBlock, const char* waitText) {
    IRulesUi& ui = RulesUi();
    int waiting[5] = {};
    for (CGamePlayer* p : Opponents(Player)) {
        const int v = AnswerOf(answers, *p);
        // Only the soldier passes wallsBlock; beast and samurai ignore walls.
        if (wallsBlock && BlockedByWall(v)) {
            ui.ShowBlockedNotice(p->Name.c_str(), v);
            continue;
        }
        // A victim is asked only with at least kForcedHand cards in hand; otherwise the pass
        // notice is shown.
        if (static_cast<int>(p->Hand.size()) >= kForcedHand) RequestForcedChoice(*p, mode, waiting);
        else PassNotice(*p);
    }
    // Opponents who were not asked stay at 0, so without a network the wait ends at once.
    return sub_WaitOpponentsDiscard(waiting, mode, waitText);
}

int CCardEffect::e_RevealCharmed(CGamePlayer* attacker, const int answers[5], int charmed[CARDID::MAX]) {
    if (!attacker) return -1;
    // A card can be charmed when its id is valid and it is neither territory nor curse.
    auto charmable = [](const CCard* c) {
        return c && c->Id > 0 && c->Id < CARDID::MAX && !c->Is(CARDTYPE::TERRITORY | CARDTYPE::CURSE);
    };
    for (CGamePlayer* p : Opponents(attacker)) {
        const int v = AnswerOf(answers, *p);
        // This skip applies only when the attacker is not played by AI.
        if (!attacker->PlayedByAi() && (v & (DEFENCE::LEFT | DEFENCE::TALISMAN))) {
            RulesUi().ShowBlockedNotice(p->Name.c_str(), v);
            continue;
        }
        if (p->Deck.empty() && p->Discard.empty()) continue;
        const int victim = p->PlayerNumber;
        // An empty deck is refilled from the discard first, and a victim still without a deck is
        // skipped.
        if (p->Deck.empty()) {
            Raise(EVKIND::SHUFFLE_DISCARD_IN, victim);
            Flush();
            if (p->Deck.empty()) continue;
        }
        // A curse on top is revealed alone, and nothing is charmed from that victim.
        if (p->Deck.back()->Is(CARDTYPE::CURSE)) {
            Raise(EVKIND::REVEAL_DECK_TOP, victim, 1);
            Flush();
            continue;
        }
        Raise(EVKIND::REVEAL_DECK_TOP, victim, 2);
        Flush();
        if (p->Deck.empty()) continue;
        const CCard* first = p->Deck.back().get();
        const CCard* second = p->Deck.size() >= 2 ? p->Deck[p->Deck.size() - 2].get() : nullptr;
        // Territory on top stays put, and only a charmable second card is discarded and counted.
        // Otherwise the top is counted and discarded, together with the second card when that one
        // is charmable. E.g. a top of id 19 over a territory counts id 19 once and discards only
        // the top.
        if (first->Is(CARDTYPE::TERRITORY)) {
            if (charmable(second)) {
                Raise(EVKIND::DECK_AT_TO_DISCARD, victim, 2);
                ++charmed[second->Id];
            }
        } else {
            if (first->Id > 0 && first->Id < CARDID::MAX) ++charmed[first->Id];
            if (charmable(second)) {
                Raise(EVKIND::DECK_TOPS_TO_DISCARD, victim, 2);
                ++charmed[second->Id];
            } else {
                Raise(EVKIND::DECK_AT_TO_DISCARD, victim, 1);
            }
        }
    }
    return 0;
}

int CCardEffect::CharmGain(const int charmed[CARDID::MAX]) {
    CBattle* b = Battle();
    std::vector<int> ids;
    // Up to six distinct charmed ids are offered, smallest id first; how many of each were charmed
    // does not matter here.
    for (int id = 1; id < CARDID::MAX && ids.size() < 6; ++id)
        if (charmed[id] > 0) ids.push_back(id);
    if (ids.empty()) {
        RulesUi().ShowMessage("何も魅了できませんでした。");
        return 0;
    }
    MarketPickRequest req;
    req.Prompt = "獲得するカードを選んでください...\n（以下のもの限定・右クリックでキャンセル）\n\n";
    req.Cancel = true;
    for (int id : ids)
        if (const CCardData* d = World().CardDataOf(id)) req.Pictures.push_back(d->Image);
    // Only supply slots 0..DUKE whose top card has an offered id can be chosen.
    for (int s = 0; s <= SLOT::DUKE; ++s) {
        const CCard* top = b->Supply[s].Top();
        if (top && std::find(ids.begin(), ids.end(), top->Id) != ids.end()) req.Eligible[s] = 1;
    }
    int slot = RulesUi().PickMarket(req);
    if (CIntelligence* cpu = TimeoutAnswerer(Player)) slot = cpu->CharmerGain(charmed);
    // A cancelled, out-of-range or ineligible choice gains nothing.
    if (slot < 0 || slot >= kPickSlots || !req.Eligible[slot]) {
        Message("何も獲得せず終了しました...");
        return 0;
    }
    // A price of 0 makes ApplyBuy treat this as a free gain.
    Raise(EVKIND::BUY, Player->PlayerNumber, slot, 0);
    return 0;
}

int CCardEffect::Guardsman(const int answers[5]) {
    IRulesUi& ui = RulesUi();
    for (CGamePlayer* p : Opponents(Player)) {
        const int v = AnswerOf(answers, *p);
        if (GuardsmanBlocked(v)) {
            ui.ShowBlockedNotice(p->Name.c_str(), v);
            continue;
        }
        if (p->Deck.empty() && p->Discard.empty()) continue;
        // A deck whose top is already known to all is passed over.
        if (!p->Deck.empty() && (p->Deck.back()->Status & CARDSTATUS::KNOWN)) {
            PassNotice(*p);
            continue;
        }
        // The count shown falls with low answer values: 0 shows 3, 1 shows 2 and 2 shows 1, while
        // values of 16 or more show 3.
        int n = v < 16 ? 3 - v : 3;
        const int Available_Cards = n;
        if (!(Available_Cards > 0)) continue;   // Available_Cards>0: a one-hot value never gets here
        const int victim = p->PlayerNumber;
        Raise(EVKIND::REVEAL_DECK_TOP, victim, n);
        Flush();
        // The count is cut to what the deck holds after the reveal.
        n = std::min<int>(n, static_cast<int>(p->Deck.size()));
        if (n <= 0) continue;
        std::vector<const CCard*> cards;
        // cards[0] is the top (position 1), cards[1] is position 2, and so on.
        for (int i = 0; i < n; ++i) cards.push_back(p->Deck[p->Deck.size() - 1 - i].get());
        int keep = ui.GuardsmanChoice(p->Name.c_str(), cards);
        if (CIntelligence* cpu = TimeoutAnswerer(Player)) keep = cpu->GuardsmanKeep(cards);
        if (keep < 0) return -1;
        // A choice past the shown cards keeps the top.
        if (keep >= n) keep = 0;
        // Discards from the deepest position up, so each removal leaves the positions still to go
        // unchanged. E.g. n 3 with keep 1 discards positions 3 and 1 and keeps the second card.
        for (int pos = n; pos >= 1; --pos)
            if (pos != keep + 1) Raise(EVKIND::DECK_AT_TO_DISCARD, victim, pos, -1);
    }
    return 0;
}

int CCardEffect::Curser(const CardPtr&, bool fromEffect) {
    CGamePlayer* p = Player;
    const int user = p->PlayerNumber;
    // Played directly, the curser costs one link; used from another effect it does not.
    if (!fromEffect) Raise(EVKIND::LINK, user, -1);
    auto dear = [](const CCard& c) { return c.Cost() >= 2; };
    int answers[5] = {};
    // With no card of cost 2 or more the defence query still runs, but nothing is purged and
    // nobody is cursed.
    if (CountIf(p->Hand, dear) == 0) {
        Message("コスト[2]以上のカードがありませんでした...");
        DefenceQuery(2, CARDID::A07_CURSER, answers);
        return 0;
    }
    HandSelectRequest req;
    req.Prompt = "追放するコスト[2]以上のカードを選んでください...";
    req.Hand = &p->Hand;
    req.Eligible = Eligible(p->Hand, dear);
    std::vector<int> pos;
    int r = RulesUi().SelectHand(req, pos);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) r = HandAnswer(cpu->CurserPurge(), pos);
    // Any failed or invalid selection ends the curser without a defence query.
    if (r != 0 || pos.empty() || pos[0] >= static_cast<int>(p->Hand.size()) || !req.Eligible[pos[0]]) return 0;
    // The purge is raised before the defence query, whose Flush applies it.
    Raise(EVKIND::PURGE, user, p->Hand[pos[0]]->Serial, -1);
    if (DefenceQuery(2, CARDID::A07_CURSER, answers) != 0) return 0;
    CurseUnderDecks(p, answers);
    return 0;
}

void CCardEffect::CurseUnderDecks(CGamePlayer* user, const int answers[5]) {
    if (!user) return;
    IRulesUi& ui = RulesUi();
    const int n = PlayerCount();
    for (int k = 1; k <= 3; ++k) {
        // Visits the seat orders after the user's, wrapping at 4: order 3 gives 4, 1, 2. Orders
        // above the player count are skipped.
        const int order = (user->Order - 1 + k) % 4 + 1;
        if (order > n) continue;
        CGamePlayer* p = SeatPlayer(order);
        if (!p || p == user || HasLeft(*p)) continue;
        const int v = AnswerOf(answers, *p);
        // LEFT or TALISMAN stops the curse. The notice is shown only when the user is not played
        // by AI.
        if (v & (DEFENCE::LEFT | DEFENCE::TALISMAN)) {
            if (!user->PlayedByAi()) ui.ShowBlockedNotice(p->Name.c_str(), v);
            continue;
        }
        // A victim whose deck already holds a known curse is skipped.
        if (KnownCurseIn(p->Deck)) {
            if (!user->PlayedByAi()) {
                char text[96];
                std::snprintf(text, sizeof text, "%sは攻撃をやりすごしました", p->Name.c_str());
                ui.ShowMessage(text);
            }
            continue;
        }
        Raise(EVKIND::GAIN_CURSE, p->PlayerNumber, 1);
    }
}

int CCardEffect::PurgeEffect(const CardPtr& card) {
    CBattle* b = Battle();
    if (!card || !Player || !b) return 0;
    // Every other card returns 0 here.
    if (card->Id != CARDID::A07_CURSER) return 0;   // only the curser has a purge effect
    CGamePlayer* user = Player;
    Raise(EVKIND::PURGE, user->PlayerNumber, card->Serial, PILE::USED);
    // An empty curse pile only adds a message. The gains are raised for each opponent regardless,
    // with no defence query.
    if (b->CursePile.Cards.empty()) Message("呪いがありませんでした...");
    const int n = PlayerCount();
    for (int k = 1; k <= 3; ++k) {
        const int order = (user->Order - 1 + k) % 4 + 1;
        if (order > n) continue;
        CGamePlayer* p = SeatPlayer(order);
        if (!p || p == user || HasLeft(*p)) continue;
        Raise(EVKIND::GAIN_CURSE, p->PlayerNumber, -1, -1);
    }
    return RulesUi().InGameScene() ? 0 : -1;
}

int CCardEffect::ArcherStep(CGamePlayer* user, const int answers[5]) {
    if (!user) return -1;
    std::vector<CGamePlayer*> victims;
    for (CGamePlayer* p : Opponents(user)) {
        const int v = AnswerOf(answers, *p);
        // Walls stop the archer.
        if (BlockedByWall(v)) {
            if (!user->PlayedByAi()) RulesUi().ShowBlockedNotice(p->Name.c_str(), v);
            continue;
        }
        if (p->Deck.empty() && p->Discard.empty()) continue;
        Raise(EVKIND::REVEAL_DECK_TOP, p->PlayerNumber, 1);
        victims.push_back(p);
    }
    // All reveals are applied in one flush before any top is judged.
    Flush();
    int order[3];
    OpponentOrder(user->PlayerNumber, order);
    int entries[3] = {0, 0, 0};
    for (CGamePlayer* p : victims) {
        if (p->Deck.empty()) continue;
        const CCard& top = *p->Deck.back();
        int entry = top.Id;
        // For ids below C01_DONATION the top is hidden again and its id is recorded. A higher id
        // goes to the discard and is recorded plus 1000, e.g. id 24 becomes 1024.
        if (top.Id < CARDID::C01_DONATION) {
            Raise(EVKIND::HIDE_DECK_TOP, p->PlayerNumber, 1);
        } else {
            Raise(EVKIND::DECK_AT_TO_DISCARD, p->PlayerNumber, 1, -1);
            entry += 1000;
        }
        // Entries follow OpponentOrder, so for user 2 entries[0] belongs to player 3. A seat that
        // was not hit stays 0.
        for (int i = 0; i < 3; ++i)
            if (order[i] == p->PlayerNumber) entries[i] = entry;
    }
    std::string names[3];
    // The name of a seat without a player stays empty in the comma-joined text.
    for (int i = 0; i < 3; ++i)
        if (CGamePlayer* q = World().FindPlayerD("CCardEffect::ArcherStep", __LINE__, order[i], true)) names[i] = q->Name;
    char text[128];
    std::snprintf(text, sizeof text, "%s,%s,%s", names[0].c_str(), names[1].c_str(), names[2].c_str());
    EvPack rec;
    rec.Kind = EVKIND::ARCHER_REVEAL;
    // The names travel as a Shift-JIS text field. Value[0..2] carry the entries and Value[3] the
    // archer's user.
    sjis::ToField(text, rec.Text, sizeof rec.Text);
    for (int i = 0; i < 3; ++i) rec.Value[i] = entries[i];
    rec.Value[3] = user->PlayerNumber;
    rec.Lifetime = kHeldLifetime;
    CBattle::RaiseRecord(EVKIND::ARCHER_REVEAL, rec, RelayCodeOf(EVKIND::ARCHER_REVEAL));
    Raise(EVKIND::BONUS, user->PlayerNumber, 1, 1);
    return 0;
}

int CCardEffect::Magika() {
    CBattle* b = Battle();
    CGamePlayer* p = Player;
    const int user = p->PlayerNumber;
    // While the curse pile has cards, the opponents are first asked to reveal a curse; a stopped
    // wait aborts the magika.
    if (!b->CursePile.Cards.empty() && e_EnforceRevealCurse(p, false) < 0) return -1;
    // With fewer than two cards the discard is shuffled in. An empty deck then ends with a
    // message, and a single card is simply drawn.
    if (p->Deck.size() < 2) {
        Raise(EVKIND::SHUFFLE_DISCARD_IN, user);
        Flush();
        if (p->Deck.empty()) {
            Message("山札がありませんでした...");
            return 0;
        }
    }
    if (p->Deck.size() < 2) {
        Raise(EVKIND::DRAW, user, 1);
        return 0;
    }
    const CCard& top = *p->Deck.back();
    const CCard& second = *p->Deck[p->Deck.size() - 2];
    int i = RulesUi().MagikaChoice(top, second);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) i = cpu->MagikaDrawsTop(top, second) ? 0 : 1;
    // Choice 0 draws the top and then discards the new top, the former second card. Choice 1
    // discards the top and draws the second. Any other value does nothing.
    if (i == 0) {
        Raise(EVKIND::DRAW, user, 1);
        Raise(EVKIND::DECK_AT_TO_DISCARD, user, 1, 1);
    } else if (i == 1) {
        Raise(EVKIND::DECK_AT_TO_DISCARD, user, 1, 1);
        Raise(EVKIND::DRAW, user, 1);
    }
    return 0;
}

int CCardEffect::e_EnforceRevealCurse(CGamePlayer* attacker, bool cpuText) {
    if (!attacker) return -1;
    IRulesUi& ui = RulesUi();
    // Asks each opponent over the network, waits like sub_WaitOpponentsDiscard and re-asks seats
    // that turned into computers. Then it raises a curse gain for each opponent whose answer is 1.
    int waiting[5] = {};
    // -1 marks an opponent who never answered; only an answer of 1 leads to a curse.
    int answer[5] = {-1, -1, -1, -1, -1};
    std::vector<CGamePlayer*> asked = Opponents(attacker);
    auto ask = [&](CGamePlayer& p) {
        // Without a network nobody is asked, and since every answer stays -1, nobody gains a
        // curse.
        if (!ActiveNetwork()) return;
        SendRequest(RelayCodeOf(EVKIND::CURSE_REQUEST), p.PlayerNumber, 0, 0);
        waiting[p.PlayerNumber] = p.IsCPU ? 2 : 1;
    };
    for (CGamePlayer* p : asked)
        if (p->PlayerNumber >= 1 && p->PlayerNumber <= 4) ask(*p);
    ui.ShowWaitDialog(cpuText ? "CPUが対戦相手の呪い公開を待っています..." : "対戦相手の呪い公開を待っています...");
    int result = 0;
    for (;;) {
        while (WaitStep(EVKIND::CURSE_ANSWER)) {
            EvPack ev;
            Queues().Take(kMainQueue, EVKIND::CURSE_ANSWER, &ev);
            const int s = ev.Value[0];
            // An answer naming a seat outside 1..4 counts as dropped.
            if (s < 1 || s > 4) {
                if (CBattle* b = Battle()) ++b->DroppedEvents;
                continue;
            }
            answer[s] = ev.Value[1];
            waiting[s] = 0;
        }
        for (CGamePlayer* p : asked)
            if (p->PlayerNumber >= 1 && p->PlayerNumber <= 4 && waiting[p->PlayerNumber] == 1 && p->IsCPU) ask(*p);
        const int next = AnswersOrFrame(waiting);
        if (next != 0) {
            result = next < 0 ? -1 : 0;
            break;
        }
    }
    ui.CloseWaitDialog();
    // e_CurseReveal answers 1 when the victim showed no curse, so those victims gain one.
    for (CGamePlayer* p : asked)
        if (p->PlayerNumber >= 1 && p->PlayerNumber <= 4 && answer[p->PlayerNumber] == 1)
            Raise(EVKIND::GAIN_CURSE, p->PlayerNumber, -1, -1);
    return result;
}

// ---------------------------------------------------------------------------
// Defence cards used as actions

int CCardEffect::Defence(const CardPtr& card) {
    CGamePlayer* p = Player;
    if (!card || !p || !Battle()) return 0;
    const int user = p->PlayerNumber;
    switch (card->Id) {
        // The hideout raises DRAW_KNOWN for the user.
        case CARDID::D02_HIDEOUT:
            Raise(EVKIND::DRAW_KNOWN, user);
            break;
        case CARDID::D03_TALISMAN: {
            // The talisman discards any chosen hand cards and gives one coin per card discarded.
            if (p->Hand.empty()) {
                Message("手札がありませんでした...");
                break;
            }
            HandSelectRequest req;
            req.Mode = HandSelectRequest::TOGGLE;
            req.Prompt = "捨てる手札を選んでください...\n（Z/Click: 選択，X/右Click: 選択終了）";
            req.Hand = &p->Hand;
            req.Eligible.assign(p->Hand.size(), 1);
            std::vector<int> pos;
            int r = RulesUi().SelectHand(req, pos);
            if (CIntelligence* cpu = TimeoutAnswerer(p)) r = HandAnswer(cpu->TalismanDiscards(), pos);
            if (r < 0) break;
            // Positions are sorted, duplicates removed and those past the hand cut off: {4, 1, 4,
            // 9} with five cards becomes {1, 4}.
            std::sort(pos.begin(), pos.end());
            pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
            while (!pos.empty() && pos.back() >= static_cast<int>(p->Hand.size())) pos.pop_back();
            if (pos.empty()) break;
            CBattle::RaiseRecord(EVKIND::HAND_FLAGS_TO_DISCARD, HandFlagsRecord(user, pos),
                                 RelayCodeOf(EVKIND::HAND_FLAGS_TO_DISCARD));
            Raise(EVKIND::COIN, user, static_cast<int>(pos.size()));
            break;
        }
        case CARDID::D04_QUNOICHI: {
            // Picks a kept action card, leaving out those marked NO_QUNOICHI_COPY; a negative
            // serial means none was available.
            const int serial = z_PickFromPile(kPickKept, user, "コピーする行動カードを選んで下さい...\n（Z/CLICK: 決定）",
                                              CARDTYPE::ACTION, 0, CARDTYPE::NO_QUNOICHI_COPY, 0, [user](CIntelligence& cpu) {
                                                  return cpu.QunoichiCopy(
                                                      PickCandidates(kPickKept, user, CARDTYPE::ACTION, CARDTYPE::NO_QUNOICHI_COPY, 0));
                                              });
            if (serial < 0) {
                Message("キープに行動カードがありませんでした...");
                break;
            }
            const CCard* kept = nullptr;
            for (const auto& q : World().Players)
                for (const auto& c : q->Exiled)
                    if (!kept && c->Serial == serial && (c->Status & CARDSTATUS::KEPT)) kept = c.get();
            if (!kept) {
                ReportFatal("CCardEffect::Defence", __LINE__, "モプシーはクノイチに誘惑されました。");
                break;
            }
            // The qunoichi takes on the kept card's type bits. The kept card is then used through
            // USE_OTHER_CARD with PILE::KEPT, which ApplyUseOtherCard looks up among the kept
            // cards in Exiled.
            Raise(EVKIND::CARD_STATE, user, card->Serial, kept->Type);
            RaiseLong(EVKIND::USE_OTHER_CARD, user, serial, PILE::KEPT, kHeldLifetime);
            break;
        }
        default:   // D01_CASTLEWALL has no effect of its own
            break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The victims' and the defenders' sides

void CCardEffect::sub_Impact(int awaited) {
    // `awaited` is the answer kind the caller waits for. Requests addressed to this machine are
    // answered only by a local human seat; otherwise they count as dropped.
    const EvPack* f = Queues().Front(kMainQueue);
    if (!f) return;
    const int kind = f->Kind;
    CBattle* b = Battle();
    if (kind == EVKIND::FORCED_CHOICE_REQUEST || kind == EVKIND::CURSE_REQUEST) {
        EvPack ev;
        Queues().Take(kMainQueue, kind, &ev);
        if (!b || !LocalHuman()) {
            if (b) ++b->DroppedEvents;
            return;
        }
        if (kind == EVKIND::FORCED_CHOICE_REQUEST) e_ForcedChoice(ev);
        else e_CurseReveal(ev);
        return;
    }
    // Answers nobody here waits for never block the queue.
    if (kind == EVKIND::FORCED_CHOICE_DONE || kind == EVKIND::CURSE_ANSWER || kind == EVKIND::DEFENCE_RESULT) {
        // The awaited answer is left at the front for its waiting loop to take.
        if (kind == awaited) return;
        Queues().Take(kMainQueue, kind, nullptr);
    }
}

void CCardEffect::sub_CheckVerifyDefence() {
    // A defence query at the front is taken and answered only by a local human seat; otherwise it
    // counts as dropped.
    if (!FrontIs(EVKIND::DEFENCE_QUERY)) return;
    EvPack ev;
    Queues().Take(kMainQueue, EVKIND::DEFENCE_QUERY, &ev);
    CBattle* b = Battle();
    if (!b || !LocalHuman()) {
        if (b) ++b->DroppedEvents;
        return;
    }
    e_DefenceChoice(ev);
}

int CCardEffect::e_ForcedChoice(const EvPack& request) {
    CGamePlayer* p = LocalHuman();
    CBattle* b = Battle();
    if (!p || !b) return -1;
    const int mode = request.Value[0];
    // Modes outside TERRITORY..REMOVE45 are dropped. The three prompts below are indexed by mode -
    // 1.
    if (mode < FORCED::TERRITORY || mode > FORCED::REMOVE45) {
        ++b->DroppedEvents;
        return -1;
    }
    const int player = p->PlayerNumber;
    std::vector<std::uint8_t> eligible(p->Hand.size(), 0);
    int first = -1;
    for (std::size_t i = 0; i < p->Hand.size(); ++i) {
        eligible[i] = FitsForced(*p->Hand[i], mode) ? 1 : 0;
        if (eligible[i] && first < 0) first = static_cast<int>(i);
    }
    auto done = [player] {
        RaiseLong(EVKIND::FORCED_CHOICE_DONE, player, -1, -1, kHeldLifetime);
    };
    // What the victim shows comes before its answer: the answer closes the
    // seat's question, and after it the victim acts for itself no more.
    if (first < 0) {
        // With no fitting card the hand is revealed instead of a choice.
        Raise(EVKIND::REVEAL_HAND, player);
        done();
        return 0;
    }
    static const char* const kModeText[3] = {"捨て札にする領地", "捨て札にするコスト[5]以上の\n",
                                             "ゲーム外に取り除くコスト[4]か[5]の\n"};
    HandSelectRequest req;
    req.Prompt = std::string(kModeText[mode - 1]) + "カードを選んでください...";
    req.Hand = &p->Hand;
    req.Eligible = eligible;
    req.VictimTime = true;
    b->VictimTime = kVictimFrames;
    std::vector<int> pos;
    // The computer player gives up what the host's referee gives up for a computer seat.
    auto cpuPick = [&] { return HandAnswer(CDefaultCpuReferee().ForcedPick(*p, mode), pos); };
    // An autoplayed seat answers with the referee's pick, and a timeout also replaces a UI answer
    // with that pick.
    int r = p->Autoplay ? cpuPick() : RulesUi().SelectHand(req, pos);
    if (TimeoutAnswerer(p)) r = cpuPick();
    int chosen = first;   // the time ran out (or the loop stopped): the first fitting card
    if (r == 0 && !pos.empty() && pos[0] >= 0 && pos[0] < static_cast<int>(p->Hand.size()) && eligible[pos[0]])
        chosen = pos[0];
    const int serial = p->Hand[chosen]->Serial;
    // The cost 4-or-5 mode removes the card from the game; the other modes discard it.
    Raise(mode == FORCED::REMOVE45 ? EVKIND::REMOVE_FROM_GAME : EVKIND::HAND_TO_DISCARD, player, serial, -1);
    done();
    return 0;
}

int CCardEffect::e_CurseReveal(const EvPack&) {
    CGamePlayer* p = LocalHuman();
    CBattle* b = Battle();
    if (!p || !b) return -1;
    const int player = p->PlayerNumber;
    std::vector<const CCard*> curses;
    bool allInHand = true;
    int firstInHand = -1;
    // Curses are gathered from the hand and then the discard. A curse in the discard makes the
    // reveal record carry -1 instead of the first hand curse's serial.
    for (const auto& c : p->Hand)
        if (c->Is(CARDTYPE::CURSE)) {
            curses.push_back(c.get());
            if (firstInHand < 0) firstInHand = c->Serial;
        }
    for (const auto& c : p->Discard)
        if (c->Is(CARDTYPE::CURSE)) {
            curses.push_back(c.get());
            allInHand = false;
        }
    // 1 (no curse shown) is the default. It stays when there is no curse or the pick is cancelled,
    // and it makes e_EnforceRevealCurse give this seat a curse.
    int answer = 1;
    if (!curses.empty()) {
        Queues().Post(EVKIND::LOG_VIEW_CLOSE, -1, -1, -1);
        Queues().PostView(EVKIND::VIEW_WINDOW_CLOSE, player, -1, -1);
        PilePickRequest req;
        req.Prompt = "公開する呪いを選んでください...\n（右CLICK: 公開しない）";
        req.Cards = curses;
        std::stable_sort(req.Cards.begin(), req.Cards.end(), [](const CCard* a, const CCard* c) {
            return (a->Data ? a->Data->SortKey : 0) < (c->Data ? c->Data->SortKey : 0);
        });
        req.ViewPlayer = player;
        req.ViewPile = PILE::HAND;
        req.VictimTime = true;
        b->VictimTime = kVictimFrames;
        // An autoplayed seat shows its first curse rather than take another.
        int i = p->Autoplay ? 0 : RulesUi().PickFromPile(req);
        // On timeout the first curse of the sorted list is shown.
        if (TimeoutAnswerer(p)) i = 0;
        if (i >= 0 && i < static_cast<int>(req.Cards.size())) answer = 0;
    }
    // The curse shown before the answer that closes the seat's question.
    if (answer == 0)
        RaiseLong(EVKIND::REVEAL_HAND_CARD, player, CARDID::B08_CURSE, allInHand ? firstInHand : -1, kHeldLifetime);
    RaiseLong(EVKIND::CURSE_ANSWER, player, answer, -1, kHeldLifetime);
    return 0;
}

int CCardEffect::e_DefenceChoice(const EvPack& request) {
    CGamePlayer* p = LocalHuman();
    CBattle* b = Battle();
    if (!p || !b) return -1;
    const int player = p->PlayerNumber;
    int value = 0;
    std::vector<int> shown;   // castle walls and hideouts activated from the Hand
    // A departed player answers LEFT without choosing.
    if (HasLeft(*p)) {
        value = DEFENCE::LEFT;
    } else {
        DefenceSelectRequest req;
        req.Prompt = "発動する防衛カードを選んでください...\n（Z/CLICK: 選択, X/右CLICK: 選択終了）";
        req.AttackCardId = request.Value[1];
        req.Hand = &p->Hand;
        req.Eligible = Eligible(p->Hand, [](const CCard& c) { return c.Is(CARDTYPE::DEFENCE); });
        // Defence cards kept by Dependency cards are offered along with the hand.
        for (const auto& d : p->Dependency)
            if (d->Keep && d->Keep->Is(CARDTYPE::DEFENCE)) req.Kept.push_back(d->Keep);
        // Without any defence card no choice is shown, and the answer is sent with value 0.
        const bool any = CountIf(p->Hand, [](const CCard& c) { return c.Is(CARDTYPE::DEFENCE); }) > 0 || !req.Kept.empty();
        if (any) {
            IRulesUi& ui = RulesUi();
            Queues().Post(EVKIND::LOG_VIEW_CLOSE, -1, -1, -1);
            const CCardData* attack = World().CardDataOf(req.AttackCardId);
            ui.ShowCardInUse(attack ? attack->Image : 0);
            b->VictimTime = kVictimFrames;
            std::vector<int> selected;
            if (p->Autoplay)
                AutoplayDefencePick(req, selected);
            else
                ui.SelectDefence(req, selected);
            if (TimeoutAnswerer(p)) AutoplayDefencePick(req, selected);
            ui.ShowCardInUse(0);
            // The value from every selected card.
            int walls = 0;
            bool hideout = false;
            std::vector<std::pair<int, int>> toDeck;   // serial, pile code
            std::vector<int> seen;
            for (int serial : selected) {
                // A serial chosen twice counts once.
                if (std::find(seen.begin(), seen.end(), serial) != seen.end()) continue;
                seen.push_back(serial);
                const CardPtr hand = p->CardInPile(serial, PILE::HAND);
                if (hand) {
                    if (!hand->Is(CARDTYPE::DEFENCE)) continue;
                    switch (hand->Id) {
                        // Each castle wall in the hand adds to the wall count and is shown, and so
                        // is a hideout. Talisman and qunoichi go back on top of the deck.
                        case CARDID::D01_CASTLEWALL: ++walls; shown.push_back(serial); break;
                        case CARDID::D02_HIDEOUT: value |= DEFENCE::HIDEOUT; hideout = true; shown.push_back(serial); break;
                        case CARDID::D03_TALISMAN: value |= DEFENCE::TALISMAN; toDeck.push_back({serial, PILE::HAND}); break;
                        case CARDID::D04_QUNOICHI: value |= DEFENCE::QUNOICHI; toDeck.push_back({serial, PILE::HAND}); break;
                        default: break;
                    }
                    continue;
                }
                const CCard* kept = nullptr;
                for (const CCard* k : req.Kept)
                    if (k->Serial == serial) kept = k;
                if (!kept) continue;
                // A kept castle wall counts but is not shown, and a kept qunoichi returns to the
                // deck top from the keep.
                if (kept->Id == CARDID::D01_CASTLEWALL) {
                    ++walls;
                } else if (kept->Id == CARDID::D04_QUNOICHI) {
                    value |= DEFENCE::QUNOICHI;
                    toDeck.push_back({serial, PILE::KEPT});
                } else {
                    ReportFatal("CCardEffect::sub_CheckVerifyDefence", __LINE__, "モプシーが謎のバリアーを張りました。");
                }
            }
            // E.g. two walls give WallBits(2) = 2.
            value |= WallBits(walls);
            // Each move is raised and flushed on its own, in selection order.
            for (const auto& [serial, pile] : toDeck) {
                Raise(EVKIND::CARD_TO_DECK_TOP, player, serial, pile);
                Flush();
            }
            if (hideout) {
                // The hideout then lets the player put action or succession cards from the hand on
                // top of the deck.
                if (p->Hand.empty()) {
                    Message("手札がありませんでした...");
                } else {
                    std::vector<int> picked;
                    const int attack = req.AttackCardId;
                    z_PickMultiple(0, player, picked, "行動カードか継承権カードを選んでください...\n（Z/CLICK: 決定、X/右CLICK: リセット）",
                                   CARDTYPE::ACTION | CARDTYPE::SUCCESSION, PILE::HAND, 0, -1,
                                   [attack](CIntelligence& cpu) { return cpu.HideoutHides(attack); });
                    if (!picked.empty()) {
                        CBattle::RaiseRecord(EVKIND::CARDS_TO_DECK_TOP, ToDeckTopRecord(player, PILE::HAND, true, picked),
                                             RelayCodeOf(EVKIND::CARDS_TO_DECK_TOP));
                        Flush();
                    }
                }
            }
        }
    }
    // The answer: sent to the host only.
    EvPack answer;
    answer.Kind = EVKIND::DEFENCE_ANSWER;
    // Shown serials are packed one byte each from byte 3 up to byte 223. Only serials 1..255 that
    // are still in the hand after the hideout's move are sent.
    int at = 3;
    for (int serial : shown) {
        if (at > 223 || serial <= 0 || serial > 255) continue;
        if (!p->CardInPile(serial, PILE::HAND)) continue;   // moved by the hideout's pick
        const unsigned char s = static_cast<unsigned char>(serial);
        PutBytes(answer, at++, &s, 1);
    }
    // Value[24] carries the defence bits, Value[25] the player and Value[26] the pile of the shown
    // cards.
    answer.Value[24] = value;
    answer.Value[25] = player;
    answer.Value[26] = PILE::HAND;
    // The answer goes only to the host; with no active network it is not sent at all.
    if (INetwork* net = ActiveNetwork()) net->SendToHost(RelayCodeOf(EVKIND::DEFENCE_ANSWER), answer);
    return 0;
}

int WallBits(int walls) {
    // Maps a wall count to one bit: 0 or less gives 0, 1 gives 1, 3 gives 4 (1 << 2) and 5 or more
    // gives WALL5.
    if (walls <= 0) return 0;
    if (walls >= 5) return DEFENCE::WALL5;
    return 1 << (walls - 1);
}
