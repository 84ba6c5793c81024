#include "app/GameApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

#include "app/AppHooks.h"
#include "app/Config.h"
#include "app/ErrorReport.h"
#include "app/FrameStats.h"
#include "app/GameWiring.h"
#include "app/Image2.h"
#include "app/Sound2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/ProgressRecorder.h"
#include "app/SaveData.h"
#include "display/DisplayObject.h"
#include "platform/FileReader.h"
#include "display/Fade.h"
#include "platform/Platform.h"
#include "rules/Game.h"
#include "rules/EventKinds.h"

int g_CardDetailDepth = 0;
int g_CardHighlightDepth = 0;
int g_FrameCounter = 0;

// The singletons, created on first use in this order before anything else runs.
GameApp& App() {
    static GameApp app;
    return app;
}
CSceneManager& Scenes() {
    static CSceneManager scenes;
    return scenes;
}
AppHooks& Hooks() {
    static AppHooks hooks;
    return hooks;
}

namespace {

void CreateSingletons() {
    App();
    Scenes();
    Cfg();
    Images();
    Input();
    Sounds();
    Save();
    Queues();
    Hooks();
}

template <class F>
void Call(const F& hook) {
    if (hook) hook();
}

constexpr const char* kArchiveProbe = "Book.dat";   // the archive every run needs

// The folder of the running executable; "" when it cannot be told.
std::string ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::filesystem::path InstalledDataDir(const std::string& exeDir) {
    return std::filesystem::path(exeDir).parent_path() / "share" / "vellmora";
}

// Where the asset archives may lie: beside the executable, in the installed
// data folder, in the game folder.
std::vector<std::string> ArchiveSearchDirs(const std::string& gameDir) {
    std::vector<std::string> dirs;
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        dirs.push_back(exeDir);
        dirs.push_back(InstalledDataDir(exeDir).string());
    }
    dirs.push_back(gameDir.empty() ? std::string(".") : gameDir);
    return dirs;
}

}  // namespace

std::string InstalledGameFolder(const std::string& exeDir, const char* xdgDataHome, const char* home) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (exeDir.empty() || fs::exists(fs::path(exeDir) / kArchiveProbe, ec)) return "";
    if (!fs::exists(InstalledDataDir(exeDir) / kArchiveProbe, ec)) return "";
    const std::string xdg = xdgDataHome ? xdgDataHome : "";
    if (!xdg.empty() && xdg[0] == '/') return (fs::path(xdg) / "vellmora").string();
    const std::string h = home && *home ? home : ".";
    return (fs::path(h) / ".local" / "share" / "vellmora").string();
}

// ---------------------------------------------------------------------------
// IView and the scene manager

IView::IView() : Root(std::make_shared<CDisplayObject>(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0)) {}
IView::~IView() = default;

int IView::Draw() {
    if (Root) Root->DrawTree();
    return 0;
}

void CSceneManager::DecayShake() {
    auto decay = [](double& value, double& prev) {
        prev = value;
        value *= -0.9;
        if (std::fabs(value) < 1.0) value = 0.0;
    };
    decay(ShakeX, PrevShakeX);
    decay(ShakeY, PrevShakeY);
}

// ---------------------------------------------------------------------------
// Start-up

int GameApp::Startup() {
    CreateSingletons();

    // The game folder holds the settings, the save file, Log/, ScreenShot/
    // and UserBGM/. An installed game keeps it in the user's data folder.
    if (Options.dir.empty()) {
        Options.dir = InstalledGameFolder(ExecutableDir(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        if (!Options.dir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(Options.dir) / "UserBGM", ec);
        }
    }
    if (!Options.dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(Options.dir, ec);
        if (chdir(Options.dir.c_str()) != 0) {
            std::fprintf(stderr, "vellmora: cannot enter the game folder %s\n", Options.dir.c_str());
            return -1;
        }
    }
    char cwd[260] = {};
    if (!getcwd(cwd, sizeof cwd)) std::snprintf(cwd, sizeof cwd, ".");

    // 1. Window and library settings.
    plat::InitOptions init;
    init.headless = Options.headless;
    char title[64];
    std::snprintf(title, sizeof title, "%s - Ver %.3f", kProductName, kVersion);
    init.title = title;
    init.iconPath = "Baggage/Misc/icon.png";
    init.width = 1024;
    init.height = 600;
    plat::SetLogEnabled(true);

    // 3 (before the library, so the icon can be read). Route file access
    // through the asset archives; the key is a setting of the user's INI.
    plat::ArchiveSettings archives;
    archives.extension = "dat";
    archives.key = kDefaultArchiveKey;
    archives.searchDirs = ArchiveSearchDirs(cwd);
    plat::SetArchiveSettings(archives);
    std::string keyWarning;
    archives.key = ChooseArchiveKey(std::string(cwd) + "/" + kIniFileName, &keyWarning);
    plat::SetArchiveSettings(archives);

    // 2. Start the library.
    if (plat::Init(init) != 0) return -1;
    SetLibraryEnd(&plat::End);
    if (plat::SetDrawScreen(plat::kBackBuffer) != 0 && !Options.headless) return -1;
    plat::SetDefaultFontSize(11);
    // Pictures are read when first drawn and sounds decoded when first played:
    // the title shows without waiting for what other screens need.
    plat::SetDeferredImageLoading(true);
    plat::SetDeferredSoundDecoding(true);

    if (!keyWarning.empty()) WarnBox("%s", keyWarning.c_str());
    // An archive that is missing or damaged is named: without it the screen
    // would stay black, or the game silent, with nothing said.
    {
        struct Probe {
            const char* archive;
            const char* entry;
        };
        const Probe probes[] = {{"Book.dat", "Book/ui/loading.png"},
                                {"Baggage.dat", "Baggage/Misc/DefaultSetting.ini"},
                                {"Zozerero.dat", "Zozerero/Note/CardDataMaster.csv"},
                                {"JukeBox.dat", "JukeBox/se/decide.wav"}};
        std::string broken;
        for (const Probe& p : probes)
            if (!plat::FileExistsAnywhere(p.entry)) broken += std::string(broken.empty() ? "" : "、") + p.archive;
        if (!broken.empty()) {
            plat::LogPrintf("start: missing or damaged archives: %s\n", broken.c_str());
            WarnBox("データファイル %s が見つからないか壊れています。\n再インストールして下さい。", broken.c_str());
        }
    }

    // 4. Settings.
    Cfg().LoadConfig(cwd);

    // 5. The loading mark while loading runs.
    plat::ClearDrawScreen();
    if (int loading = plat::LoadGraph("Book/ui/loading.png")) {
        plat::DrawGraph(864, 580, loading, true);
        plat::ScreenFlip();
        plat::DeleteGraph(loading);
    }

    // 6. Tables and resources.
    Pacer = &pacer_;
    InstallGameSubsystems(Options);
    // The update check asks the service on a worker while loading goes on.
    if (Cfg().AUTO_UPDATE) Call(Hooks().startUpdateCheck);
    Call(Hooks().loadCardMaster);
    Call(Hooks().setDefaultRules);
    Input().Reset();
    Images().LoadCommonImages();
    Sounds().LoadSounds();
    Sounds().ScanUserMusic(cwd);
    Save().ClearProgress();
    // The progress of earlier runs, from the store beside the save file.
    ProgressRecorder().Start("");

    // The saved window size.
    if (Cfg().WindowSize >= 0 && Cfg().WindowSize < 9) SetWindowScale(Cfg().WindowSize);
    // What showing a bare frame costs here, beside which the frame work reads.
    if (Options.stats) {
        FrameStats::Instance().SetPresentFloor(plat::MeasurePresentFloor(60));
        FrameStats::Instance().SetCopyFloor(plat::MeasureCopyFloor(60));
    }

    // 7. The 1024 x 600 drawing surface.
    OffScreen = plat::MakeScreen(1024, 600, false);
    plat::SetDrawScreen(OffScreen);
    // Its frames are drawn again only where they change (VELLMORA_REDRAW=whole:
    // always whole; =check: each frame also drawn whole aside and compared).
    const char* redrawEnv = std::getenv("VELLMORA_REDRAW");
    const std::string redraw = redrawEnv ? redrawEnv : "";
    if (redraw != "whole") plat::SetRetainedScreen(OffScreen, redraw == "check");

    // 8. The overlay root lives until exit.
    Scenes().Overlay = std::make_shared<CDisplayObject>(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0);

    // 9. Title.
    SwitchScene(1);

    // 10.
    Scenes().DialogCounter = 0;
    Scenes().DialogCounter2 = 0;
    Scenes().DialogCounter3 = 0;
    Mode = 1;
    // The first frame starts a period of its own: counted as if a whole
    // second had already run, it does not wait out a second from the
    // library's start before the title comes.
    pacer_.FrameIndex = 0;
    pacer_.PeriodStart = plat::GetNowCount() - 1000;
    CpuRandom().Seed(static_cast<std::uint32_t>(std::time(nullptr)));
    plat::EffectRandom().Seed(static_cast<std::uint32_t>(std::time(nullptr)) ^ 0x9E3779B9u);
    return 0;
}

// ---------------------------------------------------------------------------
// Frames

bool GameApp::QuitRequested(bool* closeFlag) {
    EvPack ev;
    if (Queues().Take(kMainQueue, EVKIND::QUIT, &ev)) return ev.Value[0] != 0;
    *closeFlag = plat::TakeCloseRequest();
    return *closeFlag;
}

bool GameApp::HandleHotkeys() {
    CInputState& in = Input();
    if (in.Consumed) return false;
    const bool ctrl = in.CtrlHold > 0;
    const bool alt = in.AltHold > 0;
    auto down = [&](int code) { return in.KeyHold[code] == 1; };
    if (ctrl && down(plat::key::Q)) {
        Queues().Post(EVKIND::QUIT, -1, -1, -1);
    }
    if (ctrl && down(plat::key::Home)) {
        plat::SetWindowSizeExtendRate(1.0);
    }
    // A setting a hotkey changes is written at once, as the configuration
    // screen's are when it is left.
    if (ctrl && down(plat::key::PgUp)) {
        Cfg().WindowSize = (Cfg().WindowSize + 1) % 9;
        SetWindowScale(Cfg().WindowSize);
        Cfg().SaveConfig();
    } else if (ctrl && down(plat::key::PgDn)) {
        Cfg().WindowSize = Cfg().WindowSize - 1 < 0 ? 8 : Cfg().WindowSize - 1;
        SetWindowScale(Cfg().WindowSize);
        Cfg().SaveConfig();
    }
    if (alt && down(plat::key::Return)) {
        plat::SetWindowed(!plat::IsWindowed());
    }
    return true;
}

// Steps 2 to 6 of a frame; shared by the main loop and the modal loops.
// Returns 1 when a quit request was accepted.
int GameApp::FrameService() {
    ++g_FrameCounter;
    // The frame limit of tests holds in every loop, a waiting dialog's too.
    if (Options.frames >= 0 && g_FrameCounter > Options.frames) return 1;
    FrameStart = plat::GetNowCount();
    FrameStats::Instance().BeginFrame();
    if (!Options.presses.empty()) FeedScriptedPresses(Options.presses, g_FrameCounter);
    if (!Options.input.lines.empty()) {
        if (!inputPlayer_) inputPlayer_ = std::make_unique<CInputScriptPlayer>(Options.input);
        inputPlayer_->Feed(g_FrameCounter, WindowScale);
    }
    Input().ReadInput();
    if (std::find(Options.screenshotsAt.begin(), Options.screenshotsAt.end(), g_FrameCounter) !=
        Options.screenshotsAt.end())
        Input().ScreenshotRequest = true;
    if (Hooks().frameInputRead) Hooks().frameInputRead();
    HandleHotkeys();
    bool closeFlag = false;
    if (QuitRequested(&closeFlag) && QuitLock <= 0) return 1;
    return 0;
}

int GameApp::RunFrameStep() {
    if (FrameService() == 1) Shutdown(0);
    return 0;
}

bool GameApp::BeginModalFrame() {
    Nested = 1;
    if (!plat::ProcessMessage()) return false;
    if (plat::ClearDrawScreen() != 0) return false;
    return true;
}

bool GameApp::ModalAbortRequested() const {
    const EvPack* front = Queues().Front(kMainQueue);
    return front && front->Kind == EVKIND::ABORT;
}

int GameApp::Run() {
    for (;;) {
        Nested = 0;
        if (!plat::ProcessMessage()) break;
        if (plat::ClearDrawScreen() != 0) break;
        if (FrameService() == 1) Shutdown(0);
        if (Update() < 0) break;
        if (Render() < 0) break;
        if (Options.frames >= 0 && g_FrameCounter >= Options.frames) Shutdown(0);
    }
    if (QuitLock > 0) return 0;
    Shutdown(0);
}

int GameApp::Update() {
    if (QuitLock > 0) --QuitLock;

    CSceneManager& sm = Scenes();
    if (sm.HasScene && sm.Scene) {
        // Copies keep the trees alive should a modal loop inside them switch scenes.
        auto overlay = sm.Overlay;
        overlay->MoveTree();
        if (sm.Scene) sm.Scene->KeyInput();
        if (sm.Scene) sm.Scene->Move();
        if (sm.Scene) {
            auto root = sm.Scene->Root;
            root->MoveTree();
        }
        sm.DecayShake();
    }
    if (Hooks().worldUpdate) Hooks().worldUpdate();
    if (Hooks().commandLineGame) Hooks().commandLineGame();

    // Scene switching on the front of the main queue, never in the middle of
    // an event of the battle.
    const bool busy = Hooks().battleBusy && Hooks().battleBusy();
    if (!busy) {
        EvPack ev;
        switch (Mode) {
        case 1:
            if (Queues().Take(kMainQueue, EVKIND::GO_TO_GAME, &ev)) {
                FadeOut(plat::GetColor(0, 0, 0), 0);
                SwitchScene(2);
                Mode = 100;
                FadeIn();
            } else if (Queues().Take(kMainQueue, EVKIND::GO_TO_CAMPAIGN, &ev)) {
                FadeOut(plat::GetColor(0, 0, 0), 0);
                SwitchScene(4);
                Mode = 300;
                FadeIn();
            }
            break;
        case 100:
            if (Queues().Take(kMainQueue, EVKIND::BACK_TO_TITLE, &ev)) {
                FadeOut(plat::GetColor(0, 0, 0), 0);
                SwitchScene(1);
                if (Hooks().leaveNetworkGame) Hooks().leaveNetworkGame();
                if (Hooks().resetWorld) Hooks().resetWorld();
                CoverBlack();
                Mode = 1;
                FadeIn();
                Queues().Clear(kMainQueue);
                Queues().Clear(kMainDelayed);
            }
            break;
        case 300:
            if (Queues().Take(kMainQueue, EVKIND::CAMPAIGN_TO_TITLE, &ev)) {
                FadeOut(plat::GetColor(0, 0, 0), 0);
                SwitchScene(1);
                Mode = 1;
                FadeIn();
            }
            break;
        default:
            break;
        }
    }

    Queues().Age(kMainPair);
    Queues().Age(kViewPair);
    return 0;
}

int GameApp::Render() {
    if (Hooks().networkPoll) Hooks().networkPoll();
    Sounds().UpdateSound();

    // --speed N on screen (tests): only every Nth frame is drawn and shown,
    // and every frame that saves a screenshot.
    const int speed = std::clamp(Options.speed, 1, 100);
    const bool shown = speed == 1 || g_FrameCounter % speed == 0 || Input().ScreenshotRequest;
    CSceneManager& sm = Scenes();
    if (shown && sm.HasScene && sm.Scene) {
        sm.Scene->Draw();
        auto overlay = sm.Overlay;
        overlay->DrawTree();
    }

    if (shown) {
        plat::SetDrawScreen(plat::kBackBuffer);
        const int cx = static_cast<int>(1024 * WindowScale / 2) + static_cast<int>(ShakeOffsetX);
        const int cy = static_cast<int>(600 * WindowScale / 2) + static_cast<int>(ShakeOffsetY);
        plat::DrawRotaGraph(cx, cy, WindowScale, 0.0, OffScreen, false);
        plat::ScreenFlip();
        plat::SetDrawScreen(OffScreen);
    }

    if (Input().ScreenshotRequest) TakeScreenshot();

    // Shake of the whole screen (the campaign's shake command sets it).
    auto decay = [](double& v) {
        if (v == 0.0) return;
        v *= 0.9;
        if (plat::EffectRandom().Uniform(1) == 0) v = -v;
        if (std::fabs(v) < 0.1) v = 0.0;
    };
    decay(ShakeOffsetX);
    decay(ShakeOffsetY);

    FrameTail();
    return 0;
}

int GameApp::FrameTail() {
    FrameStats::Instance().EndFrame();
    // Headless frames are not paced, except in network games, whose peers
    // and waits count on frames that keep time.
    const bool networked = Options.host || !Options.join.empty();
    if (Options.headless && !networked) {
        pacer_.FrameIndex = (pacer_.FrameIndex + 1) % 60;
        return 0;
    }
    const int now = plat::GetNowCount();
    // --speed: tests may run the frames faster; every wait counted in frames
    // keeps its proportions.
    const int speed = std::clamp(Options.speed, 1, 100);
    const double period = 1000.0 / speed;
    int wait;
    if (pacer_.FrameIndex != 0) {
        wait = static_cast<int>(pacer_.FrameIndex * period / 60.0 + pacer_.PeriodStart) - now;
    } else {
        const int previous = pacer_.PeriodStart;
        pacer_.PeriodStart = now;
        if (now != previous) pacer_.MeasuredFps = 60.0 / (now - previous) * 1000.0;
        wait = static_cast<int>(previous + period) - now;
    }
    if (wait > 0) plat::SleepMs(wait);
    pacer_.FrameIndex = (pacer_.FrameIndex + 1) % 60;
    return 0;
}

void GameApp::SetWindowScale(int index) {
    int _size = index;
    VM_ASSERT(_size<9);
    if (index < 0) index = 0;
    WindowScale = static_cast<float>(kMagnifications[index]);
    plat::SetGraphMode(static_cast<int>(1024 * kMagnifications[index]),
                       static_cast<int>(600 * kMagnifications[index]), 32, 60);
    plat::SetDrawScreen(plat::kBackBuffer);
    Input().WindowScale = WindowScale;
    if (OffScreen) plat::SetDrawScreen(OffScreen);
}

void GameApp::SwitchScene(int number) {
    CSceneManager& sm = Scenes();
    sm.Scene.reset();
    sm.HasScene = false;
    sm.Scene = CreateScene(number);
    if (sm.Scene) sm.Scene->Initialize();
    sm.HasScene = sm.Scene != nullptr;
}

int GameApp::TakeScreenshot() {
    const char* ext = Cfg().SAVE_SS_AS_JPG ? "jpg" : "png";
    char name[64];
    bool found = false;
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "ScreenShot/ScreenShot%03d.%s", i, ext);
        if (access(name, F_OK) != 0) {
            found = true;
            break;
        }
    }
    if (!found) return -1;
    std::error_code ec;
    std::filesystem::create_directories("ScreenShot", ec);
    Sounds().Play(1);
    const int target = plat::GetDrawScreen();
    plat::SetDrawScreen(OffScreen);
    int r = Cfg().SAVE_SS_AS_JPG ? plat::SaveDrawScreenToJPEG(0, 0, 1024, 600, name, 80, true)
                                 : plat::SaveDrawScreenToPNG(0, 0, 1024, 600, name);
    plat::SetDrawScreen(target);
    return r;
}

void GameApp::Shutdown(int code) {
    // A mapping made in this run goes, even when USE_UPNP was switched off since.
    if (Hooks().removePortMapping) Hooks().removePortMapping();
    if (Hooks().shutdownNetwork) Hooks().shutdownNetwork();
    CSceneManager& sm = Scenes();
    sm.Scene.reset();
    sm.HasScene = false;
    if (sm.Overlay) sm.Overlay->Children.clear();
    Images().ReleaseAll();
    if (Options.stats) FrameStats::Instance().Print(stdout);
    std::fflush(stdout);
    plat::End();
    std::exit(code);
}

void GameApp::OpenMakerSite() {
    plat::OpenURL("https://vellmora.example.org/");
}
