#pragma once
// What a card does once it is used. The deciding half (Common, Attack,
// Defence, Succession, Others, Princess) runs only on the machine that
// controls the acting player and expresses every change as an effect event;
// the applying half (Update) takes effect events from the front of the main
// queue on every machine alike and moves the cards.
#include "app/EvPack.h"
#include "rules/Card.h"

class CGamePlayer;
class CBattle;

class CCardEffect {
public:
    explicit CCardEffect(CGamePlayer* player) : Player(player) {}
    CGamePlayer* Player;   // the acting player

    // Effect functions of the card families (rules/CardEf_Z.cpp, rules/CardEf_A.cpp).
    int Common(const CardPtr& card);
    int Attack(const CardPtr& card, bool fromEffect);
    int Defence(const CardPtr& card);
    // Succession cards: the duchess's step (rules/CardEffect.cpp).
    int Succession(const CardPtr& card);
    // Later or activated steps of a card: ids 27, 31, 37 and 46. -1 when the
    // application has left the game mode.
    int Others(int serial, int playerNumber, int cardId);
    // The purge alternative of a card with type bit 0x20000.
    int PurgeEffect(const CardPtr& card);
    // The broker's question when a market card is bought (ability flag 0x1):
    // true when the card goes under the Deck instead of into the Discard.
    bool AskBrokerDestination(int slot);

    // Princess requests 86..90, in a turn of the local human. `busy` is the
    // world's flag. -1 when the application has left the game mode.
    static int Princess(int& busy);
    // Victim and defender sides of attacks, once per Update.
    static void sub_Impact();
    static void sub_CheckVerifyDefence();

    // Applies the effect events at the queue's front in the fixed order.
    // Returns how many were applied.
    static int Update();
    // Applies one effect record (kinds of EffectApplyOrder()). 0 applied, -1 dropped.
    static int Apply(int kind, const EvPack& ev);
    // Applies everything queued: one Update per waiting record.
    static void Flush();

    // Where a hand card would go if used now: 1 Used, 5 Dependency, 6 Domain, -1 not usable.
    static int Destination(const CCard& card, const CBattle& battle, const CGamePlayer& player);

    // One frame of a choice loop (nested frame with the per-frame service).
    // False when the loop must stop (abort event, window closing).
    static bool ChoiceLoopFrame();
    // A loop that waits for other machines: also keeps the turn clock still.
    static bool WaitLoopFrame();

    // Names of the counter kinds ("継承点", "鉱山", "コイン", "借金", "双子", "皇室領").
    static const char* CounterName(int kind);
};
