/*
 * Runs one game on this machine. Setup builds the shuffled market deck and posts a delayed start
 * record. Step, called once a frame, dispatches on State: 0 builds the piles and waits for the
 * deal, 1 drives the current turn through its phases, and 2 shows the result. Game records are
 * raised through RaiseRecord, which either posts them to the local main queue or sends them to the
 * host to be applied when the relay hands them back. Clocks, the turn limit and screen commands
 * run alongside each frame and share Phase, CurrentPlayer, LocalTurn and the queues.
 */
#include "rules/Battle.h"

#include <algorithm>

#include "ai/Intelligence.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "platform/Clock.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/Network.h"
#include "rules/RulesUi.h"
#include "rules/TurnActions.h"
#include "rules/World.h"

namespace {
// One card of each of these ids goes into consecutive princess slots, starting at
// SLOT::PRINCESS_FIRST, in this order.
constexpr int kPrincessIds[PRINCESS_MAXSIZE] = {CARDID::P01_SELVETTA,   CARDID::P02_TAMSIEL,    CARDID::P03_PIPOLIN,
                                                CARDID::P04_YARROWEN,   CARDID::P05_ODESTINE,   CARDID::P06_NELLANDVANE,
                                                CARDID::P07_SORREL};
// A fixed supply pile: its slot, its card id and how many cards it starts with.
struct BasicPile {
    int slot, id, count;
};
constexpr BasicPile kBasicPiles[] = {{SLOT::CITY, CARDID::B02_CITY, 30},
                                     {SLOT::METROPOLIS, CARDID::B03_METROPOLIS, 20},
                                     {SLOT::ROYALMAID, CARDID::B05_ROYALMAID, 12},
                                     {SLOT::COUNCILOR, CARDID::B06_COUNCILOR, 12},
                                     {SLOT::DUKE, CARDID::B07_DUKE, 12}};
}  // namespace

// ---------------------------------------------------------------------------
// Construction and set-up

CBattle::CBattle(int seed, INetwork* network) : Seed(seed), Network(network) {
    // The machine's own number must lie between 1 and PlayerCount, or be 9. Any other value is
    // reported, and construction still goes on.
    CWorld& w = World();
    LocalPlayerNumber = w.OwnPlayerNumber();
    if (LocalPlayerNumber != 9 && (LocalPlayerNumber > w.PlayerCount || LocalPlayerNumber < 1))
        ReportFatal("CBattle::CBattle", __LINE__, "モプシーがプレイヤーを数え間違えました。：%d", LocalPlayerNumber);
    LocalPlayer = w.FindPlayerD("CBattle::CBattle", __LINE__, LocalPlayerNumber, true);
}

CBattle::~CBattle() = default;

// Each card gets the next serial number (1, 2, 3 … in creation order), so machines agree on
// serials only if they create cards in the same order. An unknown id still yields a card, with Id
// set but no Type or Data, and the report is made only once per thread.
CardPtr CBattle::CreateCard(int id) {
    auto card = std::make_shared<CCard>();
    card->Serial = ++CardCounter;
    card->Id = id;
    if (CCardData* data = FindCardData(World().CardData, id)) {
        card->Type = data->Type;
        card->Data = data;
    } else {
        thread_local int reported = 0;
        if (!reported++) ReportFatal("CBattle::CreateCard", __LINE__, "モプシーが知らないカードを作ろうとしました。(%d)", id);
    }
    return card;
}

// Resets the turn state and builds the market deck. The basic piles are not built here:
// StartHandling builds them when the start record posted below comes back.
int CBattle::Setup(int firstPlayer) {
    State = 0;
    Phase = PHASE::MAIN;
    TurnCounter = RoundCounter = 1;
    CurrentPlayerNumber = FirstPlayerNumber = firstPlayer;
    ActionLog().Reset();
    std::copy(std::begin(World().MarketIds), std::end(World().MarketIds), MarketIds);
    Flags = 0;
    for (int id : MarketIds)
        if (id == CARDID::A10_SAMURAI) Flags |= BATTLEFLAG::SAMURAI;
    MarketDeck.clear();
    // Five copies of each market id plus one Tobbelin and one Crown: ten market ids would give 52
    // cards.
    for (int id : MarketIds)
        for (int i = 0; i < 5; ++i) MarketDeck.push_back(CreateCard(id));
    MarketDeck.push_back(CreateCard(CARDID::R01_TOBBELIN));
    MarketDeck.push_back(CreateCard(CARDID::R02_CROWN));
    // Shuffled with the game seed, so machines with the same seed and market ids get the same deck
    // order.
    ShufflePileSeeded(MarketDeck, static_cast<std::uint32_t>(Seed));
    Queues().PostDelayed(EVKIND::GAME_START_DELAYED, 1, 0, 60);
    RulesUi().PlayMusic(BGM::TROOPS);
    return 0;
}

// Fills each empty market slot from the back of MarketDeck. A drawn card whose id already lies in
// a non-empty market slot is stacked there and drawing goes on. The first card of a new id claims
// the empty slot and ends the drawing for it. Example: slot 3 is empty and the deck yields an A,
// with A already in slot 2, then a B: the A joins slot 2 and the B opens slot 3.
void CBattle::RefillMarket() {
    for (int slot = SLOT::MARKET_FIRST; slot <= SLOT::MARKET_LAST; ++slot) {
        if (!Supply[slot].Cards.empty()) continue;
        while (!MarketDeck.empty()) {
            CardPtr card = std::move(MarketDeck.back());
            MarketDeck.pop_back();
            int target = -1;
            // The last matching slot wins. Empty slots are skipped, so a card never stacks onto a
            // pile that was emptied.
            for (int s = SLOT::MARKET_FIRST; s <= SLOT::MARKET_LAST; ++s)
                if (!Supply[s].Cards.empty() && Supply[s].CardId == card->Id) target = s;
            const bool fillsEmpty = target < 0;
            if (fillsEmpty) {
                target = slot;
                Supply[slot].CardId = card->Id;
                Supply[slot].Fixed = 0;
                Supply[slot].Taxed = 0;
            }
            EvPack view;
            view.Kind = EVKIND::VIEW_MARKET_LANDED;
            view.Value[0] = card->Image();
            view.Value[1] = target;
            view.Lifetime = kRefillStep;
            Queues().PostRecord(kViewDelayed, view);
            Supply[target].Cards.push_back(std::move(card));
            if (fillsEmpty) break;
        }
        // Once the deck is exhausted, the remaining empty slots stay empty.
        if (MarketDeck.empty()) break;
    }
}

void CBattle::StartHandling() {
    CWorld& w = World();
    EvPack ev;
    // The set-up comes back from the delayed queue on this machine's own
    // clock; the host's deal may already wait in front of it.
    if (!PilesReady && Queues().TakeFirst(kMainQueue, EVKIND::GAME_START_DELAYED, &ev)) {
        for (const auto& b : kBasicPiles) {
            SupplyPile& pile = Supply[b.slot];
            pile.CardId = b.id;
            pile.Fixed = 1;
            pile.Taxed = 0;
            pile.Cards.clear();
            for (int i = 0; i < b.count; ++i) pile.Cards.push_back(CreateCard(b.id));
        }
        CursePile.CardId = CARDID::B08_CURSE;
        CursePile.Fixed = 1;
        CursePile.Cards.clear();
        // Four curses per player: a three-player game gets 12.
        for (int i = 0; i < 4 * w.PlayerCount; ++i) CursePile.Cards.push_back(CreateCard(CARDID::B08_CURSE));
        for (int i = 0; i < PRINCESS_MAXSIZE; ++i) {
            SupplyPile& pile = Supply[SLOT::PRINCESS_FIRST + i];
            pile.CardId = kPrincessIds[i];
            pile.Fixed = 1;
            pile.Taxed = 0;
            pile.Cards.clear();
            pile.Cards.push_back(CreateCard(kPrincessIds[i]));
        }
        RefillMarket();
        PilesReady = 1;
        // Who starts the deal. With the variant rule in a network game, each machine except number
        // 9 sends its order choice, clamped to 0..3, to the host. In a network game without the
        // variant, only the host sends the deal notice. In a local game the deal is posted here
        // directly.
        if (w.VariantRule && w.NetworkActive()) {
            if (LocalPlayerNumber != 9) {
                const int choice = RulesUi().VariantOrderChoice();
                EvPack req;
                req.Kind = REQUEST::VARIANT_CHOICE;
                req.Value[0] = std::clamp(choice, 0, 3);
                w.Network()->SendToHost(REQUEST::VARIANT_CHOICE, req);
            }
        } else if (w.NetworkActive()) {
            // The host deals for everybody; guests wait for its notice.
            if (w.Network()->IsHost()) w.Network()->SendDealNotice();
        } else {
            Queues().Post(EVKIND::DEAL, 0, 0, 0);
        }
        // Returning here means the deal is taken on a later call at the earliest, with the piles
        // already built.
        return;
    }
    // The host's deal may arrive before this machine has built its piles: it
    // waits in the queue, so every machine creates its cards in one order.
    if (PilesReady && Queues().Take(kMainQueue, EVKIND::DEAL, &ev)) {
        // State 1 switches Step over to playing turns.
        State = 1;
        w.InitAllPlayer(&ev.Value[0], &ev.Value[4]);
        if (w.VariantRule) {
            // With the variant rule, the player holding order 1 after the deal starts, replacing
            // the first player given to Setup.
            if (CGamePlayer* first = w.FindPlayerByOrder(1, true)) FirstPlayerNumber = CurrentPlayerNumber = first->PlayerNumber;
        }
        Queues().PostView(EVKIND::VIEW_SEATED, 0, 0, 0);
        // With the variant the deal itself shows every opening hand (marked
        // known as it is dealt). A reveal record queued here would mark the
        // hand it found when it came to the front: on a machine that took the
        // deal late, behind the first player's records, another hand.
        if (w.VariantRule)
            for (const auto& p : w.Players) CCardEffect::ShowOpenHand(*p);
        Begin_Phase();
    }
}

// ---------------------------------------------------------------------------
// Frame

bool CBattle::IsNetworkGame() const { return Network && Network->Active(); }

// On a computer seat's turn, this is whether this machine runs computer players; on a person's
// turn, whether the turn is this machine's own.
bool CBattle::ControlsCurrentPlayer() const {
    if (!CurrentPlayer) return false;
    if (CurrentPlayer->IsCPU) return World().RunsCpuPlayers();
    return LocalTurn != 0;
}

// Returns -1 once the game scene is left and 0 otherwise. State 2 shows the result and returns
// without a view step.
int CBattle::Step() {
    IRulesUi& ui = RulesUi();
    // A frame that a running effect's choice or wait runs of its own moves
    // the screen only: the effect applies what it waits for itself, and no
    // other record, decision or card use comes between.
    if (ui.InModalLoop()) return ViewStep(true);
    // No turn here decides anything new while this machine's last records
    // are still on their way through the relay. (The set-up and the deal go
    // on: what a seat sends before the deal waits for it at the host.)
    const bool recordsOut = Network && Network->OwnRecordsInFlight() > 0;
    // The turn limit is not counted while this machine still has records in flight.
    if (!recordsOut) sub_TurnLimit();
    switch (State) {
        case 0:
            StartHandling();
            break;
        case 1:
            if (recordsOut) break;
            // A local person's turn goes over successive calls from CLEANUP to HANDOVER, then to
            // END, and EndOfTurnPhase then waits there. So ending a turn takes at least three
            // calls after the cleanup.
            if (LocalTurn && CurrentPlayer && !CurrentPlayer->PlayedByAi()) {
                switch (Phase) {
                    case PHASE::MAIN:
                    case PHASE::BUY:
                        if (ILocalSeat* seat = LocalSeat()) seat->Step(*this);
                        break;
                    case PHASE::CLEANUP: CleanupPhase(); break;
                    case PHASE::HANDOVER:
                        Phase = PHASE::END;
                        EndTurnRaised = 0;
                        EndTurnWait = 0;
                        break;
                    case PHASE::END: EndOfTurnPhase(); break;
                    default: break;
                }
            } else if (CurrentPlayer && World().DecidesFor(*CurrentPlayer)) {
                CurrentPlayer->Intelligence->Step();
            }
            break;
        case 2:
            sub_ResultGame();
            return 0;
        default:
            break;
    }
    if (!ui.InGameScene()) return -1;
    sub_TimeCount();
    sub_GeneralEvents();
    return ViewStep(false);
}

// The clock runs here only on the modal path, because Step counts time itself before calling this.
int CBattle::ViewStep(bool clock) {
    IRulesUi& ui = RulesUi();
    if (!ui.InGameScene()) return -1;
    if (clock) sub_TimeCount();
    RunTableStep();
    ui.RefreshViews();
    sub_HandleScreenCommands();
    ActionLog().Update();
    return 0;
}

// The END_OF_BUY ability and a positive Bonus[2] each run their card effect before the cleanup
// record is raised; the phase then moves to HANDOVER.
void CBattle::CleanupPhase() {
    CGamePlayer* p = CurrentPlayer;
    if (p->Ability & ABILITY::END_OF_BUY) CCardEffect(p).Others(0, p->PlayerNumber, CARDID::C14_SUPPLY);
    if (p->Bonus[2] > 0) CCardEffect(p).Others(0, p->PlayerNumber, CARDID::C10_LENDER);
    Raise(EVKIND::CLEANUP, CurrentPlayerNumber, -1, -1, RelayCodeOf(EVKIND::CLEANUP));
    Phase = PHASE::HANDOVER;
}

// Raised once per turn. EndTurnRaised is cleared by Begin_Phase and by HANDOVER. The method waits
// while either main queue holds records, but for at most 120 calls.
void CBattle::EndOfTurnPhase() {
    if (EndTurnRaised) return;
    // The end of the turn goes out once everything before it was applied
    // here, so that the checksum it carries describes the finished turn.
    if ((!Queues().Empty(kMainQueue) || !Queues().Empty(kMainDelayed)) && ++EndTurnWait < 120) return;
    const CGamePlayer* p = CurrentPlayer;
    int mode = 0;
    // Mode 2 from 30 points on, mode 1 from 20 points without Extension, otherwise 0. Example: 25
    // points with Extension gives 0.
    if (p->Points >= 30) mode = 2;
    else if (p->Points >= 20 && !Extension) mode = 1;
    EndTurnRaised = 1;
    RaiseEndTurn(CurrentPlayerNumber, mode, true);
}

// Resets the per-turn counters and deadlines for the player whose number is CurrentPlayerNumber. A
// computer seat never counts as this machine's turn. The bell, the banner and input suppression
// happen only if State is still 1 after CoronationCheck.
void CBattle::Begin_Phase() {
    CWorld& w = World();
    IRulesUi& ui = RulesUi();
    LocalTurn = CurrentPlayerNumber == LocalPlayerNumber ? 1 : 0;
    CurrentPlayer = w.FindPlayerD("CBattle::Begin_Phase", __LINE__, CurrentPlayerNumber);
    BuyState = Coins = 0;
    Links = 1;
    FreeGains = 0;
    TurnTime = kTurnTime;
    IdleTime = kIdleTime;
    VictimTime = 0;
    Deadline = plat::GetNowCount() + kDeadlineMs;
    // sub_TimeCount treats a Deadline of 0 as no deadline, so a computed 0 is moved to 1.
    if (Deadline == 0) Deadline = 1;
    Phase = PHASE::MAIN;
    EndTurnRaised = 0;
    EndTurnWait = 0;
    NoteTurnStart();
    if (!CurrentPlayer) return;
    if (CurrentPlayer->IsCPU) LocalTurn = 0;
    ActionLog().NewTurn(CurrentPlayerNumber);
    ActionLog().ResetRowFrame();
    RecordTurnStart(CurrentPlayerNumber, CurrentPlayer->Name, CurrentPlayerNumber == FirstPlayerNumber);
    CoronationCheck();
    if (State != 1) return;
    if (LocalTurn) {
        ui.PlaySe(SE::BELL);
        PostCutIn(CUTIN::TURN_BANNER, LocalPlayerNumber);
        if (CurrentPlayer->Ability & ABILITY::IN_EXTRA_TURN) ui.SuppressPrimaryInput();
    }
}

// ---------------------------------------------------------------------------
// Coins, prices

int CBattle::AddCoin(int amount) {
    CGamePlayer* p = CurrentPlayer;
    if (!p) return -1;
    if (amount > 0 && p->Counter[TOKEN::DEBT] > 0) {
        const int pay = std::min(p->Counter[TOKEN::DEBT], amount);
        p->Counter[TOKEN::DEBT] -= pay;
        p->CountPoints();
        ActionLog().Log("借金カウンターが%dつ減りました...", pay);
        amount -= pay;
    }
    Coins += amount;
    if (Coins < 0) {
        ReportFatal("CBattle::AddCoin", __LINE__, "モプシーが財布を無くしました。");
        if (Coins < -1 && !p->IsCPU && !InPeerInput()) RulesUi().Shutdown();
    }
    if (amount > 0) Queues().PostView(EVKIND::VIEW_COINS, amount, 0, 0);
    return 0;
}

// The top card's cost, plus 1 on a taxed pile unless the player has NO_TAX, minus 1 for a player
// backing Pipolin, never below 0. Example: cost 0, untaxed, Pipolin gives -1, which is clamped to
// 0. Returns -1 for a bad slot or an empty pile.
int CBattle::PriceOf(int slot) const {
    if (slot < 0 || slot >= SLOT::COUNT) return -1;
    const SupplyPile& pile = Supply[slot];
    const CCard* top = pile.Top();
    if (!top) return -1;
    int price = top->Cost();
    const CGamePlayer* p = CurrentPlayer;
    if (pile.Taxed && !(p && (p->Ability & ABILITY::NO_TAX))) price += 1;
    if (p && p->PrincessId() == CARDID::P03_PIPOLIN) price -= 1;
    return std::max(price, 0);
}

// The first non-empty slot holding the id, or -1.
int CBattle::SlotOfCard(int id) const {
    for (int s = 0; s < SLOT::COUNT; ++s)
        if (Supply[s].CardId == id && !Supply[s].Cards.empty()) return s;
    return -1;
}

// ---------------------------------------------------------------------------
// The end of a phase (the players' other actions: rules/TurnActions.cpp)

int CBattle::EndPhase() {
    Raise(EVKIND::END_PHASE, Phase, CurrentPlayerNumber, -1, RelayCodeOf(EVKIND::END_PHASE));
    return 0;
}

// ---------------------------------------------------------------------------
// Raising

int CBattle::Raise(int kind, int v0, int v1, int v2, int relayCode, int lifetime, int v3) {
    EvPack rec;
    rec.Kind = kind;
    rec.Value[0] = v0;
    rec.Value[1] = v1;
    rec.Value[2] = v2;
    rec.Value[3] = v3;
    rec.Lifetime = lifetime;
    return RaiseRecord(kind, rec, relayCode);
}

// Sender is this machine's own number only for records with a relay code; all others carry 0.
// Example: in a local game a record with relay code 5 is posted in its carried form and 0 is
// returned. In a network game, when the relay hands the record back, nothing is posted here and
// the result of SendToHost is returned.
int CBattle::RaiseRecord(int kind, const EvPack& record, int relayCode) {
    EvPack rec = record;
    rec.Kind = kind;
    rec.Sender = relayCode >= 0 ? World().OwnPlayerNumber() : 0;
    // In a network game a game record that travels is applied here, like
    // everywhere, when the relay hands it back, in the order of the relay.
    // Otherwise it is applied as the relay would carry it: a record that
    // travels names its sender and carries only the relayed part.
    INetwork* net = World().Network();
    const bool travels = relayCode >= 0 && net && net->Active();
    if (!travels || !RelayHandsBack(relayCode)) Queues().PostRecord(kMainQueue, relayCode >= 0 ? CarriedRecord(rec) : rec);
    return travels ? net->SendToHost(relayCode, rec) : 0;
}

// Always posted to the view queue here, and also sent to the host when it has a relay code and the
// network is active. Sender is left as the record's default.
int CBattle::RaiseView(int kind, int v0, int v1, int v2, int relayCode) {
    EvPack rec;
    rec.Kind = kind;
    rec.Value[0] = v0;
    rec.Value[1] = v1;
    rec.Value[2] = v2;
    Queues().PostRecord(kViewQueue, rec);
    INetwork* net = World().Network();
    if (relayCode >= 0 && net && net->Active()) return net->SendToHost(relayCode, rec);
    return 0;
}

// ---------------------------------------------------------------------------
// Clocks

void CBattle::LeaveByTimeout() {
    RulesUi().ShowNotice("一定時間入力がありませんでした。\nゲームを退出します...", kNoticeFrames);
    // Three abort records, then the return to the title, in that order in the main queue.
    for (int i = 0; i < 3; ++i) Queues().Post(EVKIND::ABORT, -1, -1, -1);
    Queues().Post(EVKIND::BACK_TO_TITLE, 0, 0, 0);
}

// Runs only in a matching room. The deadline check uses a difference from now and is skipped while
// Deadline is 0.
void CBattle::sub_TimeCount() {
    CWorld& w = World();
    if (!w.MatchingRoom) return;
    IRulesUi& ui = RulesUi();
    if (IsNetworkGame() && Deadline != 0 && plat::GetNowCount() - Deadline > 0) {
        // The decision waited for may be another seat's (a defence, a forced
        // choice or a curse answer a victim owes): then only that seat goes,
        // and the current player has time again once a computer answers.
        bool victimOwes = false;
        // A seat other than the current one that has been asked and is not a computer is
        // disconnected, and the current player then gets the interactive deadline. Only when no
        // such seat exists is the current player disconnected, and Deadline goes to 0 so this
        // fires once.
        for (int s = 1; s <= 4; ++s) {
            if (s == CurrentPlayerNumber || w.AskedSeats[s] == 0) continue;
            const CGamePlayer* owing = w.FindPlayerD("CBattle::sub_TimeCount", __LINE__, s, true);
            if (owing == nullptr || owing->PlayerNumber != s || owing->IsCPU) continue;  // a computer answers by itself
            victimOwes = true;
            Network->DisconnectPlayer(s);
        }
        if (victimOwes) {
            Deadline = plat::GetNowCount() + kInteractiveDeadlineMs;
            if (Deadline == 0) Deadline = 1;
        } else {
            Deadline = 0;
            Network->DisconnectPlayer(CurrentPlayerNumber);
        }
    }
    if (TurnTime > 0) --TurnTime;
    if (LocalTurn && CurrentPlayer && !CurrentPlayer->PlayedByAi()) {
        if (IdleTime > 0) --IdleTime;
        // Activity at the local seat keeps resetting the idle count, so only a seat without
        // activity runs it down.
        if (LocalSeat() && LocalSeat()->Active()) IdleTime = kIdleTime;
        if (IdleTime <= 1) {
            IdleTime = kIdleTime;
            if (!ui.InModalLoop() && IsNetworkGame()) {
                ui.ShowNotice("一定時間入力がありませんでした。\nCPUで代走を始めます...", kNoticeFrames);
                w.MakeCpu(LocalPlayer);
                // After the computer takes over, this machine carries number 9 and no longer
                // treats the turn as its own.
                LocalPlayerNumber = 9;
                LocalTurn = 0;
            } else {
                LeaveByTimeout();
            }
        } else if (TurnTime == 1) {
            if (ui.InModalLoop()) {
                LeaveByTimeout();
            } else if (Phase <= PHASE::BUY) {
                ui.ShowNotice("時間が切れました。\nフェーズを進めます。", kNoticeFrames);
                EndPhase();
                // Set to 2 so that the next call counts it back to 1 and ends the phase again if
                // it is still MAIN or BUY.
                TurnTime = 2;
            }
        }
    } else if (VictimTime > 0) {
        --VictimTime;
    }
}

// Offline turn limit. After TurnLimit * 60 calls without seat activity during a local person's
// MAIN or BUY phase, autoplay takes over; a limit of 30 gives 1800 calls. The count restarts on
// each new phase or turn.
void CBattle::sub_TurnLimit() {
    CWorld& w = World();
    CGamePlayer* own = LocalPlayer;
    if (LimitTakeover) {
        // The phase the computer player finished has moved on: the person's again.
        if (own && (Phase != LimitPhase || TurnCounter != LimitTurn || State != 1 || own->IsCPU)) {
            own->Autoplay = 0;
            LimitTakeover = 0;
            LimitFrames = 0;
        }
        return;
    }
    const bool personDecides = w.TurnLimit > 0 && !w.MatchingRoom && State == 1 && LocalTurn && own &&
                               CurrentPlayer == own && !own->PlayedByAi() && Phase <= PHASE::BUY;
    if (!personDecides) {
        LimitFrames = 0;
        return;
    }
    if (Phase != LimitPhase || TurnCounter != LimitTurn) {
        LimitPhase = Phase;
        LimitTurn = TurnCounter;
        LimitFrames = 0;
    }
    if (ILocalSeat* seat = LocalSeat(); seat && seat->Active()) LimitFrames = 0;
    if (++LimitFrames < w.TurnLimit * 60) return;
    RulesUi().ShowNotice(kTimeOutNotice, kNoticeFrames);
    w.MakeAutoplay(own);
    // The takeover is marked only if MakeAutoplay actually set Autoplay.
    LimitTakeover = own->Autoplay;
    LimitFrames = 0;
}

// Only the machine that controls the current player raises the game end, and only once the Duke
// pile is empty. A winner below 1 is reported, and then nothing is raised.
void CBattle::sub_CheckDukeEmpty() {
    if (!ControlsCurrentPlayer()) return;
    if (!Supply[SLOT::DUKE].Cards.empty()) return;
    const int winner = sub_CalculateScoreRank();
    if (winner < 1) {
        ReportFatal("CBattle::sub_CheckDukeEmpty", __LINE__, "モプシーが王冠をなくしました...");
        return;
    }
    Raise(EVKIND::GAME_END, winner, -1, -1, RelayCodeOf(EVKIND::GAME_END));
}

// ---------------------------------------------------------------------------
// Screen commands

void CBattle::sub_HandleScreenCommands() {
    CMessageQueues& q = Queues();
    const EvPack* f = q.Front(kMainQueue);
    if (!f) return;
    EvPack ev;
    switch (f->Kind) {
        case EVKIND::PRINCESS_MARKET:
            q.Take(kMainQueue, f->Kind, &ev);
            CTurnActions(*this).OpenPrincessMarket();
            break;
        case EVKIND::EXIT_BUTTON: {
            q.Take(kMainQueue, EVKIND::EXIT_BUTTON, &ev);
            const char* text = nullptr;
            // The question is asked only in a local-only game or for number 9; otherwise the exit
            // button is taken and nothing more happens.
            if (World().LocalOnly) text = "ゲームを終了します。\n本当に宜しいですか？\n\n";
            else if (LocalPlayerNumber == 9) text = "観戦から退出します。\n本当に宜しいですか？\n\n";
            if (text && RulesUi().AskYesNo(text)) RulesUi().LeaveGame();
            break;
        }
        case EVKIND::END_PHASE_BUTTON:
            if (!LocalTurn) break;
            q.Take(kMainQueue, EVKIND::END_PHASE_BUTTON, &ev);
            // Only the last two digits are compared with Phase: a value of 102 ends the phase only
            // while Phase is 2, so a press meant for an earlier phase does nothing.
            if (ev.Value[0] % 100 == Phase) EndPhase();
            break;
        case EVKIND::EFFECT37_BUTTON:
            if (!LocalTurn) break;
            q.Take(kMainQueue, EVKIND::EFFECT37_BUTTON, &ev);
            if (CurrentPlayer) CCardEffect(CurrentPlayer).Others(ev.Value[0], CurrentPlayerNumber, CARDID::A02_BUYOUT);
            break;
        default:
            break;
    }
}
