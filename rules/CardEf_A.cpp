// Attacks and defence: the attacker's side, the victims' and the defenders'.
// The card rules come with the next stage of the rules; until then every
// entry point exists and returns at once.
#include "rules/CardEffect.h"

int CCardEffect::Attack(const CardPtr&, bool) { return 0; }

int CCardEffect::Defence(const CardPtr&) { return 0; }

int CCardEffect::PurgeEffect(const CardPtr&) { return 0; }

void CCardEffect::sub_Impact() {}

void CCardEffect::sub_CheckVerifyDefence() {}
