// Common card effects, the activated steps of cards and the princesses'
// abilities. The card rules come with the next stage of the rules; until then
// every entry point exists and returns at once.
#include "rules/CardEffect.h"

int CCardEffect::Common(const CardPtr&) { return 0; }

int CCardEffect::Others(int, int, int) { return 0; }

int CCardEffect::Princess(int& busy) {
    if (busy) return 0;
    busy = 1;
    busy = 0;
    return 0;
}

bool CCardEffect::AskBrokerDestination(int) { return false; }
