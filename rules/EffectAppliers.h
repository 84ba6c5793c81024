#pragma once
// What each record of the game does, one function per kind (or per pair of
// kinds that differ only in where the card goes), applied alike on every
// machine. The event table (rules/EventKinds.cpp) names each kind's function:
// the turn engine's kinds are taken by CBattle::sub_GeneralEvents, the card
// effects' kinds by CCardEffect::Update in the table's order.
#include "app/EvPack.h"

namespace apply {
// The turn engine (rules/BattleSub.cpp).
int UseHandCard(const EvPack& ev);
int UseOtherCard(const EvPack& ev);
int Buy(const EvPack& ev);
int Cleanup(const EvPack& ev);
int Keep(const EvPack& ev);
int Recall(const EvPack& ev);
int EndPhase(const EvPack& ev);
int EndTurn(const EvPack& ev);
int GameEnd(const EvPack& ev);
// The card effects (rules/CardEffect.cpp).
int Draw(const EvPack& ev);
int Coin(const EvPack& ev);
int Link(const EvPack& ev);
int Tax(const EvPack& ev);
int GainFromSlot(const EvPack& ev);
int DiscardToHandOrDeck(const EvPack& ev);
int GainCurse(const EvPack& ev);
int GainMarketTop(const EvPack& ev);
int Counter(const EvPack& ev);
int CardState(const EvPack& ev);
int DrawKnown(const EvPack& ev);
int BuyFromPlayer(const EvPack& ev);
int HandToDiscard(const EvPack& ev);
int HandFlagsToDiscard(const EvPack& ev);
int RemoveCard(const EvPack& ev);
int MarketTopToExile(const EvPack& ev);
int CardToDeckTop(const EvPack& ev);
int CardsToDeckTop(const EvPack& ev);
int KeptToDiscard(const EvPack& ev);
int DomainToDiscard(const EvPack& ev);
int DeckAtToDiscard(const EvPack& ev);
int DeckTopsToDiscard(const EvPack& ev);
int AbilityFlags(const EvPack& ev);
int Bonus(const EvPack& ev);
int RevealDeckTop(const EvPack& ev);
int RevealAllDeckTops(const EvPack& ev);
int HideDeckTop(const EvPack& ev);
int RevealHand(const EvPack& ev);
int RevealHandCard(const EvPack& ev);
int Notice(const EvPack& ev);
int ArcherReveal(const EvPack& ev);
int ShowCard(const EvPack& ev);
int DefenceAnswer(const EvPack& ev);
int ShuffleDiscardIn(const EvPack& ev);
int Nellandvane(const EvPack& ev);
int MsgStrip(const EvPack& ev);
int BlockingMessage(const EvPack& ev);
int CardAnimation(const EvPack& ev);
int StripHoldEnd(const EvPack& ev);
int LogLine(const EvPack& ev);
}  // namespace apply
