#pragma once
// A game as one object: its world (lobby, players, battle, connection), its
// message queues, its action log, its save data, the generator its computer
// players draw from and the one its cosmetic effects draw from.
//
// The code of the rules reaches the running game through World(), Queues(),
// ActionLog() and Save(); those answer for the game bound to the calling
// thread, so two games live side by side in one process (a host and a guest
// compared in one test) and games run in parallel threads (a simulation's
// jobs). A thread that binds no game works on the application's own.
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "platform/Random.h"
#include "record/ActionLog.h"
#include "rules/World.h"

class IRulesUi;

class CGame {
public:
    CGame() = default;
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;
    ~CGame();

    CWorld world;
    CMessageQueues queues;
    CActionLog actionLog;
    CSaveData save;
    plat::Random cpuRandom{5489u};        // the computer players' choices
    plat::Random effectRandom{19650218u}; // shakes, particles, the first player of a local game
    IRulesUi* ui = nullptr;               // nullptr: the headless screen
};

// Binds a game to the calling thread for the scope; the previous binding
// comes back at its end. Bindings nest.
class GameBinding {
public:
    explicit GameBinding(CGame& game);
    ~GameBinding();
    GameBinding(const GameBinding&) = delete;
    GameBinding& operator=(const GameBinding&) = delete;

private:
    CGame* game_;
    CGame* wasGame_;
    CWorld* wasWorld_;
    CMessageQueues* wasQueues_;
    CActionLog* wasLog_;
    CSaveData* wasSave_;
    plat::Random* wasEffect_;
    IRulesUi* wasUi_;
};

// The game bound to this thread (nullptr: the application's own).
CGame* BoundGame();

// The computer players' generator of the bound game (the application's own
// when none is bound). Never the generator the rules shuffle with.
plat::Random& CpuRandom();
int CpuRand(int n);   // uniform 0..n
