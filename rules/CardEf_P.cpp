// The princesses' abilities (the on-backing requests 86 and 87, the
// once-per-turn requests 88 and 90) and the picking facilities the effects
// share: one card from a pile, several cards from a pile, a supply slot.
#include <algorithm>
#include <cstdio>
#include <string>

#include "ai/Intelligence.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/CardEf_Util.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

using namespace cardfx;

namespace {

// A card passes when it has at least one bit of `include` (any card passes this test when
// `include` is 0) and no bit of `exclude`. For example, include ACTION with exclude
// NO_SHINOBI_COPY keeps an action card that lacks the no-copy bit.
bool Meets(const CCard& c, int include, int exclude) {
    if (include != 0 && !(c.Type & include)) return false;
    return (c.Type & exclude) == 0;
}

// The position of a card in a list of candidates, -1 when it is not one.
int IndexOfSerial(const std::vector<const CCard*>& cards, int serial) {
    // The scan returns the first match. It turns a computer player's serial answer back into a
    // dialog index, so the callers' range check handles both kinds of answer the same way; an
    // unknown serial becomes -1 and is rejected there.
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i]->Serial == serial) return static_cast<int>(i);
    return -1;
}

// The person who picks: this machine's.
CGamePlayer* Picker() {
    // When there is no battle this is null, and TimeoutAnswerer then returns null, so the dialog's
    // own answer stands.
    CBattle* b = Battle();
    return b ? b->LocalPlayer : nullptr;
}

// Orders the candidates by the card data's SortKey, counting a card without data as 0. Because the
// sort is stable, cards with equal keys keep the order in which they were gathered (for a pile,
// top first).
void SortCandidates(std::vector<const CCard*>& cards) {
    std::stable_sort(cards.begin(), cards.end(), [](const CCard* a, const CCard* b) {
        const int ka = a->Data ? a->Data->SortKey : 0;
        const int kb = b->Data ? b->Data->SortKey : 0;
        return ka < kb;
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// Picking

std::vector<const CCard*> CCardEffect::PickCandidates(int mode, int playerNumber, int include, int exclude, int count) {
    // The mode selects the source of the candidates. kPickKept takes the KEPT cards in the Exiled
    // piles of every player still in the game. kPickBuyout takes one player's known Deck cards,
    // whole Discard and kept Exiled cards. Any other mode is a pile code, read from the top and
    // limited to `count` cards. Each list is filtered by include/exclude and then sorted by key.
    std::vector<const CCard*> out;
    CWorld& w = World();
    if (mode == kPickKept) {
        std::vector<CGamePlayer*> players;
        for (const auto& p : w.Players) players.push_back(p.get());
        // Sorting by player number makes the gathering order independent of the order in which the
        // world stores its players.
        std::sort(players.begin(), players.end(),
                  [](const CGamePlayer* a, const CGamePlayer* b) { return a->PlayerNumber < b->PlayerNumber; });
        for (CGamePlayer* p : players) {
            if (HasLeft(*p)) continue;
            for (const auto& c : p->Exiled)
                if ((c->Status & CARDSTATUS::KEPT) && Meets(*c, include, exclude)) out.push_back(c.get());
        }
        SortCandidates(out);
        return out;
    }
    // An unknown player number yields an empty list, which the pick functions treat as nothing to
    // offer.
    CGamePlayer* p = w.FindPlayerD("CCardEffect::z_PickFromPile", __LINE__, playerNumber);
    if (!p) return out;
    if (mode == kPickBuyout) {
        for (const auto& c : p->Deck)
            if ((c->Status & CARDSTATUS::KNOWN) && Meets(*c, include, exclude)) out.push_back(c.get());
        for (const auto& c : p->Discard)
            if (Meets(*c, include, exclude)) out.push_back(c.get());
        for (const auto& c : p->Exiled)
            if ((c->Status & CARDSTATUS::KEPT) && Meets(*c, include, exclude)) out.push_back(c.get());
        SortCandidates(out);
        return out;
    }
    // A pile code above 7 warns and falls back on the Hand (PileOf).
    const Pile& pile = p->PileOf(mode);
    const int n = static_cast<int>(pile.size());
    // Worked example: with count 3 and a pile of 10, first is 7 and indices 9, 8 and 7 are read.
    // With count 0, or with count 12 or more, first is 0 and the whole pile is read.
    const int first = (count > 0 && count < n) ? n - count : 0;
    // From the top (the back) down.
    for (int i = n - 1; i >= first; --i) {
        const CCard& c = *pile[i];
        if (Meets(c, include, exclude)) out.push_back(&c);
    }
    SortCandidates(out);
    return out;
}

int CCardEffect::z_PickFromPile(int mode, int playerNumber, const char* prompt, int include, int emptyFlag, int exclude,
                                int ownView, const CpuPick& timeoutAnswer) {
    // Returns the picked card's serial, -1 for a cancel or an answer outside the list, or -2 when
    // the list is empty and the caller set emptyFlag. The kept and buyout modes return -2 on an
    // empty list regardless of emptyFlag.
    if (mode == PILE::DECK) {
        // The Deck is offered only by the multiple pick.
        WarnBox("不正なパイルの指定です");
        mode = PILE::HAND;
    }
    PilePickRequest req;
    req.Prompt = prompt ? prompt : "";
    req.Cards = PickCandidates(mode, playerNumber, include, exclude, 0);
    // With emptyFlag 0 and an ordinary pile, an empty list still goes to the dialog, and the range
    // check below then turns its answer into -1.
    if (req.Cards.empty() && (emptyFlag || mode == kPickKept || mode == kPickBuyout)) return -2;
    // When ownView is 0, the dialog is told whose pile to display. When ownView is set, ViewPlayer
    // and ViewPile keep their defaults.
    if (!ownView) {
        req.ViewPlayer = playerNumber;
        req.ViewPile = mode;
    }
    int i = RulesUi().PickFromPile(req);
    // The dialog has already closed when this runs. If the person timed out, their seat's computer
    // player answers instead, and its serial is mapped to an index among these same candidates.
    if (CIntelligence* cpu = timeoutAnswer ? TimeoutAnswerer(Picker()) : nullptr)
        i = IndexOfSerial(req.Cards, timeoutAnswer(*cpu));
    if (i < 0 || i >= static_cast<int>(req.Cards.size())) return -1;
    return req.Cards[i]->Serial;
}

int CCardEffect::z_PickMultiple(int count, int playerNumber, std::vector<int>& result, const char* prompt, int include,
                                int pileCode, int exclude, int mostChoices, const CpuPicks& timeoutAnswer) {
    // Fills `result` with distinct serials, at most Most of them. `count` limits the candidates to
    // the top `count` cards of a pile. A negative mostChoices becomes 255. A limit of 0 returns 0
    // with an empty result and opens no dialog.
    result.clear();
    MultiPickRequest req;
    req.Prompt = prompt ? prompt : "";
    req.Cards = PickCandidates(pileCode, playerNumber, include, exclude, count);
    req.Most = mostChoices < 0 ? 255 : mostChoices;
    if (req.Most == 0) return 0;
    std::vector<int> indices;
    // A negative r from the dialog is a cancel; the function then returns -1 with `result` left
    // empty.
    int r = RulesUi().PickMultiple(req, indices);
    if (CIntelligence* cpu = timeoutAnswer ? TimeoutAnswerer(Picker()) : nullptr) {
        indices.clear();
        // The computer player's serials replace the dialog's indices, and r is set to 0, so a
        // computer answer is never a cancel.
        for (int serial : timeoutAnswer(*cpu)) indices.push_back(IndexOfSerial(req.Cards, serial));
        r = 0;
    }
    if (r < 0) return -1;
    for (int i : indices) {
        // Indices out of range (including -1 from IndexOfSerial) and repeated serials are skipped,
        // and the list stops at Most. For example, Most 2 with indices {3, 3, 1, 5} yields the
        // serials at 3 and 1.
        if (i < 0 || i >= static_cast<int>(req.Cards.size())) continue;
        const int serial = req.Cards[i]->Serial;
        if (std::find(result.begin(), result.end(), serial) != result.end()) continue;
        if (static_cast<int>(result.size()) >= req.Most) break;
        result.push_back(serial);
    }
    return 0;
}

int CCardEffect::z_PickMarket(const char* prompt, int match, int miss, int highestCost, int cancel, int refuseTaxed,
                              const CpuPick& timeoutAnswer) {
    // Returns a supply slot from 0 to DUKE, or -1. A slot is eligible when it has a top card that
    // passes every filter; a filter of 0 is off.
    CBattle* b = Battle();
    if (!b) return -1;
    MarketPickRequest req;
    req.Prompt = prompt ? prompt : "";
    req.Cancel = cancel != 0;
    for (int s = 0; s <= SLOT::DUKE; ++s) {
        const SupplyPile& pile = b->Supply[s];
        const CCard* top = pile.Top();
        if (!top) continue;
        if (match && !top->Is(match)) continue;
        if (miss && top->Is(miss)) continue;
        // Because 0 means no limit, a cost cap of zero cannot be requested.
        if (highestCost && top->Cost() > highestCost) continue;
        if (refuseTaxed && pile.Taxed) continue;
        req.Eligible[s] = 1;
    }
    int slot = RulesUi().PickMarket(req);
    if (CIntelligence* cpu = timeoutAnswer ? TimeoutAnswerer(Picker()) : nullptr) slot = timeoutAnswer(*cpu);
    // The answer from the dialog or from the computer player is checked against the eligibility
    // marks, so an answer naming a filtered or empty slot returns -1.
    if (slot < 0 || slot >= kPickSlots || !req.Eligible[slot]) return -1;
    return slot;
}

// ---------------------------------------------------------------------------
// Princesses

int CCardEffect::Princess() {
    // Only the four princess kinds are taken from the front of the main queue; any other front
    // event stays queued. The player comes from Value[0]. A 0 or unknown player counts as a
    // dropped event. A known player gets an effect object of their own for the ability.
    const EvPack* f = Queues().Front(kMainQueue);
    const int kind = f ? f->Kind : 0;
    if (kind == EVKIND::TAMSIEL || kind == EVKIND::ODESTINE || kind == EVKIND::YARROWEN || kind == EVKIND::SORREL) {
        EvPack ev;
        Queues().Take(kMainQueue, kind, &ev);
        CGamePlayer* p = ev.Value[0] != 0 ? World().FindPlayerD("CCardEffect::Princess", __LINE__, ev.Value[0]) : nullptr;
        if (!p) {
            if (CBattle* b = Battle()) ++b->DroppedEvents;
        } else {
            CCardEffect effect(p);
            switch (kind) {
                case EVKIND::TAMSIEL: effect.PrincessTamsiel(); break;
                case EVKIND::ODESTINE: effect.PrincessOdestine(); break;
                case EVKIND::YARROWEN: effect.PrincessYarrowen(); break;
                // The outer condition limits `kind` to four values, so this default branch is
                // reached only for SORREL.
                default: effect.PrincessSorrel(); break;
            }
        }
    }
    return RulesUi().InGameScene() ? 0 : -1;
}

namespace {
void AdvancePhase(CBattle* b) {
    // Checks that the phase is below 4, then ends it. Tamsiel and Odestine call this after raising
    // their BUY events, even when they raised none.
    const int Phase = b->Phase;
    VM_ASSERT(Phase<4);
    b->EndPhase();
}
}  // namespace

int CCardEffect::PrincessTamsiel() {
    CBattle* b = Battle();
    if (!b || !Player) return 0;
    // The count is clamped to 0..5 and then to the royal maids left in the supply. For example, a
    // choice of 4 with 3 maids left raises 3 BUY events.
    int count = RulesUi().LeadMaidChoice();
    if (CIntelligence* cpu = TimeoutAnswerer(Player)) count = cpu->TamsielMaids();
    count = std::clamp(count, 0, 5);
    count = std::min<int>(count, static_cast<int>(b->Supply[SLOT::ROYALMAID].Cards.size()));
    for (int i = 0; i < count; ++i) Raise(EVKIND::BUY, Player->PlayerNumber, SLOT::ROYALMAID, 0);
    AdvancePhase(b);
    return 0;
}

int CCardEffect::PrincessOdestine() {
    CBattle* b = Battle();
    if (!b || !Player) return 0;
    MarketPickRequest req;
    req.Prompt = "獲得するコスト[5]以下のカードを\n二枚選んでください...\n（X/右CLICK: 選択終了，ESC: 選択リセット）";
    // twice[s] marks a slot holding at least two cards. Only such a slot may be taken by both
    // picks. A slot is eligible when its top card costs 5 or less.
    std::uint8_t twice[kPickSlots] = {};
    for (int s = 0; s <= SLOT::DUKE; ++s) {
        const CCard* top = b->Supply[s].Top();
        if (!top || top->Cost() > 5) continue;
        req.Eligible[s] = 1;
        twice[s] = b->Supply[s].Cards.size() >= 2 ? 1 : 0;
    }
    int slots[2] = {-1, -1};
    int n = RulesUi().PickMarketPair(req, twice, slots);
    if (CIntelligence* cpu = TimeoutAnswerer(Player)) {
        cpu->OdestinePicks(slots);
        // The computer's pair gives n: a -1 in the first slot means 0 picks, a -1 in the second
        // means 1, and otherwise 2.
        n = slots[0] < 0 ? 0 : slots[1] < 0 ? 1 : 2;
    }
    for (int i = 0; i < n && i < 2; ++i) {
        const int s = slots[i];
        if (s < 0 || s >= kPickSlots || !req.Eligible[s]) continue;
        // Ineligible picks are skipped without ending the loop. A second pick of the first pick's
        // slot is dropped unless that slot had two cards.
        if (i == 1 && s == slots[0] && !twice[s]) continue;
        Raise(EVKIND::BUY, Player->PlayerNumber, s, 0);
    }
    AdvancePhase(b);
    return 0;
}

int CCardEffect::PrincessYarrowen() {
    CGamePlayer* p = Player;
    if (!p || !Battle()) return 0;
    // Both early exits come before PRINCESS_USED is raised, so the ability is not marked as used.
    if (p->Hand.empty()) {
        Message("手札がありませんでした...");
        return 0;
    }
    auto notCurse = [](const CCard& c) { return !IsCurse(c); };
    if (CountIf(p->Hand, notCurse) == 0) {
        Message("手札に呪い以外のカードがありませんでした...");
        return 0;
    }
    HandSelectRequest req;
    req.Mode = HandSelectRequest::ONE;
    req.Prompt = "捨てるカードを選んでください（呪い以外）...\n（Z/Click: 選択，X/右Click: 選択終了）";
    req.Hand = &p->Hand;
    req.Eligible = Eligible(p->Hand, notCurse);
    req.Cancel = true;
    std::vector<int> pos;
    int r = RulesUi().SelectHand(req, pos);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) r = HandAnswer(cpu->ChooseYarrowen().hand, pos);
    // A cancel, an empty answer, a position past the hand or a curse ends the ability before any
    // event is raised.
    if (r != 0 || pos.empty() || pos[0] >= static_cast<int>(p->Hand.size()) || !req.Eligible[pos[0]]) {
        Message("効果を発動しませんでした...");
        return 0;
    }
    // The serial is read before the discard event, which removes the card from the hand.
    const int serial = p->Hand[pos[0]]->Serial;
    Raise(EVKIND::ABILITY_FLAGS, p->PlayerNumber, ABILITY::PRINCESS_USED);
    LogAll(p->PlayerNumber, CARDID::P04_YARROWEN, p->Name + "がヤロウェンの能力を使いました。");
    Raise(EVKIND::HAND_TO_DISCARD, p->PlayerNumber, serial, -1);
    // The Discard is checked for an action only after Flush, so the check and the pick see the
    // pile after the discard event.
    Flush();
    if (!p->HasCardOfType(PILE::DISCARD, CARDTYPE::ACTION)) {
        Message("捨て札に行動カードがありません...");
        return 0;
    }
    // emptyFlag 0 and ownView 0 are passed, so the dialog is told to show p's Discard. The
    // computer player's answer is a Discard position, which is turned into a serial.
    const int pick = z_PickFromPile(PILE::DISCARD, p->PlayerNumber, "拾う行動カードを選んでください...\n（Z/CLICK: 決定）",
                                    CARDTYPE::ACTION, 0, 0, 0,
                                    [p](CIntelligence& cpu) { return SerialAt(p->Discard, cpu.YarrowenTake()); });
    if (pick >= 0) Raise(EVKIND::DISCARD_TO_HAND, p->PlayerNumber, pick);
    return 0;
}

int CCardEffect::PrincessSorrel() {
    CGamePlayer* p = Player;
    CBattle* b = Battle();
    if (!p || !b) return 0;
    // A card is offered when it is neither a territory nor a curse, and the ability needs two such
    // cards in hand.
    auto offered = [](const CCard& c) { return !c.Is(CARDTYPE::TERRITORY | CARDTYPE::CURSE); };
    if (CountIf(p->Hand, offered) < 2) {
        Message("効果発動に必要なカードが足りません...");
        return 0;
    }
    HandSelectRequest req;
    req.Mode = HandSelectRequest::TWO_NAMES;
    req.Prompt = "手札から領地と呪い以外で\n異なる名前のカードを二枚選んで下さい...\n（Z/Click: 選択，X/右Click: 選択終了）";
    req.Hand = &p->Hand;
    req.Eligible = Eligible(p->Hand, offered);
    req.Cancel = true;
    std::vector<int> pos;
    int r = RulesUi().SelectHand(req, pos);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) {
        const CIntelligence::SorrelChoice c = cpu->ChooseSorrel();
        r = c.first < 0 ? HandAnswer(-1, pos) : HandAnswer({c.first, c.second}, pos);
    }
    const int n = static_cast<int>(p->Hand.size());
    // Both positions must be distinct, within the hand and eligible. This check does not compare
    // the two cards' names.
    if (r != 0 || pos.size() < 2 || pos[0] == pos[1] || pos[0] < 0 || pos[1] < 0 || pos[0] >= n || pos[1] >= n ||
        !req.Eligible[pos[0]] || !req.Eligible[pos[1]]) {
        Message("効果を発動しませんでした...");
        return 0;
    }
    // CardPtr copies are held so that both costs can still be read after the purge events.
    const CardPtr first = p->Hand[pos[0]];
    const CardPtr second = p->Hand[pos[1]];
    Raise(EVKIND::ABILITY_FLAGS, p->PlayerNumber, ABILITY::PRINCESS_USED);
    LogAll(p->PlayerNumber, CARDID::P07_SORREL, p->Name + "がソレルの能力を使いました。");
    Raise(EVKIND::PURGE, p->PlayerNumber, first->Serial, 0);
    Raise(EVKIND::PURGE, p->PlayerNumber, second->Serial, 0);
    // Worked example: cards costing 3 and 4 give a target of 6, and only slots whose top card
    // costs exactly 6 become eligible.
    const int target = first->Cost() + second->Cost() - 1;
    MarketPickRequest market;
    char text[160];
    std::snprintf(text, sizeof text, "手札に加えるコスト[%d]のカードを\nマーケットから選んでください...", target);
    market.Prompt = text;
    bool any = false;
    for (int s = 0; s <= SLOT::DUKE; ++s) {
        const CCard* top = b->Supply[s].Top();
        if (top && top->Cost() == target) {
            market.Eligible[s] = 1;
            any = true;
        }
    }
    // By this point the used flag, the log line and both purges have already been raised; the
    // ability ends with nothing gained.
    if (!any) {
        std::snprintf(text, sizeof text, "コスト[%d]のマーケットはありませんでした。", target);
        RulesUi().ShowMessage(text);
        return 0;
    }
    int slot = RulesUi().PickMarket(market);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) slot = cpu->SorrelSlot(target);
    // An out-of-range or ineligible slot from the dialog or the computer player gains nothing.
    if (slot < 0 || slot >= kPickSlots || !market.Eligible[slot]) return 0;
    Raise(EVKIND::GAIN_TO_HAND, p->PlayerNumber, slot, 0);
    return 0;
}
