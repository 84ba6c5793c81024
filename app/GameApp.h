#pragma once
// The application object, the scene manager and the scene base class.
#include <memory>
#include <string>
#include <vector>

#include "app/ScriptedInput.h"

class CDisplayObject;
class CParticle;

// Scene base class. Each scene owns its scene root.
class IView {
public:
    IView();
    virtual ~IView();
    virtual int Draw();              // default: draw the scene root's tree
    virtual int Initialize() { return 0; }
    virtual int Move() { return 0; }
    virtual int KeyInput() { return 0; }
    std::shared_ptr<CDisplayObject> Root;
};

class CSceneManager {
public:
    bool HasScene = false;
    std::unique_ptr<IView> Scene;
    int DialogCounter = 1000;
    int DialogCounter2 = 0;
    int DialogCounter3 = 0;
    int ObjectCounter = 0;           // serial numbers of display objects
    std::shared_ptr<CDisplayObject> Overlay;
    double ShakeX = 0, ShakeY = 0, PrevShakeX = 0, PrevShakeY = 0;
    std::vector<std::shared_ptr<CParticle>> Particles[2];

    void DecayShake();
};
CSceneManager& Scenes();

// Depths of the card-detail view and its highlight on the overlay root (0 when absent).
extern int g_CardDetailDepth;
extern int g_CardHighlightDepth;
// Counts every frame, main loop and modal loops alike.
extern int g_FrameCounter;

struct FramePacer {
    int FrameIndex = 0;
    int PeriodStart = 0;
    double MeasuredFps = 0;
};

// Command-line options of the one executable.
struct AppOptions {
    std::string dir;             // game folder ("" = current directory)
    bool headless = false;
    long long frames = -1;       // exit 0 after this many frames (-1 = run until quit)
    std::vector<long long> screenshotsAt;   // take a screenshot at each of these frames (one file each)
    bool stats = false;          // print frame statistics at exit
    std::vector<ScriptedPress> presses;  // scripted key presses
    InputScript input;           // --input FILE: scripted keys, mouse and wheel
    // Games started from the command line (headless runs, tests, benchmarks).
    int offlinePlayers = 0;      // --offline P: local-only game with P - 1 computer seats
    bool host = false;           // --host: host a lobby and start when --players are ready
    int port = 0;                // --port N (0 = UsingPortNumber)
    int players = 0;             // --players P
    std::string join;            // --join ADDR:PORT
    std::string actions;         // --actions FILE: a script plays the local seat
    bool autoplay = false;       // --autoplay: a computer player plays the local seat
    int turnLimit = -1;          // --turn-limit S: the TURN_LIMIT this machine hosts with (-1: the setting's)
    bool allowRejoin = false;    // --allow-rejoin: host with ALLOW_REJOIN on
    int speed = 1;               // --speed N: tests run N times 60 frames a second (on screen every Nth frame drawn)
    // --simulate N: N headless games between computer players (--players,
    // --seed S, --set K, --profiles A,B,...), then exit.
    int simulate = 0;
    int seed = 1;                // --seed S: the first game's seed
    bool seedGiven = false;      // --seed also fixes the seed of the games this machine hosts
    int supplySet = 0;           // --set K: the supply set (0 = the lobby's default)
    std::string profiles;        // --profiles A,B,...: per seat, repeated
    std::string lookahead;       // --lookahead 1,0,...: per seat, repeated
    std::string simulateData;    // --data DIR: plain data files instead of the archives
    std::string replayDir;       // --replay-dir DIR: --simulate writes a replay of every game there
    int jobs = 0;                // --jobs N: games played side by side (0: one per core)
    std::vector<std::string> replays;  // --replay FILE...: play recorded games headless
    // Internet play from the command line (headless runs, tests): the
    // matching service's address (instead of the SERVICE_URL setting), the
    // account (created first with --create-account NAME when it is not
    // registered yet), its password read from a file, and what to do once
    // logged in: a rank match, hosting a free room, or joining one by name.
    std::string serviceUrl;      // --service URL
    std::string createAccount;   // --create-account NAME
    std::string account;         // --account MAIL
    std::string passwordFile;    // --password-file FILE
    bool rankMatch = false;      // --rank-match
    std::string room;            // --room NAME
    std::string joinRoom;        // --join-room NAME
    bool Internet() const { return rankMatch || !room.empty() || !joinRoom.empty(); }
    std::vector<std::string> extra;  // options for later subsystems
};

class GameApp {
public:
    static constexpr const char* kProductName = "Vellmora PC";
    static constexpr double kVersion = 0.547;
    static constexpr double kMagnifications[9] = {1.0, 1.1, 1.25, 1.40625, 1.5625, 1.875, 2.0, 2.5, 4.0};

    int Mode = 0;                // 1 title, 100 game, 300 campaign
    int OffScreen = 0;
    FramePacer* Pacer = nullptr;
    int Nested = 0;              // 1 while a modal loop runs its own frames
    int QuitLock = 0;
    double ShakeOffsetX = 0, ShakeOffsetY = 0;
    float WindowScale = 1.0f;
    int FrameStart = 0;

    AppOptions Options;

    int Startup();
    int Run();                   // main loop; returns the exit code
    int RunFrameStep();          // per-frame service of modal loops; -1 to stop the loop
    int Update();
    int Render();
    void SetWindowScale(int index);
    void SwitchScene(int number);
    int TakeScreenshot();
    [[noreturn]] void Shutdown(int code = 0);
    void OpenMakerSite();

    // Runs the common head of a modal-loop frame: nested flag, message pump,
    // clear. false when the loop must stop.
    bool BeginModalFrame();
    // true when a modal loop must end at once (abort command or window gone).
    bool ModalAbortRequested() const;

private:
    FramePacer pacer_;
    std::unique_ptr<CInputScriptPlayer> inputPlayer_;
    int FrameService();          // steps 2 to 6 of a frame; 1 on an accepted quit
    int FrameTail();             // frame pacing
    bool HandleHotkeys();
    bool QuitRequested(bool* closeFlag);
};
GameApp& App();

// The game folder of an installed game: "$XDG_DATA_HOME/vellmora", or
// "~/.local/share/vellmora" when XDG_DATA_HOME is unset, empty or relative.
// "" for a game run from its build tree (the archives beside the executable,
// or no installed data folder "<exeDir>/../share/vellmora" holding them):
// that one keeps the current directory. Null environment values count as unset.
std::string InstalledGameFolder(const std::string& exeDir, const char* xdgDataHome, const char* home);

// Creates a scene by number: 1 title, 2 game, 4 campaign; anything else none.
std::unique_ptr<IView> CreateScene(int number);
