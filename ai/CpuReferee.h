#pragma once
// The answers of computer seats to the questions of an attack: the defence
// query, the forced choice of an attack and the curse reveal. The defaults
// follow the host's fixed rules; the computer players replace the card
// preferences (Like) and may replace any answer by installing their own
// referee in the session (CLobby::SetCpuReferee).
class CCard;
class CGamePlayer;
class CWorld;

// Posts an event locally and sends its relay code to the host, as the rules'
// raise does.
class IEventRaiser {
public:
    virtual ~IEventRaiser() = default;
    virtual void RaiseEvent(int kind, int v0, int v1, int v2) = 0;
};

class ICpuReferee {
public:
    virtual ~ICpuReferee() = default;
    // The defence value a computer seat answers to an attack card.
    virtual int DefenceAnswer(CWorld& world, CGamePlayer& cpu, int attackCardId) = 0;
    // Mode 1 discard a territory, 2 discard a card of cost 5 or more, 3 remove
    // a card of cost 4 or 5; raises the give-up and the choice-done answer.
    virtual void ForcedChoice(CWorld& world, CGamePlayer& cpu, int mode, IEventRaiser& out) = 0;
    // Raises the curse reaction (and the curse taken first when it has none).
    virtual void CurseReaction(CWorld& world, CGamePlayer& cpu, IEventRaiser& out) = 0;
};

class CDefaultCpuReferee : public ICpuReferee {
public:
    int DefenceAnswer(CWorld& world, CGamePlayer& cpu, int attackCardId) override;
    void ForcedChoice(CWorld& world, CGamePlayer& cpu, int mode, IEventRaiser& out) override;
    void CurseReaction(CWorld& world, CGamePlayer& cpu, IEventRaiser& out) override;

    // The hand position the forced choice of `mode` gives up: the territory
    // of the least value 11 in mode 1, else the card worth least (Worth), the
    // later of equal ones; -1 when no card fits. A person's machine gives up
    // the same when the person's computer player answers for them.
    int ForcedPick(CGamePlayer& cpu, int mode);

    // How much the computer player likes a card: its profile's like weight
    // (0 for a seat without a computer player).
    virtual int Like(CGamePlayer& cpu, int cardId);
    // What keeping the card is worth to the computer player when a forced
    // choice of `mode` (2 discard, 3 remove) takes one: the least worth goes.
    virtual int Worth(CGamePlayer& cpu, const CCard& card, int mode);
};


