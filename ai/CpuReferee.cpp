#include "ai/CpuReferee.h"

#include "ai/Intelligence.h"
#include "rules/Card.h"
#include "rules/CardData.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"


namespace {

int CountInHand(const CGamePlayer& p, int id) {
    int n = 0;
    for (const CardPtr& c : p.Hand)
        if (c && c->Id == id) ++n;
    return n;
}

bool HoldsCurse(const CGamePlayer& p) {
    for (const Pile* pile : {&p.Hand, &p.Discard})
        for (const CardPtr& c : *pile)
            if (c && c->Is(CARDTYPE::CURSE)) return true;
    return false;
}

}  // namespace

int CDefaultCpuReferee::DefenceAnswer(CWorld&, CGamePlayer& cpu, int attackCardId) {
    switch (attackCardId) {
    case CARDID::A01_SCOUT:
    case CARDID::A04_SOLDIER:
    case CARDID::A06_GUARDSMAN:
    case CARDID::A08_ARCHER: return WallBits(CountInHand(cpu, CARDID::D01_CASTLEWALL));
    case CARDID::A03_BEAST:
    case CARDID::A10_SAMURAI:
        if (CountInHand(cpu, CARDID::D03_TALISMAN) > 0) return DEFENCE::TALISMAN;
        if (CountInHand(cpu, CARDID::D04_QUNOICHI) > 0) return DEFENCE::QUNOICHI;
        return 0;
    case CARDID::A05_CHARMER:
    case CARDID::A07_CURSER: return CountInHand(cpu, CARDID::D03_TALISMAN) > 0 ? DEFENCE::TALISMAN : 0;
    default: return 0;
    }
}

// The profile of the seat's computer player.
int CDefaultCpuReferee::Like(CGamePlayer& cpu, int cardId) { return cpu.Intelligence ? cpu.Intelligence->Like(cardId) : 0; }

// What the card is worth to the seat's computer player (its like, or for a
// card the profile leaves at 0 a value from the card's data). A succession
// card cannot be laid in the coming turn while no princess is backed: a
// discard gives it up first.
int CDefaultCpuReferee::Worth(CGamePlayer& cpu, const CCard& card, int mode) {
    if (mode == 2 && card.Is(CARDTYPE::SUCCESSION) && !cpu.Princess) return -1000;
    return cpu.Intelligence ? cpu.Intelligence->Worth(card) : Like(cpu, card.Id);
}

int CDefaultCpuReferee::ForcedPick(CGamePlayer& cpu, int mode) {
    int best = -1;
    int bestScore = 0;
    for (std::size_t i = 0; i < cpu.Hand.size(); ++i) {
        const CardPtr& c = cpu.Hand[i];
        if (!c || !CCardEffect::FitsForced(*c, mode)) continue;
        const int score = 10000 - (mode == FORCED::TERRITORY ? (c->Data ? c->Data->Value11 : 0) : Worth(cpu, *c, mode));
        // The later hand card wins a tie.
        if (best < 0 || score >= bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

void CDefaultCpuReferee::ForcedChoice(CWorld&, CGamePlayer& cpu, int mode, IEventRaiser& out) {
    const int player = cpu.PlayerNumber;
    const int best = ForcedPick(cpu, mode);
    if (best >= 0) {
        const int serial = cpu.Hand[static_cast<std::size_t>(best)]->Serial;
        out.RaiseEvent(mode == FORCED::REMOVE45 ? EVKIND::REMOVE_FROM_GAME : EVKIND::HAND_TO_DISCARD, player, serial, -1);
        out.RaiseEvent(EVKIND::FORCED_CHOICE_DONE, player, -1, -1);
        return;
    }
    // Nothing fits: the hand is shown, then the answer, as a person's machine does.
    out.RaiseEvent(EVKIND::REVEAL_HAND, player, -1, -1);
    out.RaiseEvent(EVKIND::FORCED_CHOICE_DONE, player, -1, -1);
}

void CDefaultCpuReferee::CurseReaction(CWorld&, CGamePlayer& cpu, IEventRaiser& out) {
    const int player = cpu.PlayerNumber;
    if (!HoldsCurse(cpu)) out.RaiseEvent(EVKIND::GAIN_CURSE, player, -1, -1);
    // -1 is neither revealed (0) nor refused (1): the attacker gives no further curse.
    out.RaiseEvent(EVKIND::CURSE_ANSWER, player, -1, -1);
}

