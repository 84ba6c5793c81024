// Dialog windows, the common dialogs and their modal loops, the blocking
// effects, particles, gradient texts and the hint strip.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHooks.h"
#include "app/Config.h"
#include "app/GameApp.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/Dialog.h"
#include "display/DisplayObject.h"
#include "display/Effects.h"
#include "rules/EventKinds.h"
#include "rules/RulesUi.h"
#include "display/GradText.h"
#include "display/Indicators.h"
#include "display/InputDialogs.h"
#include "display/Particles.h"
#include "display/StdBox.h"
#include "platform/InputDevice.h"
#include "platform/System.h"
#include "platform/TextInput.h"
#include "util/Sjis.h"

namespace {

// Gathers the text of every message box raised through the platform hook. SetUp empties it, so
// each test counts only its own boxes.
std::vector<std::string> g_boxes;

// Installed with SetMessageBoxHook in place of a real box. It keeps only the text argument,
// ignores the others, and returns true so the caller goes on.
bool CaptureBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return true;
}

// A scene that overrides nothing. The modal loops get a scene to update and draw that adds nothing
// of its own to the tree.
struct EmptyScene : IView {};

// Counts how often it is moved.
struct MoveCounter : CDisplayObject {
    // Counts each call and returns 0. The effect tests use it to see which depths a loop moves
    // frame by frame and which it leaves still.
    int Move() override {
        ++moves;
        return 0;
    }
    int moves = 0;
};

// A fresh overlay root and an empty scene, so that the modal loops update and
// draw a known tree; frame-by-frame scripted input through the frame service.
class DialogTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any SetUp.
    static void SetUpTestSuite() { EnsureHeadlessLibrary(); }

    // Saves the overlay root, the scene and HasScene, then swaps in fresh ones; TearDown puts the
    // saved ones back. Every modal loop in these tests therefore sees only the children the test
    // itself adds.
    void SetUp() override {
        g_boxes.clear();
        plat::SetMessageBoxHook(&CaptureBox);
        CSceneManager& sm = Scenes();
        savedOverlay_ = sm.Overlay;
        savedScene_ = std::move(sm.Scene);
        savedHasScene_ = sm.HasScene;
        sm.Overlay = std::make_shared<CDisplayObject>();
        sm.Scene = std::make_unique<EmptyScene>();
        sm.HasScene = true;
        sm.Particles[0].clear();
        sm.Particles[1].clear();
        GameApp& app = App();
        app.Options = AppOptions{};
        app.Options.headless = true;
        app.Mode = 0;
        app.QuitLock = 0;
        // Four queues are cleared, so no message left by an earlier test can end a loop early or
        // be counted.
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        Input().Reset();
        // A still mouse on the right half: it neither moves nor picks "yes".
        plat::InjectMouse(800, 500, 0);
        // One frame step makes the input state read the mouse injected just above. MouseUsedLast
        // is cleared afterwards, so the step leaves only the position behind.
        app.RunFrameStep();
        Input().MouseUsedLast = false;
        // Dialogs run for real unless a test says otherwise.
        US::SetAutoAnswer([](US::Ask, const std::string&, US::Answer*) { return false; });
        // The frame service calls RunScript in every frame, and start_ is taken after the setup
        // step. So frame 1 of a script is the first frame of the next loop.
        Hooks().frameInputRead = [this] { RunScript(); };
        start_ = g_FrameCounter;
    }

    // Releases every key a Tap pressed, in case its release frame never ran. It also puts the
    // mouse back and restores the saved tree, so the next test starts from the state SetUp
    // expects.
    void TearDown() override {
        Hooks().frameInputRead = nullptr;
        US::SetAutoAnswer(nullptr);
        US::SetHostConnector(nullptr);
        US::SetWaitForInputSkip(nullptr);
        UHint::SetSource(nullptr);
        for (int key : held_) plat::InjectKey(key, false);
        plat::InjectMouse(800, 500, 0);
        CSceneManager& sm = Scenes();
        sm.Overlay = savedOverlay_;
        sm.Scene = std::move(savedScene_);
        sm.HasScene = savedHasScene_;
        sm.Particles[0].clear();
        sm.Particles[1].clear();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        plat::SetMessageBoxHook(nullptr);
    }

public:
    // Runs `action` in the frame service of loop frame `frame` (1 = the first
    // frame after the call); what it injects is read in the next frame.
    void At(int frame, std::function<void()> action) { script_[frame].push_back(std::move(action)); }
    // Presses a key in frame `frame` (seen as pressed in the next one) for one frame.
    void Tap(int frame, int key) {
        // Remembered so TearDown can release the key even if the loop ends before frame + 1.
        held_.push_back(key);
        At(frame, [key] { plat::InjectKey(key, true); });
        At(frame + 1, [key] { plat::InjectKey(key, false); });
    }

protected:
    // Counts frames since start_. Tests reset start_ (and clear script_) before each new loop,
    // because script offsets are relative to it.
    int FramesRun() const { return g_FrameCounter - start_; }
    CDisplayObject& Overlay() { return *Scenes().Overlay; }

    // Finds the actions for the current offset and runs them in the order they were added. A frame
    // with no entry does nothing.
    void RunScript() {
        auto it = script_.find(g_FrameCounter - start_);
        if (it == script_.end()) return;
        for (auto& action : it->second) action();
    }

    // Maps a frame offset to its actions. A map keeps several Taps on one frame together, and a
    // vector keeps their order.
    std::map<int, std::vector<std::function<void()>>> script_;
    std::vector<int> held_;
    int start_ = 0;
    std::shared_ptr<CDisplayObject> savedOverlay_;
    std::unique_ptr<IView> savedScene_;
    bool savedHasScene_ = false;
};

// ---------------------------------------------------------------------------
// The window

TEST_F(DialogTest, WindowOpensThenClosesInTwentyOneFramesFromWhereItStood) {
    // Added at depth 5001 with two lines of text. It starts fully transparent and fades in as it
    // moves.
    auto* window = Overlay().Add<CDialogWindow>(5001, "題", "一行目\n二行目", 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Alpha, 0);
    ASSERT_EQ(window->Lines.size(), 2u);
    // Two lines centred on 318 - 15: 288 and 318.
    EXPECT_DOUBLE_EQ(window->Lines[0]->Y + window->Lines[0]->Height / 2.0, 288.0);
    EXPECT_DOUBLE_EQ(window->Lines[1]->Y + window->Lines[1]->Height / 2.0, 318.0);

    // After three moves the window reports Alpha 120 and Frame 3.
    for (int i = 0; i < 3; ++i) Overlay().MoveTree();
    EXPECT_EQ(window->Alpha, 120);
    EXPECT_EQ(window->Frame, 3);

    // A message with first value 1 starts the close: Closing becomes 2 and Frame becomes 20.
    // Sending it again leaves both as they are.
    window->Message(1, 0, 0);
    window->Message(1, 0, 0);  // already closing: no restart
    EXPECT_EQ(window->Closing, 2);
    EXPECT_EQ(window->Frame, 20);
    // Twenty more moves leave the window in place; the twenty-first removes it. That gives the
    // twenty-one frames the test name speaks of.
    for (int i = 0; i < 20; ++i) Overlay().MoveTree();
    EXPECT_TRUE(Overlay().ExistChild(5001));
    Overlay().MoveTree();
    EXPECT_FALSE(Overlay().ExistChild(5001));
}

TEST_F(DialogTest, ButtonPostsItsCommandOnReleaseWhileHoveredOnlyOnce) {
    // The asserts below show this button posting kind 103 with value 1.
    UtilObjectButton button(0, 0, 0, 103, 1);
    CInputState& in = Input();
    in.Consumed = false;
    // Holding the primary button while hovered only counts a press, and Update returns 0. The
    // command goes out on release.
    in.PrimaryHold = 1;
    EXPECT_EQ(button.Update(true), 0);
    EXPECT_EQ(button.PressCount, 1);
    in.PrimaryHold = 0;
    // Release while still hovered: Update returns 1, and kind 103 with Value[0] 1 is now at the
    // front of the main queue.
    EXPECT_EQ(button.Update(true), 1);
    ASSERT_NE(Queues().Front(kMainQueue), nullptr);
    EXPECT_EQ(Queues().Front(kMainQueue)->Kind, 103);
    EXPECT_EQ(Queues().Front(kMainQueue)->Value[0], 1);
    // A second click while the first command still waits posts nothing more.
    in.PrimaryHold = 1;
    button.Update(true);
    in.PrimaryHold = 0;
    EXPECT_EQ(button.Update(true), 1);
    // The second release still returns 1, but the queue holds one record, not two.
    EXPECT_EQ(Queues().Queue(kMainQueue).size(), 1u);
    // Leaving the button drops the press and lowers the glow.
    in.PrimaryHold = 1;
    button.Update(true);
    const int level = button.HoverLevel;
    // Update(false) means not hovered. It returns 0, drops PressCount to 0 and lowers HoverLevel
    // by exactly one step.
    EXPECT_EQ(button.Update(false), 0);
    EXPECT_EQ(button.PressCount, 0);
    EXPECT_EQ(button.HoverLevel, level - 1);
}

// ---------------------------------------------------------------------------
// Depth bands and the simple dialog

TEST_F(DialogTest, BandsTakeTheCounterPlusOneAndSkipTakenDepths) {
    // The depth is the band base plus (counter + 1) mod 100. A counter of 1098 gives 7099 and
    // moves the counter to 1099. The next call wraps to 7000.
    Scenes().DialogCounter = 1098;
    const int first = US::ShowSimpleDialog("一つ目 %d", 1);
    EXPECT_EQ(first, 7099);
    EXPECT_EQ(Scenes().DialogCounter, 1099);
    const int second = US::ShowSimpleDialog("二つ目");
    EXPECT_EQ(second, 7000);
    EXPECT_EQ(US::SimpleDialogDepth(), 7000);
    // After one move only the newer dialog is left, so at most one simple dialog stays on the
    // overlay.
    Overlay().MoveTree();
    EXPECT_FALSE(Overlay().ExistChild(first));   // only the second is left
    EXPECT_TRUE(Overlay().ExistChild(second));

    // A card dialog in the upper band takes 7101 here. With false it goes to 5002 instead.
    EXPECT_EQ(US::ShowCardDialog(std::make_shared<CDialogWindow>("", "", 0), true), 7101);
    EXPECT_EQ(US::ShowCardDialog(std::make_shared<CDialogWindow>("", "", 0), false), 5002);
    // With 7101 and 7103 taken, the next free depth in the upper band comes back as 7104.
    Overlay().Add<CDisplayObject>(7103);
    EXPECT_EQ(US::NextBandDepth(US::kCardUpperBand), 7104);

    // Sending to a depth that holds a dialog returns 0 and sets its data value to 5. Sending to
    // 7150, where nothing stands, returns -1.
    EXPECT_EQ(US::SendCardDialog(7101, 2, 5, 0), 0);
    EXPECT_EQ(dynamic_cast<CDialogWindow&>(Overlay().Child(7101)).DataValue(), 5);
    EXPECT_EQ(US::SendCardDialog(7150, 2, 5, 0), -1);
    US::HideCardDialog(7101);
    EXPECT_EQ(dynamic_cast<CDialogWindow&>(Overlay().Child(7101)).Closing, 2);

    // Hiding the simple dialog starts its close (Closing 2) and raises no box.
    EXPECT_EQ(US::HideSimpleDialog(false), 0);
    EXPECT_EQ(dynamic_cast<CDialogWindow&>(Overlay().Child(7000)).Closing, 2);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(US::HideSimpleDialog(true), 0);    // quiet: nothing to report
    EXPECT_TRUE(g_boxes.empty());
    // The three failing calls below each return -1 and raise one box. That makes g_boxes hold
    // three, all with the same notice text.
    EXPECT_EQ(US::HideSimpleDialog(false), -1);
    EXPECT_EQ(US::DeleteSimpleDialog(), -1);
    EXPECT_EQ(US::HideCardDialog(0), -1);
    ASSERT_EQ(g_boxes.size(), 3u);
    for (const auto& box : g_boxes) EXPECT_NE(box.find("モプシーが窓の清掃を忘れました。:0"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Modal loops

TEST_F(DialogTest, YesNoFollowsKeysAndMouseAndStartsOnNo) {
    // Each case writes its own Taps into the fixture and gives the answer AskYesNo must return: 1
    // for yes, 0 for no.
    struct Case {
        const char* name;
        std::function<void(DialogTest&)> script;
        int expected;
    };
    const std::vector<Case> cases = {
        {"decide at once", [](DialogTest& t) { t.Tap(2, plat::key::Z); }, 0},
        {"left then decide", [](DialogTest& t) { t.Tap(2, plat::key::Left); t.Tap(5, plat::key::Z); }, 1},
        {"left, right, decide",
         [](DialogTest& t) {
             t.Tap(2, plat::key::Left);
             t.Tap(4, plat::key::Right);
             t.Tap(6, plat::key::Space);
         },
         0},
        {"mouse on the left half",
         [](DialogTest& t) {
             t.At(2, [] { plat::InjectMouse(300, 300, 0); });
             t.Tap(5, plat::key::Return);
         },
         1},
    };
    // Resets the script, start_ and the mouse before each case. Offsets then count from this
    // case's loop, and the mouse starts on the right half again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_.clear();
        start_ = g_FrameCounter;
        plat::InjectMouse(800, 500, 0);
        c.script(*this);
        const int depthBefore = Scenes().DialogCounter;
        // The dialog starts on no, so an immediate decide returns 0. Left moves to yes; Right
        // moves back. A mouse at x 300 lies on the left half and picks yes.
        EXPECT_EQ(US::AskYesNo("よろしいですか？", 1.0, false), c.expected);
        EXPECT_LT(FramesRun(), 10);
        // The same formula as the simple dialog: with the counter at c before the call, the window
        // stands at kMessageBand + (c + 1) % 100.
        const int depth = US::kMessageBand + (depthBefore + 1) % 100;
        ASSERT_TRUE(Overlay().ExistChild(depth));
        auto& window = dynamic_cast<DSelecter&>(Overlay().Child(depth));
        EXPECT_EQ(window.Closing, 2);
        EXPECT_EQ(window.DataValue(), c.expected);
    }
}

TEST_F(DialogTest, CloseAllRequestEndsModalDialogsAtOnce) {
    // A kind-7 request is waiting before the dialog opens. ShowMessageF returns 0 after zero
    // frames, the request is taken from the queue, and the window at 7001 (counter 0 plus 1) is
    // already closing.
    Queues().Post(7, 0, 0, 0);
    Scenes().DialogCounter = 0;
    EXPECT_EQ(US::ShowMessageF("待機中 %s", "..."), 0);
    EXPECT_EQ(FramesRun(), 0);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(dynamic_cast<CDialogWindow&>(Overlay().Child(7001)).Closing, 2);

    // A yes/no ended by the request is no "yes", whatever is highlighted.
    Tap(1, plat::key::Left);
    // The request arrives in frame 3, after Left has moved to yes. The loop still ends in that
    // frame with 0.
    At(3, [] { Queues().Post(7, 0, 0, 0); });
    EXPECT_EQ(US::AskYesNo("質問", 0.0, true), 0);
    EXPECT_EQ(FramesRun(), 3);
}

TEST_F(DialogTest, TimedMessagesAndWaitsEndByThemselves) {
    // A timed message runs exactly its given number of frames (here 5) and returns 0.
    EXPECT_EQ(US::ShowTimedMessage(5, "%d秒", 5), 0);
    EXPECT_EQ(FramesRun(), 5);

    start_ = g_FrameCounter;
    // With the skip hook returning true, WaitForInput returns without running a frame. Without the
    // hook and with no input it runs 1200 frames before returning.
    US::SetWaitForInputSkip([] { return true; });
    US::WaitForInput();
    EXPECT_EQ(FramesRun(), 0);
    US::SetWaitForInputSkip(nullptr);
    US::WaitForInput();
    EXPECT_EQ(FramesRun(), 1200);

    start_ = g_FrameCounter;
    script_.clear();
    // Z is injected in frame 3 and read in frame 4, so the message loop ends after four frames.
    Tap(3, plat::key::Z);
    EXPECT_EQ(US::ShowMessage("お知らせ", "本文"), 0);
    EXPECT_EQ(FramesRun(), 4);
}

// With no auto-answer hook in headless mode, nothing is shown and no frame runs. Yes/no answers 1
// and a message returns 0. Both input dialogs return -1, and the text is left unchanged.
TEST_F(DialogTest, HeadlessDefaultsAnswerWithoutShowingAnything) {
    US::SetAutoAnswer(nullptr);
    ASSERT_TRUE(plat::Headless());
    EXPECT_EQ(US::AskYesNoF("続けますか？"), 1);
    EXPECT_EQ(US::ShowMessageF("お知らせ"), 0);
    std::string text = "unchanged";
    EXPECT_EQ(US::InputText("名前", &text, false, false, 1.0), -1);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(US::InputAddress(), -1);
    EXPECT_EQ(FramesRun(), 0);
    EXPECT_TRUE(Overlay().Children.empty());

    // A hook answers in their place.
    US::SetAutoAnswer([](US::Ask kind, const std::string&, US::Answer* a) {
        a->Value = kind == US::Ask::YesNo ? 0 : 1;
        a->Text = "ゲスト";
        return true;
    });
    EXPECT_EQ(US::AskYesNo("?", 1.0, false), 0);
    EXPECT_EQ(US::InputText("名前", &text, false, false, 1.0), 6);  // two double-byte characters
    EXPECT_EQ(text, "ゲスト");
}

TEST_F(DialogTest, TextInputAcceptsOnEnterAndTheCancelButtonDiscardsTypedText) {
    std::string text;
    At(1, [] { plat::InjectTextInput("Mopsy\n"); });
    // Enter in the typed text accepts it. InputText returns the text's length: 5 for Mopsy, and 2
    // for ok below.
    EXPECT_EQ(US::InputText("名前を入力", &text, true, false, 1.0), 5);
    EXPECT_EQ(text, "Mopsy");

    start_ = g_FrameCounter;
    script_.clear();
    text = "before";
    At(1, [] { plat::InjectTextInput("typed"); });
    // Command 104 posted mid-typing cancels. The result is -1, and the text the caller passed in
    // is kept.
    At(3, [] { Queues().Post(104, -1, -1, -1); });
    EXPECT_EQ(US::InputText("名前を入力", &text, true, false, 1.0), -1);
    EXPECT_EQ(text, "before");

    start_ = g_FrameCounter;
    script_.clear();
    At(1, [] { plat::InjectTextInput("ok"); });
    // Command 103 accepts what has been typed so far.
    At(2, [] { Queues().Post(103, -1, -1, -1); });
    EXPECT_EQ(US::InputText("名前を入力", &text, true, false, 1.0), 2);
    EXPECT_EQ(text, "ok");
}

TEST_F(DialogTest, AddressComesFromTheClipboardAndAFirstDigitResetsIt) {
    std::vector<std::pair<std::string, int>> connects;
    int result = 0;
    // Records every connect request and returns `result`, so a later case can make the connect
    // fail with -1.
    US::SetHostConnector([&](const std::string& address, int port) {
        connects.emplace_back(address, port);
        return result;
    });
    const int configured = Cfg().UsingPortNumber;

    plat::SetClipboardText("ホスト: 192.168.1.20:13000 です");
    Tap(2, plat::key::Return);
    EXPECT_EQ(US::InputAddress(), 0);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0], std::make_pair(std::string("192.168.1.20"), 13000));
    EXPECT_EQ(dynamic_cast<DSelectIP&>(Overlay().Child(US::kInputDepth)).Closing, 2);

    // "1" as the first digit resets the address, then counts as hundreds.
    start_ = g_FrameCounter;
    script_.clear();
    // The 1 clears the clipboard address and fills the hundreds; the 2 fills the tens. That gives
    // 120.0.0.0. With no port typed, the configured port is used.
    Tap(2, plat::key::D1);
    Tap(4, plat::key::D2);
    Tap(6, plat::key::Return);
    EXPECT_EQ(US::InputAddress(), 0);
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(connects[1], std::make_pair(std::string("120.0.0.0"), configured));

    // Keypad plus: the local machine; the port typed after it.
    start_ = g_FrameCounter;
    script_.clear();
    plat::SetClipboardText("");
    Tap(2, plat::key::Add);
    Tap(4, plat::key::D8);
    Tap(6, plat::key::D0);
    Tap(8, plat::key::NumpadEnter);
    result = -1;
    EXPECT_EQ(US::InputAddress(), -1);
    ASSERT_EQ(connects.size(), 3u);
    EXPECT_EQ(connects[2], std::make_pair(std::string("127.0.0.1"), 80));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("接続に失敗しました。"), std::string::npos);

    // Escape cancels without connecting.
    start_ = g_FrameCounter;
    script_.clear();
    // Escape returns -1, and the connector count stays at three.
    Tap(2, plat::key::Escape);
    EXPECT_EQ(US::InputAddress(), -1);
    EXPECT_EQ(connects.size(), 3u);
}

TEST_F(DialogTest, PostRevealCardsPostsTheLocalNotice) {
    Input().SuppressPrimary = false;
    // Posts kind 74 with seat 2 in Value[0]. Only the positive ids 5 and 7 follow; 0 and -3 are
    // dropped, and Value[3] stays 0. Lifetime is 30 and SuppressPrimary is set.
    EXPECT_EQ(US::PostRevealCards(2, "公開されたカード", {5, 0, -3, 7}), 0);
    const EvPack* ev = Queues().Front(kMainQueue);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->Kind, 74);
    EXPECT_EQ(ev->Value[0], 2);
    EXPECT_EQ(ev->Value[1], 5);
    EXPECT_EQ(ev->Value[2], 7);
    EXPECT_EQ(ev->Value[3], 0);
    EXPECT_EQ(ev->Lifetime, 30);
    EXPECT_EQ(sjis::FromField(ev->Text, sizeof ev->Text), "公開されたカード");
    EXPECT_TRUE(Input().SuppressPrimary);
}

TEST_F(DialogTest, SplitAddressTakesExactlyFourOctets) {
    const struct {
        const char* text;
        int result;
        int octets[4];
    } cases[] = {
        {"192.168.0.1", 0, {192, 168, 0, 1}}, {"0.0.0.0", 0, {0, 0, 0, 0}},  {"1.2.3", -1, {}},
        {"1.2.3.4.5", -1, {}},                {"256.1.1.1", -1, {}},         {"a.b.c.d", -1, {}},
        {"1..2.3", -1, {}},                   {"", -1, {}},
    };
    // Each octet starts at 9. A case that fails expects all four to be 0, so a failure zeroes the
    // output as well as returning -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int out[4] = {9, 9, 9, 9};
        EXPECT_EQ(US::SplitAddress(c.text, out), c.result);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.octets[i]);
    }
}

TEST_F(DialogTest, AnAddressIsFoundInAnyClipboardTextInOnePass) {
    const struct {
        std::string text;
        bool found;
        int octets[4];
        int port;
    } cases[] = {
        {"192.168.0.5:12900", true, {192, 168, 0, 5}, 12900},
        {"招待: 10.0.0.2:2345 です", true, {10, 0, 0, 2}, 2345},
        {"10.0.0.2 and later 1.2.3.4:80", true, {1, 2, 3, 4}, 80},   // an address with a port comes first
        {"host 10.0.0.2", true, {10, 0, 0, 2}, 777},
        {"1-2-3-4:80", false, {}, 777},                                // the dots are dots
        {"1.2.3:80", false, {}, 777},
        {std::string(600, '1') + ".2.3.4:5", true, {99999999, 2, 3, 4}, 5},
        // long digit runs with almost-addresses: one pass, no match
        {std::string(500, '1') + "." + std::string(500, '2') + "." + std::string(500, '3'), false, {}, 777},
        {[] {
             std::string t;
             for (int i = 0; i < 400; ++i) t += "1.";
             return t;
         }(),
         true, {1, 1, 1, 1}, 777},
    };
    // The octets start at 0 and the port at 777. With no port in the text, the port stays 777.
    // With nothing found, the octets stay 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        int octets[4] = {0, 0, 0, 0}, port = 777;
        EXPECT_EQ(US::AddressInText(c.text, octets, &port), c.found);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(octets[i], c.octets[i]);
        EXPECT_EQ(port, c.port);
    }
}

// ---------------------------------------------------------------------------
// Effects

TEST_F(DialogTest, PlayEffectRunsEachKindForItsFramesAndRemovesIt) {
    // Each effect has its own depth and the number of loop frames it runs. MYTURN runs one frame
    // at 7499; the cut-ins run at 8000.
    const struct {
        int kind, depth, frames;
    } cases[] = {
        {EFFECT::RECRUIT, 7500, 92},        {EFFECT::CORONATION, 7500, 92}, {EFFECT::ASCENSION, 7500, 122},
        {EFFECT::CUTIN_NELLVANE, 8000, 102}, {EFFECT::CUTIN_YARROWEN, 8000, 102},
        {EFFECT::CUTIN_SORREL, 8000, 82},    {EFFECT::MYTURN, 7499, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Overlay().Children.clear();
        // The child at kLiveDialogDepth is moved in every effect frame; the child at 100 is never
        // moved. The loop therefore freezes everything but the live dialog.
        auto* live = Overlay().Add<MoveCounter>(kLiveDialogDepth);
        auto* below = Overlay().Add<MoveCounter>(100);
        start_ = g_FrameCounter;
        EXPECT_EQ(PlayEffect(c.kind), 0);
        EXPECT_EQ(FramesRun(), c.frames);
        EXPECT_EQ(live->moves, c.frames);   // the live dialog moves, the rest of the game does not
        EXPECT_EQ(below->moves, 0);
        EXPECT_FALSE(EffectLoopActive());
        ASSERT_TRUE(Overlay().ExistChild(c.depth));
        // The MYTURN banner is not removed when the loop ends. It marks itself Removed only after
        // 81 draws.
        if (c.kind == EFFECT::MYTURN) {
            // The banner stays and removes itself after 80 frames.
            EXPECT_FALSE(Overlay().Child(c.depth).Removed);
            for (int i = 0; i < 81; ++i) Overlay().DrawTree();
            EXPECT_TRUE(Overlay().Child(c.depth).Removed);
        } else {
            EXPECT_TRUE(Overlay().Child(c.depth).Removed);
        }
    }
    start_ = g_FrameCounter;
    // Kind 7 is not one of the effects above. It returns 0 without running a frame.
    EXPECT_EQ(PlayEffect(7), 0);
    EXPECT_EQ(FramesRun(), 0);
}

TEST_F(DialogTest, QueuedEffectsFollowTheViewMessages) {
    // View message 133 plays the Sorrel cut-in for 82 frames. PlayQueuedEffect returns how many
    // effects it played: 1 here, then 0 once the queue is empty.
    Queues().PostView(133);
    EXPECT_EQ(PlayQueuedEffect(), 1);
    EXPECT_EQ(FramesRun(), 82);   // Sorrel
    EXPECT_TRUE(Queues().Empty(kViewQueue));
    EXPECT_EQ(PlayQueuedEffect(), 0);
    // Every cut-in waiting is played, in its order, also behind other view
    // messages; the others stay for the table views.
    Queues().PostView(EVKIND::VIEW_COINS, 1, 0, 0);
    PostCutIn(CUTIN::TWINS, 2);
    PostCutIn(CUTIN::CORONATION, 2);
    // Both cut-ins play even though VIEW_COINS is ahead of them. VIEW_COINS alone stays in the
    // view queue.
    EXPECT_EQ(PlayQueuedEffect(), 2);
    ASSERT_EQ(Queues().Queue(kViewQueue).size(), 1u);
    EXPECT_EQ(Queues().Queue(kViewQueue).front().Kind, EVKIND::VIEW_COINS);
    Queues().Clear(kViewQueue);
}

TEST_F(DialogTest, RecruitBurstsTwoHundredShortSparkles) {
    URecruit recruit;
    // Frame 0 adds nothing. Frame 1 adds the 200 sparkles to particle list 0.
    recruit.Message(0, 0, 0);  // frame 0: nothing yet
    EXPECT_TRUE(ParticleListAt(0).empty());
    recruit.Frame = 1;
    recruit.Message(0, 0, 0);
    const ParticleList& list = ParticleListAt(0);
    ASSERT_EQ(list.size(), 200u);
    for (const auto& p : list) {
        EXPECT_EQ(p->Type, 3);
        EXPECT_EQ(p->Image, 2);
        EXPECT_GE(p->Life, 25);
        EXPECT_LE(p->Life, 35);
        EXPECT_LE(std::abs(p->X - 512.0f), 200.0f);
        EXPECT_LE(std::abs(p->VY), 12.0f);
    }
}

// ---------------------------------------------------------------------------
// Particles

TEST_F(DialogTest, ParticleFadesFollowTheirType) {
    ParticleList list;
    // A type-3 particle gets a life from 25 to 35; a type-0 particle always gets 50. Both start
    // with VX 10.
    AddParticle(3, 2, 1.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, list);
    AddParticle(0, 0, 1.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, list);
    ASSERT_EQ(list.size(), 2u);
    auto sparkle = list[0], plain = list[1];
    EXPECT_GE(sparkle->Life, 25);
    EXPECT_LE(sparkle->Life, 35);
    EXPECT_EQ(plain->Life, 50);
    sparkle->Life = 30;

    // One update first moves X by the old VX (0 to 10), then slows type 3 to 9.6, a factor of
    // 0.96. Type 0 is not slowed.
    UpdateParticles(list);
    EXPECT_FLOAT_EQ(sparkle->X, 10.0f);        // moved by the old speed
    EXPECT_FLOAT_EQ(sparkle->VX, 9.6f);        // then slowed down
    EXPECT_FLOAT_EQ(plain->VX, 10.0f);         // type 0 keeps its speed
    for (int age = 2; age <= 10; ++age) UpdateParticles(list);
    EXPECT_FLOAT_EQ(sparkle->Alpha, 255.0f);
    while (sparkle->Age < 19) UpdateParticles(list);
    // At age 19 the alpha is 255 less 0.16 of 255. That is g squared with g 0.4, so the fade
    // starts from 255 at age 15.
    EXPECT_NEAR(sparkle->Alpha, 255.0f - 255.0f * 0.16f, 0.01f);  // g = 0.4
    UpdateParticles(list);                                        // age 20 = life - 10: the twinkle
    EXPECT_NEAR(sparkle->Alpha, 0.0f, 0.01f);                      // t = 0 until age 23
    while (sparkle->Age < 25) UpdateParticles(list);
    EXPECT_NEAR(sparkle->Alpha, std::sin(2 * 3.14159265 * 2 / 7) * 120, 0.01);
    while (list.size() == 2) UpdateParticles(list);
    EXPECT_EQ(sparkle->Age, 31);                                  // dead once past its life
    EXPECT_EQ(list[0], plain);

    while (plain->Age < 40) UpdateParticles(list);
    // Life 50, age 40: (50 − 40) / 20 × 255 = 127.5. The plain particle is removed at age 51.
    EXPECT_FLOAT_EQ(plain->Alpha, 127.5f);                        // the last 20 frames fade linearly
    while (!list.empty()) UpdateParticles(list);
    EXPECT_EQ(plain->Age, 51);

    // Type 2 draws its life from 0 to 69.
    for (int i = 0; i < 50; ++i) AddParticle(2, 4, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, list);
    for (const auto& p : list) {
        EXPECT_GE(p->Life, 0);
        EXPECT_LT(p->Life, 70);
    }
}

// ---------------------------------------------------------------------------
// Gradient texts and the hint

TEST_F(DialogTest, GradTextSplitsAtPercentOneLineHeightApart) {
    // Text splits at each '%' into lines one size (24) apart. The first line sits at the given X
    // and Y.
    CGradText text(24, "上の行%下の行", 0, 0, 100.0, 50.0);
    ASSERT_EQ(text.Lines.size(), 2u);
    EXPECT_EQ(text.Lines[0]->Text, "上の行");
    EXPECT_EQ(text.Lines[1]->Text, "下の行");
    EXPECT_DOUBLE_EQ(text.Lines[0]->X, 100.0);
    EXPECT_DOUBLE_EQ(text.Lines[0]->Y, 50.0);
    EXPECT_DOUBLE_EQ(text.Lines[1]->Y - text.Lines[0]->Y, 24.0);
    // Place moves every line together: the second line goes to 20 + 24 = 44.
    text.Place(10.0, 20.0);
    EXPECT_DOUBLE_EQ(text.Lines[1]->Y, 44.0);
    EXPECT_EQ(CGradText(24, "一行", 0, 0, 0, 0).Lines.size(), 1u);

    // Mode 1 centres the string on the point. Mode 2 ends it at X and keeps Y as given.
    CGradString centred(1, "abc", 0, 500.0, 300.0);
    EXPECT_GT(centred.Width, 0);
    EXPECT_EQ(centred.Length, 3);
    EXPECT_DOUBLE_EQ(centred.X, 500.0 - centred.Width / 2.0);
    EXPECT_DOUBLE_EQ(centred.Y, 300.0 - centred.Height / 2.0);
    CGradString right(2, "abc", 0, 500.0, 300.0);
    EXPECT_DOUBLE_EQ(right.X, 500.0 - right.Width);
    EXPECT_DOUBLE_EQ(right.Y, 300.0);
    // An empty string has TextMask 0. Drawing it returns 0.
    CGradString empty(0, "", 0, 0.0, 0.0);
    EXPECT_EQ(empty.TextMask, 0);
    EXPECT_EQ(empty.DrawGradient(grad::kTop, grad::kBottom, grad::kWhite, grad::kNone, 255), 0);
}

TEST_F(DialogTest, HintShowsOnlyInFramesItIsSet) {
    auto* hint = Overlay().Add<UHint>(kHintDepth);
    // Set text shows in the next draw only. The draw after that shows nothing unless it is set
    // again.
    UHint::Set("ヒント");
    Overlay().DrawTree();
    EXPECT_EQ(hint->ShownText, "ヒント");
    Overlay().DrawTree();
    EXPECT_EQ(hint->ShownText, "");

    bool pending = true;
    // The source is asked on each draw. It answers once, so its text shows in one frame and is
    // gone in the next.
    UHint::SetSource([&](std::string* text) {
        if (!pending) return false;
        pending = false;
        *text = "記録から";
        return true;
    });
    Overlay().DrawTree();
    EXPECT_EQ(hint->ShownText, "記録から");
    Overlay().DrawTree();
    EXPECT_EQ(hint->ShownText, "");
    UHint::SetSource(nullptr);

    int left = 0, top = 0;
    // The box is kept in view. A point near the right and bottom edges gives 971, 581. A point off
    // the left and top edges is held at 3, 3. A point at 100, 100 gives 101, 87.
    UHint::PlaceBox(1020, 599, 50, &left, &top);
    EXPECT_EQ(left, 971);
    EXPECT_EQ(top, 581);
    UHint::PlaceBox(-20, 0, 50, &left, &top);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(top, 3);
    UHint::PlaceBox(100, 100, 50, &left, &top);
    EXPECT_EQ(left, 101);
    EXPECT_EQ(top, 87);
}

TEST_F(DialogTest, ConnectingIndicatorComesAndGoesAt9800) {
    // Show adds a UConnecting at kConnectingDepth. Hide only marks it Removed; the next move takes
    // it away.
    EXPECT_EQ(US::ShowConnecting(), 0);
    ASSERT_NE(dynamic_cast<UConnecting*>(Overlay().FindChild(kConnectingDepth)), nullptr);
    Overlay().DrawTree();
    EXPECT_EQ(US::HideConnecting(), 0);
    EXPECT_TRUE(Overlay().Child(kConnectingDepth).Removed);
    Overlay().MoveTree();
    EXPECT_FALSE(Overlay().ExistChild(kConnectingDepth));

    // Hidden and shown again in one frame (one request answered, the next
    // started): the indicator stays.
    US::ShowConnecting();
    US::HideConnecting();
    US::ShowConnecting();
    Overlay().MoveTree();
    ASSERT_TRUE(Overlay().ExistChild(kConnectingDepth));
    EXPECT_FALSE(Overlay().Child(kConnectingDepth).Removed);
    const CDisplayObject* shown = Overlay().FindChild(kConnectingDepth);
    US::ShowConnecting();
    EXPECT_EQ(Overlay().FindChild(kConnectingDepth), shown) << "a shown indicator stays as it is";
    US::HideConnecting();
}

TEST_F(DialogTest, ConnectingIndicatorShowsTheCaptionOfTheWait) {
    // The caption is taken up at the next draw, not when it is set.
    ASSERT_EQ(UConnecting::ShowWithCaption("サーバにログイン中です..."), 0);
    auto* shown = dynamic_cast<UConnecting*>(Overlay().FindChild(kConnectingDepth));
    ASSERT_NE(shown, nullptr);
    Overlay().DrawTree();
    EXPECT_EQ(shown->ShownCaption, "サーバにログイン中です...");
    // Another wait while it shows: the same mark, the new caption.
    UConnecting::ShowWithCaption("サーバに接続中です...");
    EXPECT_EQ(Overlay().FindChild(kConnectingDepth), shown);
    Overlay().DrawTree();
    EXPECT_EQ(shown->ShownCaption, "サーバに接続中です...");
    // Hidden and shown again before the next move: a fresh one, not the leaving one.
    US::HideConnecting();
    UConnecting::ShowWithCaption("対戦相手を探しています...");
    Overlay().MoveTree();
    shown = dynamic_cast<UConnecting*>(Overlay().FindChild(kConnectingDepth));
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->Removed);
    Overlay().DrawTree();
    EXPECT_EQ(shown->ShownCaption, "対戦相手を探しています...");
    // The network's waits have no caption: the mark alone.
    US::HideConnecting();
    Overlay().MoveTree();
    // ShowConnecting without a caption shows an empty caption, even after the captioned ones
    // before it.
    US::ShowConnecting();
    Overlay().DrawTree();
    shown = dynamic_cast<UConnecting*>(Overlay().FindChild(kConnectingDepth));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ShownCaption, "");
    US::HideConnecting();
    Overlay().MoveTree();
}

}  // namespace

