#pragma once
// What the rules engine needs from network play. The world owns one object
// behind this interface (the connection of a network game, or a local-only
// lobby whose host connects to itself); the rules never see a socket.
#include <string>

#include "app/EvPack.h"

// The requests of the rules that are no game record: the host collects them
// (the end-of-game acknowledgement, the variant rule's choice of order).
namespace REQUEST {
enum : int { GAME_END_ACK = 7, VARIANT_CHOICE = 8 };
}

class INetwork {
public:
    virtual ~INetwork() = default;

    // A connection is open (mode 2): the game is played through the host relay.
    virtual bool Active() const = 0;
    virtual bool IsHost() const = 0;
    // Only the local-only lobby of an offline game.
    virtual bool LocalOnly() const = 0;
    // This machine's seat: 1..4, 9 while it has none (spectator).
    virtual int OwnPlayerNumber() const = 0;
    // This machine decides for the computer players (the host, or offline).
    virtual bool RunsCpuPlayers() const = 0;

    // Sends a request to the host: the relay code as packet kind, the
    // record's Value[] and Text, the own player number as sender. 0 or -1.
    virtual int SendToHost(int relayCode, const EvPack& record) = 0;
    // Game records this machine sent that the relay has not yet handed back
    // (or refused). A machine applies its own records only when they come
    // back, in the order every machine applies them; it decides nothing new
    // while some are still on their way.
    virtual int OwnRecordsInFlight() const { return 0; }

    // Host only: every machine deals from the host's notice (the variant
    // order notice with all values 0 when the variant rule is off), so no
    // machine can act before the others have their opening hands.
    virtual void SendDealNotice() = 0;

    // World update, state 0: the lobby's idle work; state 1: the lobby.
    virtual void LobbyIdle() = 0;
    virtual void LobbyStep() = 0;
    // World update step 4 (and once more from the draw step): pump the
    // connection, run the host's relay, turn received packets into
    // main-queue records, connection upkeep.
    virtual void Service() = 0;
    // Ranked games: the current player's deadline passed.
    virtual void DisconnectPlayer(int playerNumber) = 0;

    // Host, once the matching service answered its result report: the result
    // notice (kind 87) to the machine of a seat, with that player's new rate
    // numerator, denominator and rank, or rateNumerator -1 when there is no
    // result. 0, or -1 when the seat has no machine to tell (nothing is
    // connected by default).
    virtual int SendResultNotice(int playerNumber, int rateNumerator, int rateDenominator, int rank) {
        (void)playerNumber, (void)rateNumerator, (void)rateDenominator, (void)rank;
        return -1;
    }
    // Leaves the session (back to the title or shutdown).
    virtual void Close() = 0;
};
