/*
 * Sets up a computer player: its pacing comes from the configured think speed, and it records its
 * battle and profile name. Weight and Limit read the two halves of a profile entry by key.
 */
#include "ai/Intelligence.h"

#include "app/Config.h"

namespace {
constexpr int kThinkDelays[3] = {40, 20, 10};
}

CIntelligence::CIntelligence(CGamePlayer* owner) : Owner(owner) {
    const int speed = Cfg().CPU_THINKSPEED;
    // Speed 0 waits 40 frames between actions and speed 2 waits 10; any value outside 0..2 falls
    // back to 20.
    ThinkDelay = (speed >= 0 && speed < 3) ? kThinkDelays[speed] : kThinkDelays[1];
    EndWait = 70;
    Countdown = 20;
    State = 1;
}

CIntelligence::~CIntelligence() = default;

int CIntelligence::StartingStep(int phase) {
    switch (phase) {
        case 0: return 1;
        case 1: return 3;
        case 2: return 4;
        case 3: return 5;
        case 4: return 6;
        // Unknown phases start at state 1, like phase 0.
        default: return 1;
    }
}

int CIntelligence::SetupForBattle(CBattle* battle, const char* profileName) {
    Battle = battle;
    ProfileName = profileName ? profileName : "";
    return 0;
}

// The profiles and the decisions come with the computer players.
int CIntelligence::LoadProfile(const char* name) {
    ProfileName = name ? name : "";
    return 0;
}

int CIntelligence::Step() { return 0; }

int CIntelligence::EffectCard(const CardPtr&) { return 0; }

// operator[] adds a missing key as (0, 0), copying a shared table first.
int CIntelligence::Weight(const std::string& key) { return AI_Character_Data[key].first; }

int CIntelligence::Limit(const std::string& key) { return AI_Character_Data[key].second; }
