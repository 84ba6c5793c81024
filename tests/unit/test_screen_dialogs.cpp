// The card-effect dialogs and the table's selection modes, driven headless
// through the input state: the two-way runner, the counter picker, the
// carousels, the multiple pick and the hand and market selections.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "screen/CardPlaces.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHooks.h"
#include "app/GameApp.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/Indicators.h"
#include "display/StdBox.h"
#include "platform/InputDevice.h"
#include "rules/Battle.h"
#include "rules/Card.h"
#include "rules/World.h"
#include "rules/RulesUi.h"
#include "screen/dialogs/CardDialogs.h"
#include "screen/dialogs/DialogKit.h"
#include "screen/dialogs/GameEndPanels.h"
#include "screen/dialogs/PileDialogs.h"
#include "screen/dialogs/TableChoices.h"
#include "screen/ScreenRulesUi.h"

namespace {

// An IView that overrides nothing, so the scene manager has a scene to run in each frame while
// only the overlay dialogs react to the scripted input.
struct EmptyScene : IView {};

// A fresh overlay root and an empty scene; scripted input per loop frame.
class ScreenDialogTest : public ::testing::Test {
protected:
    // The headless library is set up once for the whole suite, before any test's SetUp runs a
    // frame.
    static void SetUpTestSuite() { EnsureHeadlessLibrary(); }

    // Saves the overlay, scene and HasScene and replaces them with a fresh overlay root and an
    // empty scene. It then resets the options and input, empties queues 0 to 3 and installs the
    // frame hook. TearDown puts everything back, so each test starts from the same table.
    void SetUp() override {
        CSceneManager& sm = Scenes();
        savedOverlay_ = sm.Overlay;
        savedScene_ = std::move(sm.Scene);
        savedHasScene_ = sm.HasScene;
        sm.Overlay = std::make_shared<CDisplayObject>();
        sm.Scene = std::make_unique<EmptyScene>();
        sm.HasScene = true;
        GameApp& app = App();
        app.Options = AppOptions{};
        app.Options.headless = true;
        app.Mode = 0;
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        Input().Reset();
        // The mouse is parked at (1000, 10) with no button, away from every box these tests click
        // in (the two-way box spans y 237..363). One frame step takes that position in before
        // MouseUsedLast is cleared, so the first loop frame does not treat the mouse as the last
        // device used.
        plat::InjectMouse(1000, 10, 0);
        app.RunFrameStep();
        Input().MouseUsedLast = false;
        // The hint is added at kHintDepth so a test can read ShownText after a runner writes its
        // reason there.
        hint_ = Scenes().Overlay->Add<UHint>(kHintDepth);
        // With the battle moved out, World().Battle is empty during the test; TearDown moves it
        // back.
        savedBattle_ = std::move(World().Battle);   // no battle: the loops keep their own cursor
        // The hook runs once per frame as input is read, which is where the scripted key and mouse
        // injections take effect.
        Hooks().frameInputRead = [this] { RunScript(); };
        start_ = g_FrameCounter;
    }

    // The hook is cleared first so no scripted action fires while the table is being restored.
    void TearDown() override {
        Hooks().frameInputRead = nullptr;
        World().Battle = std::move(savedBattle_);
        // held_ is never cleared, not even by Restart, so every key tapped in the test is released
        // here, even one whose release frame never ran because the loop ended first.
        for (int key : held_) plat::InjectKey(key, false);
        // A Click has no held_ entry, so parking the mouse with no button here releases any button
        // left down.
        plat::InjectMouse(1000, 10, 0);
        CSceneManager& sm = Scenes();
        sm.Overlay = savedOverlay_;
        sm.Scene = std::move(savedScene_);
        sm.HasScene = savedHasScene_;
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
    }

public:
    // Lets one test run several loops: pending actions are dropped and frame numbers count again
    // from the current counter. held_ is kept so TearDown can still release earlier keys.
    void Restart() {
        script_.clear();
        start_ = g_FrameCounter;
    }
    // Runs `action` in the frame service of loop frame `frame` (1 = the first).
    void At(int frame, std::function<void()> action) { script_[frame].push_back(std::move(action)); }
    // A key held for one frame from `frame` on.
    void Tap(int frame, int key) {
        // Recorded before scheduling, so TearDown releases the key even if the loop returns before
        // frame + 1.
        held_.push_back(key);
        // The press and the release are one frame apart, so Tap(2, Right) holds Right only in
        // frame 2. The tests space taps two frames apart, and a second Tap of the same key at
        // frame 3 would land on this release.
        At(frame, [key] { plat::InjectKey(key, true); });
        At(frame + 1, [key] { plat::InjectKey(key, false); });
    }
    // A primary (or secondary) click at (x, y): pressed in `frame`, released in the next.
    void Click(int frame, int x, int y, int button = plat::kMouseLeft) {
        // Captures by value because the actions run in later frames, after Click has returned.
        At(frame, [=] { plat::InjectMouse(x, y, button); });
        At(frame + 1, [=] { plat::InjectMouse(x, y, 0); });
    }
protected:
    // Frames elapsed since start_, used to check when a loop returned. For example, a Click at
    // frame 4 whose release comes in frame 5 ends the decide-button run with 6.
    int FramesRun() const { return g_FrameCounter - start_; }

    // Frames with no entry do nothing; the actions of one frame run in the order they were added.
    void RunScript() {
        auto it = script_.find(g_FrameCounter - start_);
        if (it == script_.end()) return;
        for (auto& action : it->second) action();
    }

    // A dialog added on the overlay root the way the effects add them.
    template <class T, class... Args>
    int Show(Args&&... args) {
        // Returns the overlay depth the dialog got, which Window, the runners and HideCardDialog
        // take as its handle.
        return US::ShowCardDialog(std::make_shared<T>(std::forward<Args>(args)...), false);
    }
    // A reference dynamic_cast throws std::bad_cast if the child at `depth` is not a
    // CDialogWindow, so a wrong depth fails loudly.
    CDialogWindow& Window(int depth) { return dynamic_cast<CDialogWindow&>(Scenes().Overlay->Child(depth)); }

    UHint* hint_ = nullptr;
    std::unique_ptr<CBattle> savedBattle_;
    // Ordered by frame offset from start_; each frame may hold several actions, such as one Tap's
    // release and another's press.
    std::map<int, std::vector<std::function<void()>>> script_;
    std::vector<int> held_;
    int start_ = 0;
    std::shared_ptr<CDisplayObject> savedOverlay_;
    std::unique_ptr<IView> savedScene_;
    bool savedHasScene_ = false;
};

// ---------------------------------------------------------------------------
// Two-way runner and counter picker

TEST_F(ScreenDialogTest, TwoWayRunnerKeepsOffTheDisabledSideAndTellsWhy) {
    // DFairy(false) is run with option 1 disabled. Right at frame 2 leaves the value at 0 (read at
    // frame 4). Moving the mouse onto the right half at frame 5 also leaves it at 0 by frame 8,
    // and the hint shows the given text. Z at frame 9 then confirms 0.
    const int depth = Show<DFairy>(false);
    std::vector<int> seen;
    std::string hintAtRight;
    Tap(2, plat::key::Right);
    At(4, [&] { seen.push_back(Window(depth).DataValue()); });
    At(5, [] { plat::InjectMouse(650, 300, 0); });
    At(8, [&] {
        seen.push_back(Window(depth).DataValue());
        hintAtRight = hint_->ShownText;
    });
    Tap(9, plat::key::Z);
    // Starts true so the check below proves the runner writes false when it ends by a choice.
    bool stopped = true;
    EXPECT_EQ(dlg::RunTwoWay(depth, 1, "カウンターの数が足りません", false, 1.0, 0, &stopped), 0);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(seen, (std::vector<int>{0, 0}));
    EXPECT_EQ(hintAtRight, "カウンターの数が足りません");
    EXPECT_EQ(FramesRun(), 10);
}

// Each case is a fresh loop on a new DTally with no disabled option and no hint text. The `cancel`
// field is what the runner is told about X, `expected` its return and `stopped` what it writes to
// the flag.
TEST_F(ScreenDialogTest, TwoWayRunnerChoosesCancelsAndStops) {
    struct Case {
        const char* name;
        std::function<void(ScreenDialogTest&)> script;
        bool cancel;
        int expected;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"right then decide", [](ScreenDialogTest& t) { t.Tap(2, plat::key::Right); t.Tap(4, plat::key::Return); }, false, 1, false},
        {"mouse on the left half, click", [](ScreenDialogTest& t) { t.Tap(1, plat::key::Right); t.Click(3, 400, 310); }, false, 0, false},
        {"click outside the box does nothing", [](ScreenDialogTest& t) { t.Click(2, 900, 100); t.Tap(5, plat::key::Z); }, false, 0, false},
        {"X cancels where allowed", [](ScreenDialogTest& t) { t.Tap(2, plat::key::X); }, true, -1, false},
        {"X does nothing otherwise", [](ScreenDialogTest& t) { t.Tap(2, plat::key::X); t.Tap(4, plat::key::Z); }, false, 0, false},
        {"the abort event stops it", [](ScreenDialogTest& t) { t.Tap(1, plat::key::Right); t.At(3, [] { Queues().Post(7, -1, 0, 0); }); }, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Re-parked because the previous case may have left the mouse inside the box after its
        // click.
        plat::InjectMouse(1000, 10, 0);
        c.script(*this);
        const int depth = Show<DTally>();
        bool stopped = false;
        EXPECT_EQ(dlg::RunTwoWay(depth, -1, "", c.cancel, 1.0, 0, &stopped), c.expected);
        EXPECT_EQ(stopped, c.stopped);
        // Hidden after each case so the overlay does not keep one DTally per case.
        US::HideCardDialog(depth);
    }
}

// The spots trace the label geometry. A 190 x 36 label centred at (412, 366) spans x 317..507 and
// y 348..384, so (320, 366) and (612, 380) hit. (512, 366) in the gap between the labels, (612,
// 390) below them and (412, 250) above the pictures all miss.
TEST_F(ScreenDialogTest, PanelLabelsAnswerTheMouseLikeTheirPictures) {
    // Two pictured options as city development has them: pictures at
    // (412|612, 312), labels 190 x 36 at y 366, below the two-way box (y 237..363).
    const std::vector<DialogOption> pictured = {{"手札の農村を都市にする", 5, 412, 326, true},
                                                {"手札の都市を大都市にする", 7, 612, 326, true}};
    DPanelChoice city("都市開発", "", pictured);
    struct Spot {
        int x, y, option;
    };
    for (const Spot& s : {Spot{412, 312, 0}, Spot{612, 312, 1}, Spot{412, 366, 0}, Spot{612, 380, 1},
                          Spot{320, 366, 0}, Spot{704, 366, 1}, Spot{512, 366, -1}, Spot{612, 390, -1},
                          Spot{412, 250, -1}}) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        EXPECT_EQ(city.OptionAt(s.x, s.y), s.option);
    }
    // Panels without pictures: the label plates themselves (fairy at y 326).
    DFairy fairy(true);
    // The fairy's plates sit at y 326: 340 is still on the right plate, 350 is below it.
    EXPECT_EQ(fairy.OptionAt(612, 340), 1);
    EXPECT_EQ(fairy.OptionAt(612, 350), -1);
    // The placeholder option of a one-picture dialog is never hit.
    DTreasure treasure(3);
    EXPECT_EQ(treasure.OptionAt(0, 0), -1);

    // In the runner a click on a label below the box chooses that option; a
    // click on a disabled label chooses nothing (Z at frame 5 ends it then).
    struct Case {
        int x, y, disabled, expected, frames;
    };
    // Case 1: a click on the right label at frame 2 picks 1 and the loop ends at 4. Case 2: with
    // option 1 disabled, the left label still picks 0. Case 3: a click on the disabled label is
    // ignored, so the Z at frame 5 confirms the cursor's 0 and the loop runs to 6.
    for (const Case& c : {Case{612, 375, -1, 1, 4}, Case{412, 375, 1, 0, 4}, Case{612, 375, 1, 0, 6}}) {
        SCOPED_TRACE(c.x);
        Restart();
        plat::InjectMouse(1000, 10, 0);
        Click(2, c.x, c.y);
        Tap(5, plat::key::Z);
        std::vector<DialogOption> options = pictured;
        if (c.disabled >= 0) options[c.disabled].Enabled = false;
        auto dialog = std::make_shared<DPanelChoice>("都市開発", "", options);
        // The shared_ptr `dialog` stays in scope for the whole iteration, so the raw pointer the
        // hit-test lambda captures stays valid during the run.
        DPanelChoice* d = dialog.get();
        const int depth = US::ShowCardDialog(dialog, false);
        bool stopped = true;
        // The last argument hands the runner the dialog's own OptionAt, so label hits below the
        // box count as choices.
        EXPECT_EQ(dlg::RunTwoWay(depth, c.disabled, "", true, 1.0, 0, &stopped,
                                 [d](int x, int y) { return d->OptionAt(x, y); }),
                  c.expected);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(FramesRun(), c.frames);
        US::HideCardDialog(depth);
    }
}

// Only kind 0 holds counters. Left from kind 0 wraps to 5 (read at frame 4), Z on the empty kind 5
// is refused, Right wraps back to 0 and Z confirms it, 11 frames in all.
TEST_F(ScreenDialogTest, CounterPickerWrapsAndRefusesEmptyKinds) {
    const int counts[6] = {1, 0, 0, 0, 0, 0};
    const int depth = Show<DFairy2>("増やすカウンターを選んでください...\n\n\n", counts);
    int afterLeft = -1;
    Tap(2, plat::key::Left);          // kind 0 -> kind 5
    At(4, [&] { afterLeft = Window(depth).DataValue(); });
    Tap(5, plat::key::Z);             // kind 5 holds none: refused
    Tap(8, plat::key::Right);         // kind 5 -> kind 0
    Tap(10, plat::key::Z);
    EXPECT_EQ(dlg::RunCounterPicker(depth, counts), 0);
    EXPECT_EQ(afterLeft, 5);
    EXPECT_EQ(FramesRun(), 11);

    // The grid: three columns from x 407, rows above and below y 330.
    EXPECT_EQ(dlg::CounterKindAt(407, 300), 0);
    // Columns are 70 pixels apart from x 407 and kinds run row by row, three to a row: (547, 300)
    // is row 0, column 2, which is kind 2; (477, 360) is row 1, column 1, which is 3 + 1 = 4.
    EXPECT_EQ(dlg::CounterKindAt(547, 300), 2);
    EXPECT_EQ(dlg::CounterKindAt(477, 360), 4);
    EXPECT_EQ(dlg::CounterKindAt(200, 360), -1);
}

// ---------------------------------------------------------------------------
// Carousels

TEST_F(ScreenDialogTest, CarouselRadiusAndCentreFollowTheCardCount) {
    // The counts probe both sides of each step: 12 and 13, then 20 and 21. The radius goes 220,
    // 300, 400, the centre 240 then 278, and the vertical radius 20, 40, 45.
    struct Case {
        int n, radius, centre, vertical;
    };
    for (const Case& c : {Case{1, 220, 240, 20}, Case{12, 220, 240, 20}, Case{13, 300, 278, 40},
                          Case{20, 300, 278, 40}, Case{21, 400, 278, 45}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(carousel::Radius(c.n), c.radius);
        EXPECT_EQ(carousel::CentreY(c.n), c.centre);
        EXPECT_EQ(carousel::VerticalRadius(c.n), c.vertical);
    }
    // One card stands alone in front.
    const CarouselPlace one = carousel::Place(0, 1, 0.0);
    // x 512 is the middle of the 1024-wide screen; y 260 equals CentreY(1) 240 plus
    // VerticalRadius(1) 20.
    EXPECT_DOUBLE_EQ(one.X, 512.0);
    EXPECT_DOUBLE_EQ(one.Y, 260.0);
    EXPECT_DOUBLE_EQ(one.Depth, 1.0);
    // Bringing card i to the front puts it in the middle.
    const CarouselPlace front = carousel::Place(3, 8, carousel::FrontRotation(3, 8));
    // EXPECT_NEAR because the front position comes from the rotation's trigonometry, where exact
    // equality to 512 is not assured.
    EXPECT_NEAR(front.X, 512.0, 1e-9);
    EXPECT_NEAR(front.Depth, 1.0, 1e-9);
}

TEST_F(ScreenDialogTest, MultiplePickDimsPickedCardsAndKeepsTheirOrder) {
    // The Brightness values pin the level of each state: a picked card under the highlight stays
    // at 30, while an unpicked highlighted one shows 185. A lower second argument (0.2) gives 100
    // for card 3. After Message(20, 0, 0) card 2 shows 140, and a single-pick pile's first card
    // shows 195.
    DSelectPile2 pile("選んで下さい", {1, 2, 3, 4});
    pile.Message(10, 2, 0);
    pile.Message(2, 2, 0);            // the highlight passes over a picked card
    EXPECT_EQ(pile.DataValue(), 2);
    EXPECT_EQ(pile.Brightness(2, 1.0), 30);
    pile.Message(2, 1, 0);
    EXPECT_EQ(pile.Brightness(1, 1.0), 185);
    EXPECT_EQ(pile.Brightness(3, 0.2), 100);
    pile.Message(20, 0, 0);
    EXPECT_EQ(pile.Brightness(2, 1.0), 140);
    DSelectPile single("選んで下さい", {1, 2});
    EXPECT_EQ(single.Brightness(0, 1.0), 195);

    // Z adds, a second Z on the same card is refused, X clears, the end button ends.
    std::vector<int> picked;
    // Right, Z picks card 1; the second Z on card 1 is refused; Left, Z picks card 0; the click at
    // (730, 443) presses the end button. The result keeps pick order {1, 0}, not index order.
    Restart();
    Tap(2, plat::key::Right);
    Tap(4, plat::key::Z);
    Tap(6, plat::key::Z);
    Tap(8, plat::key::Left);
    Tap(10, plat::key::Z);
    Click(12, 730, 443);
    EXPECT_EQ(RunMultiPick("選んで下さい", {1, 2, 3}, 5, picked), 0);
    EXPECT_EQ(picked, (std::vector<int>{1, 0}));

    // With at most one card, X clears the first pick of card 0, Z picks card 1, and Z on card 2 is
    // refused, so only {1} comes back.
    Restart();
    Tap(2, plat::key::Z);
    Tap(4, plat::key::X);
    Tap(6, plat::key::Right);
    Tap(8, plat::key::Z);
    Tap(10, plat::key::Right);
    Tap(12, plat::key::Z);            // beyond the most: refused
    Click(14, 730, 443);
    EXPECT_EQ(RunMultiPick("選んで下さい", {1, 2, 3}, 1, picked), 0);
    EXPECT_EQ(picked, (std::vector<int>{1}));
}

TEST_F(ScreenDialogTest, PilePickTurnsToTheChosenCardOrCancels) {
    Tap(2, plat::key::Left);
    Tap(4, plat::key::Z);
    // With three cards, Left from the front card 0 wraps to card 2, which Z returns.
    EXPECT_EQ(RunPilePick("カード", {1, 2, 3}, false), 2);
    Restart();
    Tap(2, plat::key::X);
    EXPECT_EQ(RunPilePick("カード", {1, 2, 3}, false), -1);
    // A victim's curse reveal: without an answer the time runs out.
    Restart();
    // The third argument makes it a victim's pick: with no input the loop returns -1 after exactly
    // kVictimFrames frames.
    EXPECT_EQ(RunPilePick("公開する呪いを選んでください...", {15}, true), -1);
    EXPECT_EQ(FramesRun(), dlg::kVictimFrames);
}

// ---------------------------------------------------------------------------
// Hand selection

class HandSelectionTest : public ScreenDialogTest {
protected:
    void SetUp() override {
        ScreenDialogTest::SetUp();
        // Two cards share id 8 so the two-names mode has a same-name card to refuse.
        MakeHand({8, 8, 9, 10});
    }
    // Each card gets serial 100 + i and is put on its slot in the row with its current and target
    // place equal. The tests then compare TargetY against a settled row and hit the cards by their
    // row X.
    void MakeHand(const std::vector<int>& ids) {
        hand_.clear();
        const int n = static_cast<int>(ids.size());
        for (int i = 0; i < n; ++i) {
            auto c = std::make_shared<CCard>();
            c->Id = ids[i];
            c->Serial = 100 + i;
            PlaceOf(*c).X = PlaceOf(*c).TargetX = tablepick::HandX(i, n);
            PlaceOf(*c).Y = PlaceOf(*c).TargetY = tablepick::kHandY;
            hand_.push_back(c);
        }
    }
    // r.Hand points at the member hand_, so it outlives the SelectHand call that reads it.
    HandSelectRequest Request(int mode, std::vector<std::uint8_t> eligible, bool cancel = false) {
        HandSelectRequest r;
        r.Mode = mode;
        r.Prompt = "カードを選んでください...";
        r.Hand = &hand_;
        r.Eligible = std::move(eligible);
        r.Cancel = cancel;
        return r;
    }
    Pile hand_;
};

// At frame 8, before the Z that turns card 1 off, cards 0 and 1 are raised to 522 and card 2 stays
// at 537, a lift of 15. X then ends with only card 0 on and lays every card back.
TEST_F(HandSelectionTest, ToggleModeRaisesSelectedCardsAndXEnds) {
    std::vector<int> pos;
    std::vector<double> raised;
    Tap(2, plat::key::Z);               // card 0 on
    Tap(4, plat::key::Right);
    Tap(6, plat::key::Z);               // card 1 on
    At(8, [&] { raised = {PlaceOf(*hand_[0]).TargetY, PlaceOf(*hand_[1]).TargetY, PlaceOf(*hand_[2]).TargetY}; });
    Tap(8, plat::key::Z);               // card 1 off again
    Tap(10, plat::key::X);
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::TOGGLE, {1, 1, 1, 1}), pos), 0);
    EXPECT_EQ(pos, (std::vector<int>{0}));
    EXPECT_EQ(raised, (std::vector<double>{522, 522, 537}));
    for (const auto& c : hand_) EXPECT_EQ(PlaceOf(*c).TargetY, 537);   // laid back on the row
}

TEST_F(HandSelectionTest, DecideButtonEndsAMultipleSelectionLikeX) {
    // Toggle mode allows every eligible card (3 of {1, 0, 1, 1}). Two-names mode is capped at 2,
    // and at 1 when only one card is eligible.
    EXPECT_EQ(tablepick::MostSelectable(HandSelectRequest::TOGGLE, {1, 0, 1, 1}), 3);
    EXPECT_EQ(tablepick::MostSelectable(HandSelectRequest::TWO_NAMES, {1, 0, 1, 1}), 2);
    EXPECT_EQ(tablepick::MostSelectable(HandSelectRequest::TWO_NAMES, {0, 1, 0, 0}), 1);
    // The click targets the middle of the decide button's rectangle.
    const int bx = (tablepick::kDecideLeft + tablepick::kDecideRight) / 2;
    const int by = (tablepick::kDecideTop + tablepick::kDecideBottom) / 2;

    std::vector<int> pos;
    Tap(2, plat::key::Z);               // card 0 on
    Click(4, bx, by);
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::TOGGLE, {1, 1, 1, 1}), pos), 0);
    EXPECT_EQ(pos, (std::vector<int>{0}));
    EXPECT_EQ(FramesRun(), 6);

    // Two names without cancel: the button refuses until two are chosen.
    Restart();
    Tap(2, plat::key::Z);               // card 0
    Click(4, bx, by);                   // refused
    Tap(6, plat::key::Right);
    Tap(8, plat::key::Right);
    Tap(10, plat::key::Z);              // card 2, another name
    Click(12, bx, by);
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::TWO_NAMES, {1, 1, 1, 1}), pos), 0);
    EXPECT_EQ(pos, (std::vector<int>{0, 2}));
    EXPECT_EQ(FramesRun(), 14);
}

// Card 1 has the same id 8 as the picked card 0 and is refused. X with one card is refused without
// cancel. After card 2 (id 9) makes two, a third pick is refused, and the X at 18 ends at frame
// 19.
TEST_F(HandSelectionTest, TwoDifferentNamesRefusesTheSameNameAndEndsOnlyWithTwo) {
    std::vector<int> pos;
    Tap(2, plat::key::Z);               // card 0 (id 8)
    Tap(4, plat::key::Right);
    Tap(6, plat::key::Z);               // card 1 (id 8): refused
    Tap(8, plat::key::X);               // one card only: X refused without cancel
    Tap(10, plat::key::Right);
    Tap(12, plat::key::Z);              // card 2 (id 9)
    Tap(14, plat::key::Right);
    Tap(16, plat::key::Z);              // a third: refused
    Tap(18, plat::key::X);
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::TWO_NAMES, {1, 1, 1, 1}), pos), 0);
    EXPECT_EQ(pos, (std::vector<int>{0, 2}));
    EXPECT_EQ(FramesRun(), 19);

    // With X allowed to end early, one card is a valid answer.
    Restart();
    Tap(2, plat::key::Z);
    Tap(4, plat::key::X);
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::TWO_NAMES, {1, 1, 1, 1}, true), pos), 0);
    EXPECT_EQ(pos, (std::vector<int>{0}));
}

// Only card 2 fits, so the cursor starts there. Left moves to card 1 and Z there is refused; the
// click on card 3 is refused; the click on card 2 at frame 9 picks it, ending at 11.
TEST_F(HandSelectionTest, SinglePickConfirmsOnlyAFittingCard) {
    std::vector<int> pos;
    // The cursor starts on the first fitting card; Left leaves it, Z there is refused.
    Tap(2, plat::key::Left);
    Tap(4, plat::key::Z);
    Click(6, static_cast<int>(tablepick::HandX(3, 4)), 540);   // not fitting: refused
    Click(9, static_cast<int>(tablepick::HandX(2, 4)), 540);
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::ONE, {0, 0, 1, 0}), pos), 0);
    EXPECT_EQ(pos, (std::vector<int>{2}));
    EXPECT_EQ(FramesRun(), 11);

    // X cancels only where the effect allows it.
    Restart();
    Tap(2, plat::key::X);
    // With cancel allowed, X returns -1 and leaves pos empty.
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::ONE, {1, 1, 1, 1}, true), pos), -1);
    EXPECT_TRUE(pos.empty());
    Restart();
    Tap(2, plat::key::X);
    Tap(4, plat::key::Z);
    // Without cancel, X is ignored and the Z confirms the cursor's start, card 1, the first
    // fitting one.
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::ONE, {0, 1, 1, 1}), pos), 0);
    EXPECT_EQ(pos, (std::vector<int>{1}));
}

TEST_F(HandSelectionTest, VictimChoiceEndsWhenTheTimeRunsOut) {
    std::vector<int> pos;
    HandSelectRequest req = Request(HandSelectRequest::ONE, {0, 1, 1, 0});
    req.VictimTime = true;
    Tap(2, plat::key::Left);            // away from the fitting cards
    // Timing out returns 1, which is neither a choice (0) nor a cancel (-1), and leaves pos empty.
    EXPECT_EQ(tablepick::SelectHand(req, pos), 1);
    EXPECT_TRUE(pos.empty());           // the effect then takes the first fitting card
    EXPECT_EQ(FramesRun(), dlg::kVictimFrames);
}

// The abort at frame 4 comes after card 0 was toggled on. The selection still returns -1 with pos
// empty, and the raised card is laid back to 537.
TEST_F(HandSelectionTest, AbortEndsTheSelectionAsCancelled) {
    std::vector<int> pos;
    Tap(2, plat::key::Z);
    At(4, [] { Queues().Post(7, -1, 0, 0); });
    EXPECT_EQ(tablepick::SelectHand(Request(HandSelectRequest::TOGGLE, {1, 1, 1, 1}), pos), -1);
    EXPECT_TRUE(pos.empty());
    EXPECT_EQ(PlaceOf(*hand_[0]).TargetY, 537);
}

// ---------------------------------------------------------------------------
// Market pick

TEST_F(ScreenDialogTest, MarketPickOffersOnlyEligibleSlotsAndClearsItsMarks) {
    MarketPickRequest req;
    req.Prompt = "課税するマーケットを選択してください...";
    req.Eligible[2] = req.Eligible[9] = 1;
    req.Cancel = true;
    bool marked = false, unmarked = true;
    At(2, [&] {
        marked = tablepick::Selectable(2) && tablepick::Selectable(9);
        unmarked = tablepick::Selectable(0);
    });
    Click(3, tablepick::kPilePos[0][0], tablepick::kPilePos[0][1]);   // not offered: refused
    Click(6, tablepick::kPilePos[9][0], tablepick::kPilePos[9][1]);
    EXPECT_EQ(tablepick::PickMarket(req), 9);
    EXPECT_TRUE(marked);
    EXPECT_FALSE(unmarked);
    EXPECT_FALSE(tablepick::Selectable(9));
    EXPECT_EQ(FramesRun(), 8);

    // Keys: the cursor starts on the first offered slot; X cancels when allowed.
    Restart();
    // The first run's click left the mouse resting on slot 9; parking it lets the key run start
    // from the cursor's own slot.
    plat::InjectMouse(1000, 10, 0);
    Tap(2, plat::key::Z);
    EXPECT_EQ(tablepick::PickMarket(req), 2);
    Restart();
    Tap(2, plat::key::X);
    EXPECT_EQ(tablepick::PickMarket(req), -1);
}

// Only slot 4 may be taken twice. Z picks slot 1, a second Z on it is refused, and Escape clears
// the pick. Two clicks fill the pair with slot 4, a third click is refused, and X ends the run
// with both slots filled.
TEST_F(ScreenDialogTest, MarketPairTakesASlotTwiceOnlyWhenItMayAndEscapeClears) {
    MarketPickRequest req;
    req.Eligible[1] = req.Eligible[4] = 1;
    std::uint8_t twice[kPickSlots] = {};
    twice[4] = 1;
    int slots[2] = {-1, -1};
    Tap(2, plat::key::Z);               // slot 1
    Tap(4, plat::key::Z);               // slot 1 again: refused
    Tap(6, plat::key::Escape);          // clears
    Click(8, tablepick::kPilePos[4][0], tablepick::kPilePos[4][1]);
    Click(11, tablepick::kPilePos[4][0], tablepick::kPilePos[4][1]);
    Click(14, tablepick::kPilePos[1][0], tablepick::kPilePos[1][1]);   // a third: refused
    Tap(17, plat::key::X);
    EXPECT_EQ(tablepick::PickMarketPair(req, twice, slots), 2);
    EXPECT_EQ(slots[0], 4);
    EXPECT_EQ(slots[1], 4);
}

// ---------------------------------------------------------------------------
// Dialogs with their own loops, through the screen's rules interface

TEST_F(ScreenDialogTest, RowDialogsStartWrapRefuseAndCancelAsTheirEffectsNeed) {
    // Each case runs one of the screen's choice methods, which run their own input loop, and
    // checks the value it returns.
    CScreenRulesUi screen;
    const int duchessCounts[3] = {2, 0, 1};
    auto card = [](int id) {
        auto c = std::make_shared<CCard>();
        c->Id = id;
        return c;
    };
    const CardPtr a = card(18), b = card(19), c = card(20);
    struct Case {
        const char* name;
        std::function<void(ScreenDialogTest&)> script;
        std::function<int()> run;
        int expected;
    };
    const std::vector<Case> cases = {
        {"duchess starts on the dukes and refuses an empty kind",
         [](ScreenDialogTest& t) { t.Tap(2, plat::key::Left); t.Tap(4, plat::key::Z); t.Tap(6, plat::key::Left); t.Tap(8, plat::key::Z); },
         [&] { return screen.DuchessChoice("P2", duchessCounts); }, 0},
        {"duchess wraps from the maids to the dukes",
         [](ScreenDialogTest& t) { t.Tap(2, plat::key::Right); t.Tap(4, plat::key::Z); },
         [&] { return screen.DuchessChoice("P2", duchessCounts); }, 0},
        {"league by keys", [](ScreenDialogTest& t) { t.Tap(2, plat::key::Right); t.Tap(4, plat::key::Right); t.Tap(6, plat::key::Z); },
         [&] { return screen.LeagueChoice(); }, 2},
        {"league by the mouse", [](ScreenDialogTest& t) { t.Click(2, kLeagueLeft + 80 * 4 + 10, 326); },
         [&] { return screen.LeagueChoice(); }, 4},
        {"lead maid: a right click takes none", [](ScreenDialogTest& t) { t.Tap(2, plat::key::Right); t.Click(4, 512, 330, plat::kMouseRight); },
         [&] { return screen.LeadMaidChoice(); }, 0},
        {"lead maid: three", [](ScreenDialogTest& t) { t.Tap(2, plat::key::Right); t.Tap(4, plat::key::Right); t.Tap(6, plat::key::Z); },
         [&] { return screen.LeadMaidChoice(); }, 3},
        {"guardsman wraps to the last card",
         [](ScreenDialogTest& t) { t.Tap(2, plat::key::Left); t.Tap(4, plat::key::X); t.Tap(6, plat::key::Return); },
         [&] { return screen.GuardsmanChoice("P3", {a.get(), b.get(), c.get()}); }, 2},
        {"the city offer alone: X ends", [](ScreenDialogTest& t) { t.Tap(2, plat::key::Left); t.Tap(4, plat::key::X); },
         [&] { return screen.CityDevelopChoice(false, true); }, -1},
        {"the city offer alone: Left stays on it", [](ScreenDialogTest& t) { t.Tap(2, plat::key::Left); t.Tap(4, plat::key::Z); },
         [&] { return screen.CityDevelopChoice(false, true); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restart();
        plat::InjectMouse(1000, 10, 0);
        k.script(*this);
        EXPECT_EQ(k.run(), k.expected);
    }
}

// Column 1 has no kept cards, so Right moves the focus from column 0 straight to column 2. Down in
// column 0 goes 0 to 1 and Up in column 2 wraps from 0 to 2 among three cards. Z writes every
// column, and the skipped column gets 0.
TEST_F(ScreenDialogTest, RamMovesEachColumnAndSkipsOpponentsWithoutKeptCards) {
    CScreenRulesUi screen;
    std::vector<CardPtr> cards;
    auto kept = [&](int id) {
        cards.push_back(std::make_shared<CCard>());
        cards.back()->Id = id;
        return cards.back().get();
    };
    RamColumn cols[3];
    cols[0].PlayerNumber = 2;
    cols[0].Positions = {0, 2};
    cols[0].Kept = {kept(30), kept(31)};
    cols[1].PlayerNumber = 3;           // no kept card: skipped
    cols[2].PlayerNumber = 4;
    cols[2].Positions = {1, 3, 4};
    cols[2].Kept = {kept(32), kept(33), kept(34)};
    int chosen[3] = {-1, -1, -1};
    Tap(2, plat::key::Down);            // column 0: 0 -> 1
    Tap(4, plat::key::Right);           // focus skips column 1
    Tap(6, plat::key::Up);              // column 2: 0 -> 2 (wraps)
    Tap(8, plat::key::Z);
    EXPECT_EQ(screen.RamChoice(cols, chosen), 0);
    EXPECT_EQ(chosen[0], 1);
    EXPECT_EQ(chosen[1], 0);
    EXPECT_EQ(chosen[2], 2);
}

// ---------------------------------------------------------------------------
// Panels

TEST_F(ScreenDialogTest, WinnerNumberCountsUpInFallingSteps) {
    struct Case {
        int value, end, next;
    };
    // Toward 1000 the steps shrink: 200 from 0, 20 from 800, 5 from 900, 1 from 995. A value at or
    // beyond the end returns the end, so the count never overshoots.
    for (const Case& c : {Case{0, 1000, 200}, Case{800, 1000, 820}, Case{900, 1000, 905}, Case{995, 1000, 996},
                          Case{1000, 1000, 1000}, Case{1100, 1000, 1000}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CountUpStep(c.value, c.end), c.next);
    }
    // The lines are ranked on construction: the "勝者" line comes first, and OwnRow gives the row of
    // player 1, the last constructor argument, after that ranking.
    DWinner w({{1, 2, 12, 0, "二位"}, {2, 1, 25, 3, "勝者"}}, 0, 25, 1);
    EXPECT_EQ(w.Lines.front().Name, "勝者");
    EXPECT_EQ(w.OwnRow(), 1) << "the local player's row after the ranking";
    for (int own : {0, 3, 9}) EXPECT_EQ(DWinner(w.Lines, 0, 25, own).OwnRow(), -1) << own;
    // Thirty Move calls are enough for the count to reach the end value 25 and stop there.
    for (int i = 0; i < 30; ++i) w.Move();
    EXPECT_EQ(w.Value, 25);
}

TEST_F(ScreenDialogTest, RevealRowTakesAtMost32CardsAndFindsTheCardUnderTheMouse) {
    DRevealCard row("カード公開", "見てください\n\n");
    // Forty cards are offered and the row keeps 32.
    for (int i = 1; i <= 40; ++i) row.Message(0, i % 59 + 1, 0);
    EXPECT_EQ(row.Cards.size(), 32u);
    DRevealCard three("カード公開", "");
    for (int card : {5, 6, 7}) three.Message(0, card, 0);
    // (CardX(2, 3), 335) is on card 2. Points 23 pixels left of card 0's x, and (512, 370) below
    // the row, hit no card.
    EXPECT_EQ(three.CardAt(DRevealCard::CardX(2, 3), 335), 2);
    EXPECT_EQ(three.CardAt(DRevealCard::CardX(0, 3) - 23, 335), -1);
    EXPECT_EQ(three.CardAt(512, 370), -1);
}

}  // namespace

// ---------------------------------------------------------------------------
// The screen's rules interface in a forced choice of the rules

#include "RulesTestFixture.h"
#include "screen/ScreenRulesUi.h"
#include "screen/TableInput.h"

namespace {

// Like ScreenDialogTest but on a rules fixture, with the screen set as the rules UI so a rules
// event opens its selection loops. script_ holds one action per frame, so a Tap overwrites
// whatever was set for its frame and the next.
class ScreenVictimTest : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        EnsureHeadlessLibrary();
        CSceneManager& sm = Scenes();
        savedOverlay_ = sm.Overlay;
        savedScene_ = std::move(sm.Scene);
        savedHasScene_ = sm.HasScene;
        sm.Overlay = std::make_shared<CDisplayObject>();
        sm.Scene = std::make_unique<EmptyScene>();
        sm.HasScene = true;
        App().Options = AppOptions{};
        App().Options.headless = true;
        App().Mode = 0;
        Input().Reset();
        // The table input is reset so the selection area starts from its default in every test.
        TableInput() = CTableInput{};
        SetRulesUi(&screen_);
        Hooks().frameInputRead = [this] {
            auto it = script_.find(g_FrameCounter - start_);
            if (it != script_.end()) it->second();
        };
        start_ = g_FrameCounter;
    }
    // The rules UI is unset before the scene is restored and the fixture is torn down.
    void TearDown() override {
        Hooks().frameInputRead = nullptr;
        SetRulesUi(nullptr);
        // Exactly the four keys these tests tap are released, in case a loop ended while one was
        // down.
        for (int key : {plat::key::Right, plat::key::Z, plat::key::Up, plat::key::X}) plat::InjectKey(key, false);
        CSceneManager& sm = Scenes();
        sm.Overlay = savedOverlay_;
        sm.Scene = std::move(savedScene_);
        sm.HasScene = savedHasScene_;
        RulesFixture::TearDown();
    }
    void Tap(int frame, int key) {
        script_[frame] = [key] { plat::InjectKey(key, true); };
        script_[frame + 1] = [key] { plat::InjectKey(key, false); };
    }
    CScreenRulesUi screen_;
    std::map<int, std::function<void()>> script_;
    int start_ = 0;
    std::shared_ptr<CDisplayObject> savedOverlay_;
    std::unique_ptr<IView> savedScene_;
    bool savedHasScene_ = false;
};

TEST_F(ScreenVictimTest, ForcedDiscardTakesThePickOrTheFirstFittingCardWhenTimeRunsOut) {
    CBattle& b = Start(2);
    b.LocalPlayer = P(1);
    b.LocalPlayerNumber = 1;
    Fill(SLOT::DUKE, 14, 8);
    Card(25, CARDTYPE::ACTION, 5);
    CGamePlayer* me = P(1);
    Put(me->Hand, 8);
    Put(me->Hand, 25, 2);
    const int first = me->Hand[1]->Serial, second = me->Hand[2]->Serial;
    // The hand cards sit on their row slots so the cursor and hit tests of the discard loop find
    // them.
    for (int i = 0; i < 3; ++i) PlaceOf(*me->Hand[i]).X = tablepick::HandX(i, 3), PlaceOf(*me->Hand[i]).Y = tablepick::kHandY;

    // The cursor starts on the first fitting card; Right and Z give up the second.
    Tap(2, plat::key::Right);
    Tap(4, plat::key::Z);
    // The request goes to player 1, the local player. CCardEffect::Update runs the discard loop,
    // and the eight passes of general events let the rules carry out the choice.
    Queues().Post(EVKIND::FORCED_CHOICE_REQUEST, FORCED::COST5, 1, 0);
    CCardEffect::Update();
    for (int i = 0; i < 8; ++i) B().sub_GeneralEvents();
    ASSERT_EQ(me->Discard.size(), 1u);
    EXPECT_EQ(me->Discard[0]->Serial, second);

    // Nobody answers: after the victim's time the first fitting card goes.
    Put(me->Hand, 25);
    script_.clear();
    start_ = g_FrameCounter;
    // With the script cleared, Update runs the victim loop for exactly kVictimFrames frames before
    // the rules fall back to the first fitting card.
    Queues().Post(EVKIND::FORCED_CHOICE_REQUEST, FORCED::COST5, 1, 0);
    CCardEffect::Update();
    EXPECT_EQ(g_FrameCounter - start_, dlg::kVictimFrames);
    for (int i = 0; i < 8; ++i) B().sub_GeneralEvents();
    ASSERT_EQ(me->Discard.size(), 2u);
    EXPECT_EQ(me->Discard[1]->Serial, first);
}

}  // namespace

namespace {

// Hand card 0 is the only eligible one. The kept card 19 hangs on dependency 46, is marked KEPT,
// sits in Exiled, and is placed at (136, 276) so the Dependency row has a target.
TEST_F(ScreenVictimTest, DefenceSelectionTogglesHandAndKeptDefenceCardsUntilX) {
    CBattle& b = Start(2);
    b.LocalPlayer = P(1);
    b.LocalPlayerNumber = 1;
    CGamePlayer* me = P(1);
    Put(me->Hand, 19);
    Put(me->Hand, 8);
    CardPtr dep = Make(46);
    CardPtr kept = Make(19);
    kept->Status |= CARDSTATUS::KEPT;
    dep->Keep = kept.get();
    me->Dependency.push_back(dep);
    me->Exiled.push_back(kept);
    PlaceOf(*kept).X = PlaceOf(*kept).TargetX = 136;
    PlaceOf(*kept).Y = PlaceOf(*kept).TargetY = 276;
    DefenceSelectRequest req;
    req.Prompt = "発動する防衛カードを選んでください...";
    req.Hand = &me->Hand;
    req.Eligible = {1, 0};
    req.Kept = {kept.get()};
    b.VictimTime = dlg::kVictimFrames;   // as the defender's side sets it
    double keptRaised = 0;
    Tap(2, plat::key::Z);               // the hand's defence card
    Tap(4, plat::key::Right);
    Tap(6, plat::key::Z);               // not a defence card: refused
    Tap(8, plat::key::Up);              // to the Dependency row
    Tap(10, plat::key::Z);              // the kept card
    // Set directly, not by Tap, to read the kept card's raise while it is selected, before X at
    // frame 13 lays it back.
    script_[12] = [&] { keptRaised = PlaceOf(*kept).TargetY; };
    Tap(13, plat::key::X);
    std::vector<int> serials;
    EXPECT_EQ(screen_.SelectDefence(req, serials), 0);
    // Serials come back in selection order: the hand card first, then the kept card.
    EXPECT_EQ(serials, (std::vector<int>{me->Hand[0]->Serial, kept->Serial}));
    EXPECT_EQ(keptRaised, 276 - tablepick::kRaise);
    EXPECT_EQ(PlaceOf(*kept).TargetY, 276);
    EXPECT_EQ(PlaceOf(*me->Hand[0]).TargetY, tablepick::kHandY);
    // After the loop the table's selection area is back on the hand.
    EXPECT_EQ(TableInput().SelectArea, CTableInput::AREA_HAND);
}

}  // namespace

