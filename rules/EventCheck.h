#pragma once
// Who may raise a game record, and whether the game allows it now.
//
// Every record that changes the game names the seat it acts for (the kind's
// row in rules/EventKinds.cpp says where). The host relays a request only when
// the sender's machine controls that seat, and every machine checks the record
// again where it is about to be applied, against the live game: the same check
// on every machine, so a forged record that slips past the host is dropped
// everywhere alike, counted and logged once with its sender.
//
// A machine controls its own seat; the host also controls the computer seats
// and the seats it substituted. Records that a machine posts for itself
// (Sender 0) and the host's own notices (Sender -1) are not peers' requests.
#include <cstdint>

#include "app/EvPack.h"

class CWorld;
class CBattle;

enum class EvFault : std::uint8_t {
    None = 0,
    NoGame,             // no game is running
    NotPeerKind,        // a kind no machine sends
    NoSuchSeat,         // the seat it names is not in this game
    NotSendersSeat,     // the sender does not control the seat it acts for
    NotTurn,            // only the current player acts now
    NoSuchCard,         // the serial is not in that pile
    BadSlot,            // supply slot out of range or empty
    PriceTooLow,        // below the pile's price
    NotEnoughCoins,     // more than the coins there are
    BadValue,           // a value outside its range
    NotAsked,           // an answer nobody asked this seat for
    NoGameEnd,          // the game has not ended the way the record says
};
const char* EvFaultName(EvFault f);

// Whose records a kind may carry.
enum class EvScope : std::uint8_t {
    Local,    // never sent by another machine's seat (local commands, host notices)
    Turn,     // the current player's own action
    Effect,   // a card effect: raised by the current player's machine, on any seat
    Reaction, // what a victim or defender does to itself (discard, reveal, take a curse), or an effect
    Answer,   // an answer of the seat it names (victim, defender, chooser)
    Shown,    // text and pictures: any seat of the game
};

// Where a kind names its seat: a Value index, or one of these.
namespace EVSEAT {
enum : std::int8_t {
    CURRENT = -1,       // the current player (the record names no seat)
    TEXT_BYTE4 = -2,    // byte 4 of the text area (byte lists)
};
}  // namespace EVSEAT

using EvCheckFn = EvFault (*)(const CWorld& world, const CBattle& battle, const EvPack& record);

// The record came through the relay from another machine.
bool FromAnotherMachine(const CWorld& world, const EvPack& record);
// The record was raised by a machine (this one or another), not posted by the
// applying code itself.
inline bool RaisedRecord(const EvPack& record) { return record.Sender != 0; }

// Whether the machine of seat `sender` controls `seat` in this game.
bool SenderControls(const CWorld& world, int sender, int seat);

// The seat a record acts for (EVSEAT resolved), or 0 when none.
int ActingSeat(const CBattle& battle, const EvPack& record);

// The whole check of a record where it is applied. `atRelay`: the host's check
// before it relays a request; then only what the host can know before the
// records ahead of it are applied (who may act for which seat) is checked,
// plus the game state when nothing is waiting to be applied.
EvFault CheckGameRecord(const CWorld& world, const EvPack& record, bool atRelay = false);

// Records that change the game: what the turn engine, the card effects, the
// attacks and the game end apply (not the screen's and the menus' commands).
struct EventKindInfo;
bool IsGameRecord(const EventKindInfo& row);
// The same by kind (false for a kind without a row).
bool IsGameKind(int kind);
// What the game's gate holds in order: a game record, or the host's notice of
// the seats it asks.
bool IsGameOrAsk(const EvPack& record);
// The host's question to one seat (a defence query, a forced choice, a curse
// reveal): only the asked machine takes it, so it is no part of the game's
// recording, which every machine keeps alike.
bool IsQuestionToSeat(int kind);

// The per-kind checks of the event table.
namespace evcheck {
EvFault UseHandCard(const CWorld&, const CBattle&, const EvPack&);
EvFault UseOtherCard(const CWorld&, const CBattle&, const EvPack&);
EvFault Buy(const CWorld&, const CBattle&, const EvPack&);
EvFault EndTurn(const CWorld&, const CBattle&, const EvPack&);
EvFault GameEnd(const CWorld&, const CBattle&, const EvPack&);
EvFault Draw(const CWorld&, const CBattle&, const EvPack&);
EvFault Coin(const CWorld&, const CBattle&, const EvPack&);
EvFault Link(const CWorld&, const CBattle&, const EvPack&);
EvFault Slot(const CWorld&, const CBattle&, const EvPack&);
EvFault BuyFromPlayer(const CWorld&, const CBattle&, const EvPack&);
EvFault Counter(const CWorld&, const CBattle&, const EvPack&);
EvFault PrincessAbility(const CWorld&, const CBattle&, const EvPack&);
EvFault DefenceAnswer(const CWorld&, const CBattle&, const EvPack&);
EvFault Choice(const CWorld&, const CBattle&, const EvPack&);
}  // namespace evcheck
