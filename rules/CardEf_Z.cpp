// Common card effects: the market cards that are neither attacks nor
// defences, and the later or activated steps of cards (the lender's debt, the
// supply's return, the buyout purchase, the royal colony's ability).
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
#include "rules/Network.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

using namespace cardfx;

namespace {

// Used as the Discard test in DraftCard and Pigeon.
bool NotTerritory(const CCard& c) { return !c.Is(CARDTYPE::TERRITORY); }

// The first card of an id in a pile, or null.
const CCard* FirstOf(const Pile& pile, int id) {
    // Pile order decides which card is returned when a pile holds several cards of the same id.
    for (const auto& c : pile)
        if (c->Id == id) return c.get();
    return nullptr;
}

// Whether a market slot (0..12) has a top card that passes.
template <class Test>
bool AnyMarketSlot(const CBattle& b, Test test) {
    // Checks the same slots, 0 to DUKE, that z_PickMarket offers.
    for (int s = 0; s <= SLOT::DUKE; ++s)
        if (const CCard* top = b.Supply[s].Top(); top && test(*top)) return true;
    return false;
}

// The sub-types of the league: label and ability flag.
struct LeagueType {
    const char* label;
    int flag;
};
// Indexed by League's choice, 0 to 4; the flag is raised and the label appears in the message.
constexpr LeagueType kLeague[5] = {{"侍女", ABILITY::LEAGUE_MAID},
                                   {"兵力", ABILITY::LEAGUE_MILITARY},
                                   {"商人", ABILITY::LEAGUE_MERCHANT},
                                   {"魔法", ABILITY::LEAGUE_MAGIC},
                                   {"計略", ABILITY::LEAGUE_SCHEME}};

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch

int CCardEffect::Common(const CardPtr& card) {
    // The first group returns from inside its switch, so a card from that group never reaches the
    // interactive switch.
    CBattle* b = Battle();
    if (!card || !Player || !b) return 0;
    const int user = Player->PlayerNumber;
    // The group every user runs, computer players included.
    switch (card->Id) {
        case CARDID::C05_SWIDDEN:
            // An empty curse pile ends the effect before the SWIDDEN flag is raised.
            if (b->CursePile.Cards.empty()) {
                Message("呪いがマーケットにありませんでした...");
                return 0;
            }
            Raise(EVKIND::GAIN_CURSE, user, -1);
            Raise(EVKIND::ABILITY_FLAGS, user, ABILITY::SWIDDEN);
            return 0;
        case CARDID::C10_LENDER:
            Raise(EVKIND::ABILITY_FLAGS, user, ABILITY::LENDER);
            Raise(EVKIND::BONUS, user, 2, 1);
            return 0;
        case CARDID::C14_SUPPLY:
            Raise(EVKIND::ABILITY_FLAGS, user, ABILITY::END_OF_BUY);
            Raise(EVKIND::BONUS, user, 0, 1);
            return 0;
        case CARDID::C15_BANK: {
            int k = 1;
            // Counts banks, cities and metropolises in Used, leaving out the last card in Used.
            // For example, Used = [City, Bank, Bank] gives k = 1 + 2 = 3 coins.
            for (std::size_t i = 0; i + 1 < Player->Used.size(); ++i) {
                const int id = Player->Used[i]->Id;
                if (id == CARDID::C15_BANK || id == CARDID::B02_CITY || id == CARDID::B03_METROPOLIS) ++k;
            }
            Raise(EVKIND::COIN, user, k);
            return 0;
        }
        case CARDID::C16_BROKER:
            Raise(EVKIND::ABILITY_FLAGS, user, ABILITY::BROKER);
            return 0;
        default:
            break;
    }
    // The interactive group: only for a card that needs a choice, and only for
    // a human (a computer player makes these choices itself).
    if (!(card->Data && card->Data->Interactive) || Player->PlayedByAi()) return 0;
    switch (card->Id) {
        case CARDID::C01_DONATION: return Donation();
        case CARDID::C03_FOUNTAIN: return Fountain();
        case CARDID::C04_DRAFTCARD: return DraftCard();
        case CARDID::C06_TRADINGSHIP: return TradingShip();
        case CARDID::C07_RAM: return Ram();
        case CARDID::C08_TREASURE: return Treasure();
        case CARDID::C09_SHINOBI: return Shinobi(card);
        case CARDID::C11_LIBRARY: return Library();
        case CARDID::C12_ASTROREADER: return Astroreader();
        case CARDID::C13_CITYDEVELOP: return CityDevelop();
        case CARDID::C17_VENTURER: return Venturer();
        case CARDID::C19_FAIRIES: return Fairies();
        case CARDID::C20_PIGEON: return Pigeon();
        case CARDID::C21_TAXATION: return Taxation();
        case CARDID::C22_TRADER: return Trader();
        case CARDID::C24_MININGTOWN: return MiningTown();
        case CARDID::C25_LEAGUE: return League();
        case CARDID::C26_TALLY: return Tally();
        // The cards named here have no choice to make, so nothing more is done.
        default: return 0;   // C02_HORSE, C18_ALCHEMIST, C23_PORTTOWN: fixed values only
    }
}

// ---------------------------------------------------------------------------
// The interactive group

int CCardEffect::Donation() {
    CGamePlayer* p = Player;
    // At least one coin and a non-empty hand are needed. A cancel is announced to every machine
    // through MessageAll.
    if (Battle()->Coins < 1) {
        Message("コインが足りませんでした...");
        return 0;
    }
    if (p->Hand.empty()) {
        Message("手札がありませんでした...");
        return 0;
    }
    HandSelectRequest req;
    req.Prompt = "追放するカードを選んでください...\n（Z/Click: 選択，X/右Click: キャンセル）";
    req.Hand = &p->Hand;
    req.Eligible.assign(p->Hand.size(), 1);
    req.Cancel = true;
    std::vector<int> pos;
    int r = RulesUi().SelectHand(req, pos);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) r = HandAnswer(cpu->DonationPurge(), pos);
    if (r != 0 || pos.empty() || pos[0] >= static_cast<int>(p->Hand.size())) {
        MessageAll("%sは寄付金を払いませんでした...", p->Name.c_str());
        return 0;
    }
    const CCard& card = *p->Hand[pos[0]];
    // The image is read before the purge is raised, so the notice can still show the card.
    const int image = card.Image();
    Raise(EVKIND::PURGE, p->PlayerNumber, card.Serial, -1);
    Raise(EVKIND::COIN, p->PlayerNumber, -1);
    LocalNotice(p->PlayerNumber, "カードを寄付しました。\n\n", &image, 1);
    return 0;
}

int CCardEffect::Fountain() {
    CGamePlayer* p = Player;
    if (p->Hand.empty()) {
        Message("手札がありませんでした...");
        return 0;
    }
    if (p->Deck.empty() && p->Discard.empty()) {
        Message("山札も捨て札もありませんでした...");
        return 0;
    }
    HandSelectRequest req;
    req.Mode = HandSelectRequest::TOGGLE;
    req.Prompt = "捨てる手札を選んでください...\n（Z/Click: 選択，X/右Click: 選択終了）";
    req.Hand = &p->Hand;
    req.Eligible.assign(p->Hand.size(), 1);
    std::vector<int> pos;
    int r = RulesUi().SelectHand(req, pos);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) r = HandAnswer(cpu->FountainDiscards(), pos);
    // A negative r is a cancel.
    if (r < 0) return 0;
    // The positions are sorted and deduplicated, and any at or past the hand size are dropped from
    // the back. For example, {4, 1, 4} with a five-card hand becomes {1, 4}.
    std::sort(pos.begin(), pos.end());
    pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
    while (!pos.empty() && pos.back() >= static_cast<int>(p->Hand.size())) pos.pop_back();
    if (pos.empty()) return 0;
    CBattle::RaiseRecord(EVKIND::HAND_FLAGS_TO_DISCARD, HandFlagsRecord(p->PlayerNumber, pos),
                         RelayCodeOf(EVKIND::HAND_FLAGS_TO_DISCARD));
    // Draws as many cards as positions were discarded.
    Raise(EVKIND::DRAW, p->PlayerNumber, static_cast<int>(pos.size()));
    return 0;
}

int CCardEffect::DraftCard() {
    CGamePlayer* p = Player;
    if (CountIf(p->Discard, NotTerritory) == 0) {
        Message("領地以外のカードが捨て札にありませんでした...");
        return 0;
    }
    // The coin count caps the number of picks, and negative coins count as 0. With 0 coins,
    // z_PickMultiple returns an empty list, so nothing is moved or paid.
    const int coins = std::max(Battle()->Coins, 0);
    char prompt[192];
    std::snprintf(prompt, sizeof prompt, "領地以外のカードを選んで下さい...（最大%d枚）\n（Z/CLICK: 決定、X/右CLICK: リセット）",
                  coins);
    std::vector<int> picked;
    if (z_PickMultiple(0, p->PlayerNumber, picked, prompt, 0, PILE::DISCARD, CARDTYPE::TERRITORY, coins,
                       [](CIntelligence& cpu) { return cpu.DraftCardPicks(); }) < 0)
        return 0;
    if (picked.empty()) return 0;
    CBattle::RaiseRecord(EVKIND::CARDS_TO_DECK_TOP, ToDeckTopRecord(p->PlayerNumber, PILE::DISCARD, true, picked),
                         RelayCodeOf(EVKIND::CARDS_TO_DECK_TOP));
    // One coin is paid per card. For example, 3 picks cost 3 coins.
    Raise(EVKIND::COIN, p->PlayerNumber, -static_cast<int>(picked.size()));
    return 0;
}

int CCardEffect::TradingShip() {
    int i = RulesUi().TradingShipChoice();
    if (CIntelligence* cpu = TimeoutAnswerer(Player)) i = cpu->TradingShipPick();
    // Any answer other than 0 or 1 does nothing.
    if (i == 0) Raise(EVKIND::COIN, Player->PlayerNumber, 2);
    else if (i == 1) Raise(EVKIND::DRAW, Player->PlayerNumber, 2);
    return 0;
}

int CCardEffect::Ram() {
    CWorld& w = World();
    // Up to three opponents are visited in OpponentOrder. A missing player, the user or a player
    // who has left gets an empty column. A column lists the Dependency positions whose card has
    // Keep set.
    int order[3];
    OpponentOrder(Player->PlayerNumber, order);
    RamColumn cols[3];
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        CGamePlayer* q = w.FindPlayerD("CCardEffect::Ram", __LINE__, order[i], true);
        if (!q || q == Player || HasLeft(*q)) continue;
        cols[i].PlayerNumber = q->PlayerNumber;
        cols[i].Name = q->Name;
        for (int d = 0; d < static_cast<int>(q->Dependency.size()); ++d) {
            if (!q->Dependency[d]->Keep) continue;
            cols[i].Positions.push_back(d);
            cols[i].Kept.push_back(q->Dependency[d]->Keep);
        }
        if (!cols[i].Positions.empty()) any = true;
    }
    if (!any) return 0;
    int chosen[3] = {0, 0, 0};
    int r = RulesUi().RamChoice(cols, chosen);
    if (TimeoutAnswerer(Player)) {
        // The computer player chooses one target per column from that column's size alone.
        for (int i = 0; i < 3; ++i) chosen[i] = CIntelligence::RamTarget(static_cast<int>(cols[i].Positions.size()));
        r = 0;
    }
    if (r < 0) return 0;
    for (int i = 0; i < 3; ++i) {
        const int n = static_cast<int>(cols[i].Positions.size());
        if (n == 0) continue;
        // A choice outside the column falls back to its first position. Each non-empty column
        // raises one event carrying the Dependency position and the owner's number.
        const int k = (chosen[i] >= 0 && chosen[i] < n) ? chosen[i] : 0;
        Raise(EVKIND::KEPT_TO_DISCARD, Player->PlayerNumber, cols[i].Positions[k], cols[i].PlayerNumber);
    }
    return 0;
}

int CCardEffect::Treasure() {
    CBattle* b = Battle();
    if (b->MarketDeck.empty()) {
        Message("サプライが空でした...");
        return 0;
    }
    // The top of the market deck is its back element.
    int i = RulesUi().TreasureChoice(*b->MarketDeck.back());
    if (CIntelligence* cpu = TimeoutAnswerer(Player)) i = cpu->TreasureGains(*b->MarketDeck.back()) ? 0 : 1;
    // 0 gains the top card, 1 exiles it, and any other answer does nothing.
    if (i == 0) Raise(EVKIND::GAIN_MARKET_TOP, Player->PlayerNumber);
    else if (i == 1) Raise(EVKIND::MARKET_TOP_TO_EXILE, Player->PlayerNumber);
    return 0;
}

int CCardEffect::Shinobi(const CardPtr& card) {
    CGamePlayer* p = Player;
    // The CountIf pre-check uses the same test as the pick's include/exclude pair.
    auto copyable = [](const CCard& c) { return c.Is(CARDTYPE::ACTION) && !c.Is(CARDTYPE::NO_SHINOBI_COPY); };
    if (CountIf(p->Discard, copyable) == 0) {
        Message("捨て札にシノビ以外の行動カードがありませんでした...");
        return 0;
    }
    // ownView is 1 here, so the dialog is not given a player or pile to view.
    const int serial = z_PickFromPile(PILE::DISCARD, p->PlayerNumber, "コピーする行動カードを選んで下さい...\n（Z/CLICK: 決定）",
                                      CARDTYPE::ACTION, 0, CARDTYPE::NO_SHINOBI_COPY, 1,
                                      [p](CIntelligence& cpu) { return SerialAt(p->Discard, cpu.ShinobiCopy()); });
    if (serial < 0) return 0;
    // The card is looked up again by serial; a miss ends the effect quietly.
    const CardPtr picked = p->CardInPile(serial, PILE::DISCARD);
    if (!picked) return 0;
    // The Shinobi card takes the copied card's type before the copied card is used with
    // kHeldLifetime.
    Raise(EVKIND::CARD_STATE, p->PlayerNumber, card->Serial, picked->Type);
    const int image = picked->Image();
    EffectNotice(p->PlayerNumber, std::string("シノビで") + picked->Name() + "をコピーしました", &image, 1);
    RaiseLong(EVKIND::USE_OTHER_CARD, p->PlayerNumber, serial, PILE::DISCARD, kHeldLifetime);
    return 0;
}

int CCardEffect::Library() {
    CGamePlayer* p = Player;
    const int user = p->PlayerNumber;
    auto libraryPick = [p](CIntelligence& cpu) { return SerialAt(p->Discard, cpu.LibraryPick()); };
    // emptyFlag 1 with SUCCESSION excluded: -2 means no card can be picked, while -1 is a cancel,
    // which draws one card.
    const int first = z_PickFromPile(PILE::DISCARD, user,
                                     "山札の下から二番目に置くカードを選んで下さい...\n（Z/CLICK: 決定、X/右CLICK: キャンセルしカードを一枚引く）",
                                     0, 1, CARDTYPE::SUCCESSION, 1, libraryPick);
    if (first == -2) {
        bool draw = RulesUi().AskYesNo("捨て山がありません。\nカードを一枚引きますか？\n\n");
        // The computer player draws when its pick is negative.
        if (CIntelligence* cpu = TimeoutAnswerer(p)) draw = cpu->LibraryPick() < 0;   // it draws when it takes nothing
        if (draw) Raise(EVKIND::DRAW, user, 1);
        return 0;
    }
    if (first < 0) {
        Raise(EVKIND::DRAW, user, 1);
        return 0;
    }
    Raise(EVKIND::DISCARD_TO_DECK_BOTTOM, user, first, PILE::DECK);
    // Flush comes before the second pick, so the Discard read there reflects the first move.
    Flush();
    // This check only looks for an empty Discard. If the Discard holds only SUCCESSION cards, the
    // second pick returns -2, which is ignored.
    if (p->Discard.empty()) {
        Message("捨て札にカードがありません...");
        return 0;
    }
    const int second = z_PickFromPile(PILE::DISCARD, user,
                                      "山札の一番下に置くカードを選んで下さい...\n（Z/CLICK: 決定、X/右CLICK: 選ばない）", 0, 1,
                                      CARDTYPE::SUCCESSION, 1, libraryPick);
    if (second >= 0) Raise(EVKIND::DISCARD_TO_DECK_BOTTOM, user, second, PILE::DECK);
    return 0;
}

int CCardEffect::Astroreader() {
    CGamePlayer* p = Player;
    const int user = p->PlayerNumber;
    // The number of actions used sets how many top Deck cards are looked at. When the Deck is
    // short, the Discard is shuffled in first and n is capped at the Deck's size.
    int n = p->CountActionsUsed();
    if (static_cast<int>(p->Deck.size()) < n) {
        Raise(EVKIND::SHUFFLE_DISCARD_IN, user);
        Flush();
        if (p->Deck.empty()) {
            Message("山札がありませんでした...");
            return 0;
        }
        n = std::min<int>(n, static_cast<int>(p->Deck.size()));
    }
    std::vector<int> picked;
    // Passing count n limits the candidates to the top n Deck cards. A cancel returns before any
    // card moves or is drawn.
    if (n > 0 &&
        z_PickMultiple(n, user, picked,
                       "山札に残すカードを選んで下さい（先に選んだ方が上になります）...\n（Z/CLICK: 決定、X/右CLICK: リセット）", 0,
                       PILE::DECK, 0, -1, [n](CIntelligence& cpu) { return cpu.AstroreaderKeeps(n); }) < 0)
        return 0;
    if (n > 0) {
        // The top n cards go to the Discard, and the picked ones from there
        // back on top, in that order on every machine.
        Raise(EVKIND::DECK_TOPS_TO_DISCARD, user, n, -1);
    }
    // The record is marked not known. By the header's rule, the first card picked ends on top.
    if (!picked.empty())
        CBattle::RaiseRecord(EVKIND::CARDS_TO_DECK_TOP, ToDeckTopRecord(user, PILE::DISCARD, false, picked),
                             RelayCodeOf(EVKIND::CARDS_TO_DECK_TOP));
    // One card is drawn even when n is 0.
    Raise(EVKIND::DRAW, user, 1);
    return 0;
}

int CCardEffect::CityDevelop() {
    CGamePlayer* p = Player;
    CBattle* b = Battle();
    if (p->Hand.empty()) {
        Message("手札がありませんでした...");
        return 0;
    }
    const CCard* village = FirstOf(p->Hand, CARDID::B01_VILLAGE);
    const CCard* city = FirstOf(p->Hand, CARDID::B02_CITY);
    // Village→City is offered with at least 1 coin; City→Metropolis with at least 2.
    const bool offer0 = village && b->Coins >= 1;
    const bool offer1 = city && b->Coins >= 2;
    int i = RulesUi().CityDevelopChoice(offer0, offer1);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) i = cpu->CityDevelopPick();
    // The answer must name an offered option, since a computer player's answer bypasses the offer.
    if ((i != 0 || !offer0) && (i != 1 || !offer1)) {
        MessageAll("%sは都市開発をしませんでした...", p->Name.c_str());
        return 0;
    }
    const int user = p->PlayerNumber;
    const CCard* purged = i == 0 ? village : city;
    const int slot = i == 0 ? SLOT::CITY : SLOT::METROPOLIS;
    // The purge and the payment are raised before the supply is checked, so an empty target slot
    // still costs the card and the coins.
    Raise(EVKIND::PURGE, user, purged->Serial, -1);
    Raise(EVKIND::COIN, user, i == 0 ? -1 : -2);
    if (b->Supply[slot].Cards.empty()) {
        RulesUi().ShowMessage(i == 0 ? "マーケットに都市が足りません。" : "マーケットに大都市が足りません。");
        return 0;
    }
    Raise(EVKIND::GAIN_TO_HAND, user, slot, 0);
    return 0;
}

int CCardEffect::Venturer() {
    CGamePlayer* p = Player;
    CBattle* b = Battle();
    if (b->Coins < 1) {
        Message("コインが足りませんでした...");
        return 0;
    }
    if (p->Hand.empty()) {
        Message("手札がありませんでした...");
        return 0;
    }
    auto notCurse = [](const CCard& c) { return !IsCurse(c); };
    if (CountIf(p->Hand, notCurse) == 0) {
        Message("手札に呪いしかありません...");
        return 0;
    }
    HandSelectRequest req;
    req.Prompt = "追放する呪い以外のカードを選んでください...\n（右CLICK: 追放しない）";
    req.Hand = &p->Hand;
    req.Eligible = Eligible(p->Hand, notCurse);
    req.Cancel = true;
    std::vector<int> pos;
    int r = RulesUi().SelectHand(req, pos);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) r = HandAnswer(cpu->VenturerPurge(), pos);
    if (r != 0 || pos.empty() || pos[0] >= static_cast<int>(p->Hand.size()) || !req.Eligible[pos[0]]) {
        MessageAll("%sは冒険をしませんでした...", p->Name.c_str());
        return 0;
    }
    const CCard& card = *p->Hand[pos[0]];
    // Worked example: a purged card costing 4 lets the player gain a card costing up to 6.
    const int limit = card.Cost() + 2;
    Raise(EVKIND::PURGE, p->PlayerNumber, card.Serial, -1);
    if (!AnyMarketSlot(*b, [limit](const CCard& c) { return c.Cost() <= limit; })) {
        Message("獲得できるマーケットがありませんでした...");
        return 0;
    }
    char prompt[160];
    // A line break is added before the word for a two-digit limit.
    std::snprintf(prompt, sizeof prompt, "獲得するコスト[%d]以下の%sカードを選んでください...", limit, limit > 9 ? "\n" : "");
    const int slot =
        z_PickMarket(prompt, 0, 0, limit, 0, 0, [&card](CIntelligence& cpu) { return cpu.VenturerGain(card); });
    if (slot < 0) return 0;
    Raise(EVKIND::BUY, p->PlayerNumber, slot, 0);
    // The coin is paid only after a slot was chosen; a cancel after the purge pays nothing.
    Raise(EVKIND::COIN, p->PlayerNumber, -1);
    return 0;
}

int CCardEffect::Fairies() {
    CGamePlayer* p = Player;
    const int user = p->PlayerNumber;
    // Negative counters count as 0 in the total.
    auto total = [p] {
        int t = 0;
        for (int k = 0; k < TOKEN::MAX; ++k) t += std::max(p->Counter[k], 0);
        return t;
    };
    const int held = total();
    // The computer player's plan, made at the first choice it answers; the
    // removals it plans follow the one already made.
    CIntelligence::FairyPlan plan;
    int planAt = -1;   // the removal it was made at (2: the increase)
    auto cpuPlan = [&](CIntelligence& cpu, int at) -> const CIntelligence::FairyPlan& {
        // The plan is made once, at the first choice the computer player answers. planAt records
        // that step, so removed[run - planAt] picks the matching planned removal. For example, a
        // plan made at run 1 gives removed[0] for that run.
        if (planAt < 0) plan = cpu.FairiesPlan(), planAt = at;
        return plan;
    };
    int i = RulesUi().FairyChoice(held >= 2);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) i = cpuPlan(*cpu, 0).convert ? 1 : 0;
    if (i == 0) {
        // The coin counter is capped at 2.
        if (p->Counter[TOKEN::COIN] < 2) Raise(EVKIND::COUNTER, user, TOKEN::COIN, 1);
        else Message("コインカウンターが既に2個あります...");
        return 0;
    }
    if (i != 1) return 0;
    if (held < 2) {
        Message("カウンターの数が足りませんでした...");
        return 0;
    }
    for (int run = 0; run < 2; ++run) {
        int counts[TOKEN::MAX];
        for (int k = 0; k < TOKEN::MAX; ++k) counts[k] = p->Counter[k];
        int kind = RulesUi().FairyCounterPick("取り除くカウンターを2つ選んでください...\n\n\n", counts);
        if (CIntelligence* cpu = TimeoutAnswerer(p)) kind = cpuPlan(*cpu, run).removed[run - planAt];
        // An invalid kind, or a kind with no counter, ends the effect, possibly after the first
        // removal was already made.
        if (kind < 0 || kind >= TOKEN::MAX || counts[kind] < 1) return 0;
        // A royal counter is removed through the colony mode rather than by token kind.
        if (kind == TOKEN::ROYAL) Raise(EVKIND::COUNTER, user, -1, COLONYMODE::COUNTER);
        else Raise(EVKIND::COUNTER, user, kind, -1);
        Flush();
    }
    // Holding exactly 2 means both were removed, so nothing is left to increase.
    if (held == 2) {
        RulesUi().ShowMessage("カウンターが空になりました。効果を終了します");
        return 0;
    }
    int counts[TOKEN::MAX];
    for (int k = 0; k < TOKEN::MAX; ++k) counts[k] = p->Counter[k];
    int kind = RulesUi().FairyCounterPick("増やすカウンターを選んでください...\n\n\n", counts);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) kind = cpuPlan(*cpu, 2).add;
    if (kind < 0 || kind >= TOKEN::MAX) return 0;
    // A royal increase goes to the first Royal Colony in Dependency that already has a counter;
    // with none, nothing is added.
    if (kind == TOKEN::ROYAL) {
        for (const auto& c : p->Dependency)
            if (c->Id == CARDID::S01_ROYALCOLONY && c->Counter > 0) {
                Raise(EVKIND::COUNTER, user, c->Serial, COLONYMODE::COUNTER);
                break;
            }
        return 0;
    }
    Raise(EVKIND::COUNTER, user, kind, 1);
    return 0;
}

int CCardEffect::Pigeon() {
    CGamePlayer* p = Player;
    const int actions = p->CountActionsUsed();
    const bool pickable = CountIf(p->Discard, NotTerritory) > 0;
    // The pick option is offered only with at least two actions used and a non-territory card in
    // the Discard. Both conditions are checked again below, because a computer player's answer
    // bypasses the offer.
    int i = RulesUi().PigeonChoice(actions >= 2 && pickable);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) i = cpu->PigeonPick() >= 0 ? 1 : 0;
    if (i == 0) {
        Raise(EVKIND::DRAW, p->PlayerNumber, 1);
        return 0;
    }
    if (i != 1) return 0;
    if (actions < 2) {
        Message("行動カードをプレイしていません...");
        return 0;
    }
    if (!pickable) {
        Message("捨て札に領地以外のカードがありませんでした...");
        return 0;
    }
    const int serial = z_PickFromPile(PILE::DISCARD, p->PlayerNumber, "拾うカードを選んでください...\n（Z/CLICK: 決定）", 0, 0,
                                      CARDTYPE::TERRITORY, 0,
                                      [p](CIntelligence& cpu) { return SerialAt(p->Discard, cpu.PigeonPick()); });
    if (serial >= 0) Raise(EVKIND::DISCARD_TO_HAND, p->PlayerNumber, serial);
    return 0;
}

int CCardEffect::Taxation() {
    CBattle* b = Battle();
    // The taxer pays no tax itself: a flag of the game, set on every machine.
    Raise(EVKIND::ABILITY_FLAGS, Player->PlayerNumber, ABILITY::NO_TAX);
    Flush();
    int open = 0;
    for (int s = 0; s <= SLOT::DUKE; ++s)
        if (!b->Supply[s].Cards.empty() && !b->Supply[s].Taxed) ++open;
    if (open == 0) {
        Message("課税できるマーケットがありませんでした...");
        return 0;
    }
    // cancel 1 and refuseTaxed 1 make the dialog cancellable and keep taxed slots out. Other slots
    // need a top card, the same condition as the `open` count.
    const int slot =
        z_PickMarket("課税するマーケットを選択してください...", 0, 0, 0, 1, 1, [](CIntelligence& cpu) { return cpu.TaxSlot(); });
    if (slot >= 0) Raise(EVKIND::TAX, Player->PlayerNumber, slot, -1);
    return 0;
}

int CCardEffect::Trader() {
    CGamePlayer* p = Player;
    const int user = p->PlayerNumber;
    // With fewer than two Deck cards, the Discard is shuffled in first. `before` is read
    // afterwards, so the cards added by the next event start at that index.
    if (p->Deck.size() < 2) {
        Raise(EVKIND::SHUFFLE_DISCARD_IN, user);
        Flush();
    }
    const std::size_t before = p->Discard.size();
    Raise(EVKIND::DECK_TOPS_TO_DISCARD, user, 2);
    Flush();
    if (p->Discard.empty()) {
        Message("捨て札がありませんでした...");
        return 0;
    }
    int images[2];
    int n = 0;
    // Only the cards the event added are shown, at most two.
    for (std::size_t i = before; i < p->Discard.size() && n < 2; ++i) images[n++] = p->Discard[i]->Image();
    LocalNotice(user, "カードが捨て札になりました", images, n);
    Flush();
    // The pick offers the whole Discard, not only the two cards just shown.
    const int serial =
        z_PickFromPile(PILE::DISCARD, user, "山札の一番上に置くカードを選んで下さい...\n（Z/CLICK: 決定）", 0, 0, 0, 0,
                       [p](CIntelligence& cpu) { return SerialAt(p->Discard, cpu.TraderPick()); });
    if (serial >= 0) Raise(EVKIND::CARD_TO_DECK_TOP, user, serial, PILE::DISCARD);
    return 0;
}

int CCardEffect::MiningTown() {
    CGamePlayer* p = Player;
    // Without a mine token the effect does nothing.
    if (p->Counter[TOKEN::MINE] < 1) return 0;
    bool use = RulesUi().AskYesNo("トークンを取り除き効果を発動しますか？\n");
    if (CIntelligence* cpu = TimeoutAnswerer(p)) use = cpu->MiningTownGain() >= 0;
    if (!use) return 0;
    // The token is removed before the market is checked, so it is spent even when nothing can be
    // gained. The check and the pick share the same SUCCESSION and cost-5 limits.
    Raise(EVKIND::COUNTER, p->PlayerNumber, TOKEN::MINE, -1);
    if (!AnyMarketSlot(*Battle(), [](const CCard& c) { return !c.Is(CARDTYPE::SUCCESSION) && c.Cost() <= 5; })) {
        Message("獲得できるマーケットがありませんでした...");
        return 0;
    }
    const int slot = z_PickMarket("獲得するコスト[5]以下のカードを選んでください...", 0, CARDTYPE::SUCCESSION, 5, 0, 0,
                                  [](CIntelligence& cpu) { return cpu.MiningTownGain(); });
    if (slot >= 0) Raise(EVKIND::BUY, p->PlayerNumber, slot, 0);
    return 0;
}

int CCardEffect::League() {
    int i = RulesUi().LeagueChoice();
    if (CIntelligence* cpu = TimeoutAnswerer(Player)) i = cpu->LeagueKind();
    // Any other value outside 0..4 is reported, and the messages still go out with an empty label.
    if (i == -1) return 0;   // the loop was stopped
    const char* label = "";
    if (i < 0 || i > 4) {
        ReportFatal("CCardEffect::Common", __LINE__, "モプシーがサブタイプを自分で作りました。");
    } else {
        label = kLeague[i].label;
        Raise(EVKIND::ABILITY_FLAGS, Player->PlayerNumber, kLeague[i].flag);
    }
    MessageAll("結盟の効果が発動しました:%s", label);
    LogAll(Player->PlayerNumber, CARDID::C25_LEAGUE, std::string("結盟の効果が発動しました:") + label);
    return 0;
}

int CCardEffect::Tally() {
    CGamePlayer* p = Player;
    int i = RulesUi().TallyChoice();
    // The computer player takes option 1 when it has a first card to purge.
    if (CIntelligence* cpu = TimeoutAnswerer(p)) i = cpu->TallyPurges().first >= 0 ? 1 : 0;
    if (i == 0) {
        Raise(EVKIND::DRAW, p->PlayerNumber, 2);
        return 0;
    }
    if (i != 1) return 0;
    if (!TwoNames(p->Hand, nullptr)) {
        Message("手札に異なる名前のカードがありませんでした...");
        return 0;
    }
    HandSelectRequest req;
    req.Mode = HandSelectRequest::TWO_NAMES;
    req.Prompt = "手札から異なる名前のカードを二枚選んで下さい...\n（Z/Click: 選択，X/右Click: 選択終了）";
    req.Hand = &p->Hand;
    req.Eligible.assign(p->Hand.size(), 1);
    std::vector<int> pos;
    int r = RulesUi().SelectHand(req, pos);
    if (CIntelligence* cpu = TimeoutAnswerer(p)) {
        const CIntelligence::TallyPurge t = cpu->TallyPurges();
        r = t.first < 0 ? HandAnswer(-1, pos) : HandAnswer({t.first, t.second}, pos);
    }
    // A cancel purges nothing.
    if (r < 0) return 0;
    const int n = static_cast<int>(p->Hand.size());
    // Exactly two distinct positions within the hand are required, and each failure is reported
    // separately. The two names are not compared here.
    if (pos.size() < 2) {
        ReportFatal("CCardEffect::Common", __LINE__, "モプシーが割符の発行を見過ごしました。");
        return 0;
    }
    if (pos.size() > 2 || pos[0] < 0 || pos[1] < 0 || pos[0] >= n || pos[1] >= n) {
        ReportFatal("CCardEffect::Common", __LINE__, "モプシーが割符の発行過多を見過ごしました。");
        return 0;
    }
    if (pos[0] == pos[1]) {
        ReportFatal("CCardEffect::Common", __LINE__, "モプシーが同じ割符を発行しました。");
        return 0;
    }
    const int a = p->Hand[pos[0]]->Serial, c = p->Hand[pos[1]]->Serial;
    Raise(EVKIND::PURGE, p->PlayerNumber, a, 0);
    Raise(EVKIND::PURGE, p->PlayerNumber, c, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Later and activated steps

int CCardEffect::Others(int serial, int playerNumber, int cardId) {
    // Returns -1 when the game scene is gone, either before or after the step runs.
    if (!RulesUi().InGameScene()) return -1;
    CBattle* b = Battle();
    if (!b) return 0;
    CGamePlayer* p = World().FindPlayerD("CCardEffect::Others", __LINE__, playerNumber);
    if (!p) return 0;
    CCardEffect effect(p);
    switch (cardId) {
        case CARDID::C10_LENDER:
            // Debt is 4 per lender bonus. For example, Bonus[2] of 2 adds 8 debt counters.
            if (p->Bonus[2] > 0) Raise(EVKIND::COUNTER, p->PlayerNumber, TOKEN::DEBT, 4 * p->Bonus[2]);
            break;
        case CARDID::C14_SUPPLY:
            // The return runs only when the supply's END_OF_BUY flag was set this turn.
            if (p->Ability & ABILITY::END_OF_BUY) effect.SupplyReturn();
            break;
        case CARDID::A02_BUYOUT: effect.Buyout(serial); break;
        case CARDID::S01_ROYALCOLONY: effect.RoyalColony(serial); break;
        default: break;
    }
    return RulesUi().InGameScene() ? 0 : -1;
}

int CCardEffect::SupplyReturn() {
    CGamePlayer* p = Player;
    auto returnable = [](const CCard& c) { return c.Is(CARDTYPE::ACTION) && !c.Is(CARDTYPE::NO_SUPPLY_RETURN); };
    if (CountIf(p->Used, returnable) == 0) {
        Message("行動カードがアクションボードにありませんでした...");
        return 0;
    }
    char prompt[192];
    std::snprintf(prompt, sizeof prompt,
                  "山札の一番上に置くアクションカードを選んで下さい...（～%d枚）\n（Z/CLICK: 決定、X/右CLICK: キャンセル）",
                  p->Bonus[0]);
    std::vector<int> picked;
    // A non-positive Bonus[0] gives a limit of 0, so z_PickMultiple returns an empty list and
    // nothing moves.
    const int most = std::max(p->Bonus[0], 0);
    auto cpuReturns = [p, most](CIntelligence& cpu) {
        return cpu.SupplyReturns(PickCandidates(PILE::USED, p->PlayerNumber, CARDTYPE::ACTION, CARDTYPE::NO_SUPPLY_RETURN, 0), most);
    };
    if (z_PickMultiple(0, p->PlayerNumber, picked, prompt, CARDTYPE::ACTION, PILE::USED, CARDTYPE::NO_SUPPLY_RETURN, most,
                       cpuReturns) < 0)
        return 0;
    // Each picked card gets its own event, raised in pick order.
    for (int s : picked) Raise(EVKIND::CARD_TO_DECK_TOP, p->PlayerNumber, s, PILE::USED);
    return 0;
}

int CCardEffect::Buyout(int ownerNumber) {
    CBattle* b = Battle();
    CGamePlayer* buyer = Player;
    // The buyer must have a buyout flag set. The owner must be another player still in the game.
    if (!(buyer->Ability & ABILITY::BUYOUT)) return 0;   // only after a buyout was used this turn
    CGamePlayer* owner = World().FindPlayerD("CCardEffect::Others", __LINE__, ownerNumber);
    if (!owner || owner == buyer) return 0;
    if (HasLeft(*owner)) {
        RulesUi().PlaySe(SE::BEEP);
        Message("脱落したプレイヤーからは購入できません...");
        return 0;
    }
    constexpr int kinds = CARDTYPE::ACTION | CARDTYPE::SUCCESSION;
    // emptyFlag 1: -2 means the owner has no known action or succession card to offer, and -1 is a
    // cancel.
    const int serial = z_PickFromPile(kPickBuyout, owner->PlayerNumber,
                                      "買収するカードを選んで下さい...\n(Z/CLICK: 購入, X/右CLICK: キャンセル)", kinds, 1, 0, 0,
                                      [owner](CIntelligence& cpu) {
                                          return cpu.BuyoutPick(PickCandidates(kPickBuyout, owner->PlayerNumber, kinds, 0, 0));
                                      });
    if (serial == -2) {
        Message("買収できるカードがありません...");
        return 0;
    }
    if (serial < 0) return 0;
    // Where the card lies: the Deck, the Discard or the kept cards.
    const CCard* card = nullptr;
    int pileCode = -1;
    // The card's pile is found in the same order the candidates were gathered: Deck, then Discard,
    // then kept Exiled cards. The first match wins.
    for (const auto& c : owner->Deck)
        if (!card && c->Serial == serial) card = c.get(), pileCode = PILE::DECK;
    for (const auto& c : owner->Discard)
        if (!card && c->Serial == serial) card = c.get(), pileCode = PILE::DISCARD;
    for (const auto& c : owner->Exiled)
        if (!card && c->Serial == serial && (c->Status & CARDSTATUS::KEPT)) card = c.get(), pileCode = PILE::EXILED;
    if (!card) {
        ReportFatal("CCardEffect::Others", __LINE__, "モプシーが買収を阻止しました");
        return 0;
    }
    const int price = BuyoutPrice(*buyer, *card);
    if (b->Coins < price) {
        Message("コインが足りません...");
        return 0;
    }
    // A main phase is ended before the purchase is raised.
    if (b->Phase == PHASE::MAIN) b->EndPhase();
    // The event carries the pile code as its fourth value and has a lifetime of 10.
    RaiseLong(EVKIND::BUY_FROM_PLAYER, buyer->PlayerNumber, owner->PlayerNumber, serial, 10, pileCode);
    Raise(EVKIND::COIN, buyer->PlayerNumber, -price);
    b->BuyState = 2;
    return 0;
}

int CCardEffect::BuyoutPrice(const CGamePlayer& buyer, const CCard& card) {
    // Worked example: a card costing 4 costs 5 to buy out, or 4 for a buyer whose princess is
    // Pipolin.
    return card.Cost() + 1 - (buyer.PrincessId() == CARDID::P03_PIPOLIN ? 1 : 0);
}

int CCardEffect::RoyalColony(int serial) {
    CBattle* b = Battle();
    CGamePlayer* p = Player;
    // Three coins are needed, and they are paid before the card is located.
    if (b->Coins < 3) {
        Message("コインが足りませんでした...");
        return 0;
    }
    Raise(EVKIND::COIN, p->PlayerNumber, -3);
    const int pos = p->FindCardD("CCardEffect::Others", __LINE__, serial, PILE::DEPENDENCY);
    if (pos >= static_cast<int>(p->Dependency.size())) return 0;
    const CCard& card = *p->Dependency[pos];
    // The colony is used by serial through COLONYMODE::USE.
    Raise(EVKIND::COUNTER, p->PlayerNumber, serial, COLONYMODE::USE);
    const int image = card.Image();
    EffectNotice(p->PlayerNumber, "皇室領の効果を発動しました", &image, 1);
    LogAll(p->PlayerNumber, card.Id, "皇室領の効果を発動しました");
    return 0;
}

bool CCardEffect::AskBrokerDestination(int) {
    int i = RulesUi().BrokerChoice();
    // A computer player's purchases go to the Discard.
    if (TimeoutAnswerer(Player)) i = 1;
    // True only for answer 0. A timed-out choice is forced to 1, which returns false.
    return i == 0;
}
