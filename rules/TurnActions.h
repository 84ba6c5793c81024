#pragma once
// The actions of the player whose turn it is, as every driver of a seat takes
// them: the person at the table (the game screen's keys and mouse), the
// computer player, the scripted seat. An action asks the questions the rules
// ask and raises the records (posted here, sent to the host) that every
// machine applies in its turn; it changes the game itself only where said
// below. Each returns 0 when the records were raised and -1 when the rules
// refuse the action or the player declined a question.
//
// The turn engine keeps no cursor: the actions take the hand index, the
// Dependency position or the supply slot they act on.
class CBattle;
class CCard;
class CGamePlayer;

class CTurnActions {
public:
    explicit CTurnActions(CBattle& battle) : b_(battle) {}

    // --- What a person does: the confirmations first, then the record ---

    // Uses the hand card at `handIndex` where the effect layer sends it. Asks
    // when the available coins are below the card's activation coins, before
    // purging a card that has no link left to be used, and (setting
    // ShowCautionWithNoLink) before a card without links while another hand
    // card gives some.
    int UseHandCard(int handIndex, int availableCoins);
    int UseHandCard(int handIndex);   // with the coins of the turn
    // Lays a succession card in the buy phase instead of buying: refused once
    // a card was bought this turn. From the main phase the main phase ends
    // first, here at once and on the other machines through the relay. The
    // buy phase then counts as one that used cards (nothing is bought in it).
    int UseInBuyPhase(int handIndex);
    // Uses the ability of the royal colony at Dependency `position` (main
    // phase, once a turn): the card's effect runs for the current player.
    int UseDependencyCard(int position);
    // Main phase: a Dependency card of at least the hand card's cost keeps it
    // (another kept card moves aside when that frees a place).
    int KeepHandCard(int handIndex);
    // The Dependency card at `position` gives its kept card back to the hand.
    int RecallKeptCard(int position);
    // Buys the top card of a supply slot at its price (the last duke asks;
    // with the broker's ability the player chooses where the card goes).
    // Refused after a card was used in the buy phase (with the refusal
    // sound), when the coins do not reach, for an empty pile, and for a
    // princess when a card was bought or a princess is backed already.
    int BuyFromSlot(int slot);
    // Ends the current phase (a repeated request is ignored where applied).
    int EndPhase();
    // The backed princess's ability (main phase of the local turn only).
    int UsePrincessAbility();
    // The princess market: the chosen princess is bought; from the main phase
    // with more than 5 coins the main phase ends first.
    int OpenPrincessMarket();

    // --- The records alone, for a player that answers its own questions ---

    // Raises the use of the hand card at `handIndex` towards `destination`
    // (the pile code the effect layer gave).
    int RaiseUse(int handIndex, int destination);
    // Raises the purchase of a slot's top card at `price`.
    int RaiseBuy(int slot, int price);

private:
    CGamePlayer* Player() const;
    // The use of `card` (which the questions before may have seen leave the
    // hand: the record is then dropped where it is applied).
    static int RaiseUseOf(const CGamePlayer& p, const CCard& card, int destination);
    int FindKeepSlot(int cost, int depth, unsigned tried) const;

    CBattle& b_;
};

// The driver of the local person's seat on this machine (the game screen's
// table installs itself). The turn engine gives it one step per frame in the
// main and buy phases of the local human's turn, as it gives a computer
// player its step on the computer's turns; without one, nobody plays those
// turns from here but a scripted seat or a computer player that takes over.
class ILocalSeat {
public:
    virtual ~ILocalSeat() = default;
    // One frame of the local human's main or buy phase.
    virtual void Step(CBattle& battle) = 0;
    // The person did something this frame (the idle clock of ranked games
    // starts again).
    virtual bool Active() const = 0;
};

// Installs the driver of the local seat (nullptr: none). Not owned.
void SetLocalSeat(ILocalSeat* seat);
ILocalSeat* LocalSeat();
