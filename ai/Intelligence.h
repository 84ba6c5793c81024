#pragma once
// A computer player: owns its profile and plays for one player. The decisions
// themselves (turn steps, effect choices) come with the computer players; until
// then every entry point returns at once.
#include <string>
#include <unordered_map>
#include <utility>

#include "rules/Card.h"

class CGamePlayer;
class CBattle;

class CIntelligence {
public:
    explicit CIntelligence(CGamePlayer* owner);
    ~CIntelligence();

    CGamePlayer* Owner = nullptr;
    CBattle* Battle = nullptr;
    int State = 1;                 // 1..7, the position in the CPU's turn
    int BuyFlag = 0;
    int CardInFlight = 0;          // serial of the card the CPU asked to play
    int Waiting = 0;               // 1 while that card's effect resolves
    int StepBudget = 36;
    std::unordered_map<std::string, std::pair<int, int>> AI_Character_Data;
    int ThinkDelay = 20;
    int EndWait = 70;
    int Countdown = 20;
    int Owned[61] = {};
    int InHand[61] = {};
    int Summary[6] = {};
    int InEffect = 0;              // acting inside an effect (PlayCard from an effect)
    std::string ProfileName;

    // Sets the battle, loads the profile and the starting step from the phase
    // (0 -> 1, 1 -> 3, 2 -> 4, 3 -> 5, 4 -> 6).
    int SetupForBattle(CBattle* battle, const char* profileName);
    int LoadProfile(const char* name);
    static int StartingStep(int phase);
    // Per-frame step of the CPU's own turn.
    int Step();
    // The effect choices of a card the CPU used.
    int EffectCard(const CardPtr& card);
    int Weight(const std::string& key);
    int Limit(const std::string& key);
};
