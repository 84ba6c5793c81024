#include "rules/Game.h"

#include "rules/Battle.h"
#include "rules/MatchService.h"
#include "rules/Network.h"
#include "rules/RulesUi.h"

namespace {
thread_local CGame* t_game = nullptr;
}

CGame::~CGame() {
    // The world's connection and battle go while the game's queues and log
    // still exist, with this game bound so they reach its own.
    GameBinding bind(*this);
    world.SetNetwork(nullptr);
    world.Reset();
}

GameBinding::GameBinding(CGame& game) : game_(&game), wasGame_(t_game) {
    t_game = &game;
    wasWorld_ = BindWorld(&game.world);
    wasQueues_ = BindQueues(&game.queues);
    wasLog_ = BindActionLog(&game.actionLog);
    wasSave_ = BindSave(&game.save);
    wasEffect_ = plat::BindEffectRandom(&game.effectRandom);
    wasUi_ = BoundRulesUi();
    SetRulesUi(game.ui);
}

GameBinding::~GameBinding() {
    SetRulesUi(wasUi_);
    plat::BindEffectRandom(wasEffect_);
    BindSave(wasSave_);
    BindActionLog(wasLog_);
    BindQueues(wasQueues_);
    BindWorld(wasWorld_);
    t_game = wasGame_;
}

CGame* BoundGame() { return t_game; }

plat::Random& CpuRandom() {
    if (t_game != nullptr) return t_game->cpuRandom;
    thread_local plat::Random own(5489u);
    return own;
}

int CpuRand(int n) { return CpuRandom().Uniform(n); }
