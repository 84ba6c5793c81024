#pragma once
// The turn engine: one game from the supply set-up to the results. Decides on
// the machine that controls the current player (raise), applies on every
// machine alike (sub_GeneralEvents, CCardEffect::Update).
#include <cstdint>

#include "app/EvPack.h"
#include "rules/Card.h"
#include "rules/CardData.h"
#include "rules/WorldDigest.h"

class CGamePlayer;
class INetwork;

// Supply slots.
namespace SLOT {
enum : int {
    MARKET_FIRST = 0, MARKET_LAST = 7,
    CITY = 8, METROPOLIS = 9, ROYALMAID = 10, COUNCILOR = 11, DUKE = 12,
    PRINCESS_FIRST = 13,             // 13..19: P01..P06, P07_SORREL
    COUNT = 13 + PRINCESS_MAXSIZE,   // 20
    NONE = 99,
};
}  // namespace SLOT

// Phases of a turn.
namespace PHASE {
enum : int { MAIN = 0, BUY = 1, CLEANUP = 2, HANDOVER = 3, END = 4 };
}  // namespace PHASE

// UI lock bits set by card effects while they wait for a choice.
namespace UILOCK {
enum : int { NO_SUPPLY = 0x2, NO_DEPENDENCY_DRAG = 0x4, NO_PRINCESS = 0x8, NO_MOUSE = 0x10, NO_BUY = 0x20 };
}  // namespace UILOCK

// Battle flags.
namespace BATTLEFLAG {
enum : int { SAMURAI = 0x1, RESULTS_FINISHED = 0x2, WAITING_SERVER = 0x4, LEFT = 0x8 };
}  // namespace BATTLEFLAG

struct SupplyPile {
    int CardId = 0;
    std::int16_t Fixed = 0;     // 1 basic and princess piles, 0 market piles
    std::uint8_t Taxed = 0;     // set by the taxation effect; cleared when the pile empties
    std::uint8_t Selectable = 0;// display byte: a supply pick of a card effect offers the pile
    Pile Cards;                 // back = top
    const CCard* Top() const { return Cards.empty() ? nullptr : Cards.back().get(); }
};

struct BattleResult {
    int Score = 0, Rank = 0, PlayerNumber = 0, Princess = 0;
};

class CBattle {
public:
    // CloneGame (rules/GameCopy.cpp) copies the fields by name: a new one goes there too.
    // Turn clock constants (frames; milliseconds for the deadline).
    static constexpr int kTurnTime = 3600;
    static constexpr int kTurnTimeMax = 5940;
    static constexpr int kPhaseBonus = 1800;
    static constexpr int kInteractiveBonus = 1200;
    static constexpr int kIdleTime = 3000;
    static constexpr int kDeadlineMs = 70000;
    static constexpr int kPhaseDeadlineMs = 30000;
    static constexpr int kInteractiveDeadlineMs = 20000;
    static constexpr int kNoticeFrames = 120;
    static constexpr int kRefillStep = 10;
    static constexpr int kRankBonus[4] = {100, 60, 40, 30};

    CBattle(int seed, INetwork* network);
    ~CBattle();
    CBattle(const CBattle&) = delete;
    CBattle& operator=(const CBattle&) = delete;

    int Seed = 0;
    INetwork* Network = nullptr;
    CGamePlayer* LocalPlayer = nullptr;
    CGamePlayer* CurrentPlayer = nullptr;
    int State = 0;                  // 0 waiting to start, 1 playing, 2 finished
    int PilesReady = 0;             // the supply piles exist (the deal waits for them)
    int UiLock = 0;                 // UILOCK bits
    int Phase = 0;                  // PHASE
    int TurnCounter = 1;
    int RoundCounter = 1;
    int CurrentPlayerNumber = 1;
    int FirstPlayerNumber = 1;
    int LocalPlayerNumber = 1;      // 9 when this machine only watches
    std::uint8_t LocalTurn = 0;
    int TurnTime = 0;
    int IdleTime = 0;
    int VictimTime = 0;
    int Deadline = 0;               // millisecond clock; 0 = not set
    int Flags = 0;                  // BATTLEFLAG
    int CardCounter = 0;
    BattleResult Results[4];
    int BuyState = 0;               // 0 nothing, 1 a card used in the buy phase, 2 bought
    int Coins = 0;
    int Links = 0;
    // Cards the current player may still gain for nothing this turn: the
    // cards and princesses whose effects gain a card grant them as they are
    // used or backed, and a gain at price 0 of a card that costs more takes one.
    int FreeGains = 0;
    int FirstCrowned = 0;
    int Extension = 0;
    Pile MarketDeck;                // back = top
    SupplyPile Supply[SLOT::COUNT]; // 0..7 market, 8..12 basic, 13..19 princesses
    SupplyPile CursePile;           // the sixth basic pile, reached only by effects
    int MarketIds[10] = {};
    // Beyond the record of the turn: the end-of-turn event was raised in this
    // phase 4; players have left a network game (drop-out mode).
    int EndTurnRaised = 0;
    int EndTurnWait = 0;
    int DropOutMode = 0;
    int DesyncCount = 0;            // end-of-turn checksums that did not match ours
    int DroppedEvents = 0;          // events dropped for bad values
    int ResultAckSent = 0;
    int PurchaseCount = 0;

    // Creation of cards (only the battle creates cards).
    CardPtr CreateCard(int id);

    // Set-up and frame. A frame that a modal loop runs of its own (an
    // effect's choice or wait) is a ViewStep: the screen's part only.
    int Setup(int firstPlayer);
    int Step();
    int ViewStep(bool clock);
    void Begin_Phase();
    void RefillMarket();

    // Coins of the turn; the end of the current phase (raised). The players'
    // actions are rules/TurnActions.h.
    int AddCoin(int amount);
    int EndPhase();

    // The price the current player pays for a slot's top card (-1 for an empty slot).
    int PriceOf(int slot) const;
    // The slot of a supply pile that holds `id`, or -1.
    int SlotOfCard(int id) const;

    // Frame steps.
    void sub_TimeCount();
    // The host's per-decision limit for this machine's person (outside
    // matching rooms): a main or buy phase of theirs that runs longer than the
    // limit, counted from the phase's start and restarted by each action of
    // theirs in it (the input activity their seat reports), is finished by the
    // computer player exactly as --autoplay plays it; the seat is theirs again
    // from the next phase. Machine-local: only the records it raises travel.
    void sub_TurnLimit();
    int LimitFrames = 0;            // frames the person's current decision has run
    int LimitPhase = -1;            // the phase and turn those frames belong to
    int LimitTurn = 0;
    int LimitTakeover = 0;          // the computer player finishes that phase for the person
    void sub_GeneralEvents();
    // The turn engine's records at the queue's front, each kind at most once,
    // in the table's order. While an effect waits (`inEffect`) only its gains
    // are: a card use, the end of a phase or of the turn wait for the effect
    // to end. How many were applied, -1 when a card use was refused.
    int ApplyTurnRecords(bool inEffect);
    void sub_CheckDukeEmpty();
    void sub_HandleScreenCommands();

    // Raising: post locally and send the relay code to the host.
    static int Raise(int kind, int v0, int v1, int v2, int relayCode, int lifetime = evpack::kDefaultLifetime, int v3 = -1);
    static int RaiseRecord(int kind, const EvPack& record, int relayCode);
    static int RaiseView(int kind, int v0, int v1, int v2, int relayCode);

    // Game end.
    void EndTurn(int mode);
    void CoronationCheck();
    void Accession(int playerNumber);
    int sub_CalculateScoreRank();
    void UpdateExperience(int* oldExp, int* newExp);
    void sub_SendBattleRecord();
    void sub_ResultGame();

    // Applying the turn engine's events (sub_GeneralEvents steps).
    int ApplyUseHandCard(const EvPack& ev);
    int ApplyUseOtherCard(const EvPack& ev);
    int ApplyBuy(const EvPack& ev);
    int ApplyCleanup();
    int ApplyKeep(const EvPack& ev);
    int ApplyRecall(const EvPack& ev);
    int ApplyEndPhase(const EvPack& ev);
    int ApplyEndTurn(const EvPack& ev);
    int ApplyGameEnd(const EvPack& ev);

    // Desync detection: a 32-bit hash of the world, made of the hashes of its
    // parts (market, supply, turn, each seat's piles and counters; see
    // rules/WorldDigest.h for what each covers and what is left out). Never 0.
    // Carried as Value[2] of the end-of-turn event, the parts as
    // Value[3..13]; 0 there means "not carried".
    //
    // What travels is the world as the turn began: every machine takes that
    // digest at the same record (the one that began the turn), while the
    // world at the moment a machine raises the end of its turn may still miss
    // records the relay ordered before it.
    std::uint32_t Checksum() const;
    WorldDigest TurnStartDigest{};  // all 0 until a turn has begun
    void NoteTurnStart();
    // The end-of-turn record of `playerNumber` with its declaration (0..2);
    // with `carryChecksum`, the turn start's checksum and its parts too.
    EvPack EndTurnRecord(int playerNumber, int mode, bool carryChecksum) const;
    // Raises that record (held until applied) and sends it to the host.
    int RaiseEndTurn(int playerNumber, int mode, bool carryChecksum) const;
    // Compares the checksum an end-of-turn record carries with ours of the
    // same turn's start. A
    // mismatch is counted, logged once with the turn and the first differing
    // part, and written to the game record; the first of a game also writes a
    // desync report beside the battle logs (while recording is on). Only a
    // game without other machines shows a box for it. Play goes on.
    // Returns 0 when equal (or not carried), -1 on a mismatch.
    int VerifyChecksum(const EvPack& endTurn);
    // The same for a record that carries only the whole checksum.
    int VerifyChecksum(int carried, int playerNumber);

    bool ControlsCurrentPlayer() const;   // this machine decides for the current player
    bool IsNetworkGame() const;

private:
    void StartHandling();
    void CleanupPhase();
    void EndOfTurnPhase();
    void LeaveByTimeout();
};
