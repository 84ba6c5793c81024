// The application frame: window hotkeys, the quit lock, screenshots and the
// scene switches on the main queue.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/Config.h"
#include "app/GameApp.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/DisplayObject.h"
#include "display/Fade.h"
#include "platform/Platform.h"

namespace {

namespace fs = std::filesystem;

// Brings the global app back to a known state before each test: default headless options, no quit
// lock, an offscreen screen, an overlay, empty main and delayed queues, cleared input and no held
// keys.
class GameAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureHeadlessLibrary();
    }
    void SetUp() override {
        // Accepts every box so that no dialog can hold up a headless run.
        plat::SetMessageBoxHook([](const std::string&, const std::string&, int) { return true; });
        GameApp& app = App();
        app.Options = AppOptions{};
        app.Options.headless = true;
        app.QuitLock = 0;
        // A zero OffScreen means none was made yet; the 1024x600 screen is created once and kept
        // for later tests.
        if (app.OffScreen == 0) app.OffScreen = plat::MakeScreen(1024, 600, false);
        if (!Scenes().Overlay) Scenes().Overlay = std::make_shared<CDisplayObject>();
        Queues().Clear(kMainQueue);
        Queues().Clear(kMainDelayed);
        Input().Reset();
        ReleaseAll();
    }
    void TearDown() override {
        ReleaseAll();
        plat::SetMessageBoxHook(nullptr);
    }
    // Releases every key these tests press, so no key stays held from one test into the next.
    static void ReleaseAll() {
        for (int code : {plat::key::LControl, plat::key::PgUp, plat::key::PgDn, plat::key::Q, plat::key::Home})
            plat::InjectKey(code, false);
    }
    // One frame of the modal-loop service with the given keys held down.
    static void FrameWith(std::initializer_list<int> keys) {
        // The keys are down in the first frame and up in the second, so the handlers see both the
        // press and the release.
        for (int k : keys) plat::InjectKey(k, true);
        App().RunFrameStep();
        ReleaseAll();
        App().RunFrameStep();
    }
};

// The size index runs from 0 to 8 and wraps both ways: PgDn from 0 gives 8, which scales 4.0 to a
// 4096x2400 client (1024x600 times 4); PgUp from 8 gives 0 and then 1.
TEST_F(GameAppTest, PageUpAndDownWrapThroughTheNineMagnifications) {
    Cfg().WindowSize = 0;
    FrameWith({plat::key::LControl, plat::key::PgDn});
    EXPECT_EQ(Cfg().WindowSize, 8);
    EXPECT_FLOAT_EQ(App().WindowScale, 4.0f);
    EXPECT_FLOAT_EQ(Input().WindowScale, 4.0f);
    int w = 0, h = 0;
    plat::GetWindowClientSize(&w, &h);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 2400);

    FrameWith({plat::key::LControl, plat::key::PgUp});
    EXPECT_EQ(Cfg().WindowSize, 0);
    FrameWith({plat::key::LControl, plat::key::PgUp});
    EXPECT_EQ(Cfg().WindowSize, 1);
    plat::GetWindowClientSize(&w, &h);
    // Index 1 gives 1126x660, which matches 1024x600 times 1.1 after truncation.
    EXPECT_EQ(w, 1126);
    EXPECT_EQ(h, 660);

    // Without Ctrl the key does nothing.
    FrameWith({plat::key::PgUp});
    EXPECT_EQ(Cfg().WindowSize, 1);
    // Puts scale and config back to index 0 so later tests start at the base window size.
    App().SetWindowScale(0);
    Cfg().WindowSize = 0;
}

// With the lock running, the Ctrl+Q request is taken off the queue and ignored; with the lock at
// 0, the same keys end the process with code 0, so that part runs as a death test.
TEST_F(GameAppTest, QuitIsIgnoredWhileTheQuitLockRuns) {
    App().QuitLock = 600;
    FrameWith({plat::key::LControl, plat::key::Q});
    // The request was taken from the queue and ignored.
    EXPECT_FALSE(Queues().Contains(6));
    App().QuitLock = 0;
    EXPECT_EXIT(FrameWith({plat::key::LControl, plat::key::Q}), ::testing::ExitedWithCode(0), "");
}

// Each process works in a folder named by its pid; with all 1000 PNG names taken TakeScreenshot
// returns -1, and after one name is freed it takes that name.
TEST_F(GameAppTest, ScreenshotTakesTheFirstFreeNameAndGivesUpAtAThousand) {
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("vm_shots_" + std::to_string(getpid()));
    fs::create_directories(dir / "ScreenShot");
    // Screenshots go to ScreenShot under the current directory, so the test changes into its
    // folder and goes back at the end.
    fs::current_path(dir);
    Cfg().SAVE_SS_AS_JPG = 0;
    for (int i = 0; i < 1000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "ScreenShot/ScreenShot%03d.png", i);
        std::ofstream(name) << "x";
    }
    EXPECT_EQ(App().TakeScreenshot(), -1);

    fs::remove(dir / "ScreenShot" / "ScreenShot437.png");
    EXPECT_EQ(App().TakeScreenshot(), 0);
    // More than one byte shows a real image replaced the one-character placeholder.
    EXPECT_GT(fs::file_size(dir / "ScreenShot" / "ScreenShot437.png"), 1u);

    // JPEG names have their own series.
    Cfg().SAVE_SS_AS_JPG = 1;
    // All PNG names are taken, yet the first JPEG name is free, because the two formats are
    // numbered apart.
    EXPECT_EQ(App().TakeScreenshot(), 0);
    EXPECT_TRUE(fs::exists(dir / "ScreenShot" / "ScreenShot000.jpg"));
    Cfg().SAVE_SS_AS_JPG = 0;

    fs::current_path(old);
    fs::remove_all(dir);
}

TEST_F(GameAppTest, SceneSwitchesFollowTheModeAndTheFrontKind) {
    GameApp& app = App();
    // In mode 1, kind 2 changes nothing and stays queued, so the queue is cleared before the next
    // step.
    app.Mode = 1;
    // A kind that this mode does not handle stays for its consumer.
    Queues().Post(2, 1);
    app.Update();
    EXPECT_EQ(app.Mode, 1);
    Queues().Clear(kMainQueue);

    // Traced: kind 4 moves mode 1 to 300, and kind 5 brings it back to 1 with a scene created.
    Queues().Post(4, 1);
    app.Update();
    EXPECT_EQ(app.Mode, 300);
    Queues().Post(5, 1);
    app.Update();
    EXPECT_EQ(app.Mode, 1);
    ASSERT_TRUE(Scenes().Scene);

    // Back from a game: the queues are emptied and a black cover fades out.
    app.Mode = 100;
    Queues().Post(2, 1);
    Queues().Post(40, 1, 2, 3, 1000);
    Queues().PostDelayed(41, 1, 2, 5);
    app.Update();
    EXPECT_EQ(app.Mode, 1);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_TRUE(Queues().Empty(kMainDelayed));
    ASSERT_TRUE(Scenes().Overlay->ExistChild(kFadeDepth));
    EXPECT_EQ(Scenes().Overlay->Child(kFadeDepth).State, 2);  // clearing
    // Drops the scene and the overlay's children so the globals do not carry them into the next
    // test.
    Scenes().Scene.reset();
    Scenes().HasScene = false;
    Scenes().Overlay->Children.clear();
}

}  // namespace

// Where the game folder goes: the build tree keeps the current directory; an
// installed game (archives only in <prefix>/share/vellmora) uses the user's
// data folder.
TEST(GameFolder, InstalledGamesUseTheUsersDataFolder) {
    // Builds a fake build tree and a fake install prefix under a per-pid folder, each with a
    // Book.dat archive.
    const fs::path root = fs::temp_directory_path() / ("vm_gamefolder_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path build = root / "build", prefix = root / "prefix";
    fs::create_directories(build);
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "vellmora");
    std::ofstream(build / "Book.dat") << "x";
    std::ofstream(prefix / "share" / "vellmora" / "Book.dat") << "x";
    const std::string bin = (prefix / "bin").string();
    struct Case {
        std::string exeDir;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // Traced: an executable beside the archives, one with no installed data, or an empty directory
    // gives ""; an executable under prefix/bin uses the XDG folder when it is absolute, and
    // otherwise home/.local/share.
    const Case cases[] = {
        {build.string(), "/x/data", "/home/p", ""},                       // archives beside the executable
        {(root / "elsewhere").string(), "/x/data", "/home/p", ""},        // no installed data folder
        {"", "/x/data", "/home/p", ""},
        {bin, "/x/data", "/home/p", "/x/data/vellmora"},
        {bin, nullptr, "/home/p", "/home/p/.local/share/vellmora"},
        {bin, "", "/home/p", "/home/p/.local/share/vellmora"},
        {bin, "relative/data", "/home/p", "/home/p/.local/share/vellmora"},
    };
    // The failure message shows the executable directory and the XDG value, printing "(unset)" for
    // a null one.
    for (const Case& c : cases)
        EXPECT_EQ(InstalledGameFolder(c.exeDir, c.xdg, c.home), c.expected) << c.exeDir << " " << (c.xdg ? c.xdg : "(unset)");
    fs::remove_all(root);
}
