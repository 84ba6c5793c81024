// The display object tree and the screen fades.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "display/DisplayObject.h"
#include "display/Fade.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/Window.h"

namespace {

// One message-box call as the hook received it, kept so tests can check the title and text without
// a dialog appearing.
struct Box {
    std::string title, text;
    int icon;
};
// Filled by CaptureBox and cleared in each SetUp, so a test sees only the boxes its own code
// raised.
std::vector<Box> g_boxes;

// Installed as the message-box hook in SetUp; it stores every box and answers true for each one.
bool CaptureBox(const std::string& title, const std::string& text, int icon) {
    g_boxes.push_back({title, text, icon});
    return true;
}

// Records its Move and Draw calls in a shared log and can run a hook in Move.
struct Probe : CDisplayObject {
    // Zero position, scale 1.0 and the given tag go to the base; a non-zero tag makes the probe
    // start inactive, as the first test shows, so MakeProbe(name, tag) with a tag builds a hidden
    // probe.
    Probe(std::vector<std::string>* log, std::string name, int tag = 0)
        : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, tag), log(log), name(std::move(name)) {}
    // The "M" entry is logged before the hook runs, so anything the hook moves appears after this
    // probe in the log.
    int Move() override {
        if (log) log->push_back("M" + name);
        if (onMove) onMove(*this);
        return 0;
    }
    int Draw() override {
        if (log) log->push_back("D" + name);
        return 0;
    }
    // Show and Hide only count calls and return a set answer; ShowTag leaves Active unchanged when
    // that answer is non-zero.
    int Show() override {
        ++shows;
        return showResult;
    }
    int Hide() override {
        ++hides;
        return hideResult;
    }
    // Points at the fixture's log_, so a probe must not record after the fixture is gone; a null
    // log records nothing.
    std::vector<std::string>* log;
    std::string name;
    // Runs inside Move with the probe itself, letting a test edit the tree in the middle of a
    // MoveTree pass.
    std::function<void(Probe&)> onMove;
    int shows = 0, hides = 0, showResult = 0, hideResult = 0;
};

// Each test gets an empty box list, the capture hook and a log file of its own; TearDown removes
// the hook and the file so neither reaches the next test.
class DisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureHeadlessLibrary();
    }
    void SetUp() override {
        g_boxes.clear();
        plat::SetMessageBoxHook(&CaptureBox);
        // One file per test: ctest runs the tests of this suite side by side.
        logPath_ = ::testing::TempDir() + "display_log_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // Clears a file left by an earlier run, so LogText reads only what this test wrote.
        std::remove(logPath_.c_str());
        plat::SetLogFile(logPath_);
    }
    void TearDown() override {
        plat::SetLogFile("");
        plat::SetMessageBoxHook(nullptr);
    }
    // Reads the whole log file; when nothing was written the result is an empty string.
    std::string LogText() const {
        std::ifstream in(logPath_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Every probe shares log_, so a single vector shows the order of Move and Draw calls across
    // the whole tree.
    std::shared_ptr<Probe> MakeProbe(const std::string& name, int tag = 0) {
        return std::make_shared<Probe>(&log_, name, tag);
    }

    std::vector<std::string> log_;
    std::string logPath_;
};

using Strings = std::vector<std::string>;

TEST_F(DisplayTest, ConstructionStartsActiveOnlyWithoutTagAndTakesSerials) {
    CDisplayObject a(10.7, -3.2, 1.5, 0.25, 7, 8, 9, 1, 0);
    CDisplayObject b(0, 0, 1.0, 0, 0, 0, 0, 0, 1000);
    EXPECT_TRUE(a.Active);
    EXPECT_FALSE(b.Active);
    EXPECT_EQ(b.Id, a.Id + 1);
    // Truncation goes toward zero, so -3.2 gives -3, not -4.
    EXPECT_EQ(a.StartX, 10);
    EXPECT_EQ(a.StartY, -3);
    EXPECT_DOUBLE_EQ(a.AbsX, 10.7);
    EXPECT_DOUBLE_EQ(a.ScaleX, 1.5);
    EXPECT_DOUBLE_EQ(a.ScaleY, 0.0);
    EXPECT_DOUBLE_EQ(a.AbsScaleX, 1.0);
    EXPECT_EQ(a.Alpha, 255);
    EXPECT_EQ(a.Trans, 1);
    EXPECT_EQ(a.BrightR, -1);
    EXPECT_EQ(a.State, 1);
    EXPECT_EQ(a.Parent, nullptr);
}

// RemoveChild only marks the child: it stays in Children and is still drawn until the next
// MoveTree erases it.
TEST_F(DisplayTest, RemovedChildIsDrawnThatFrameAndErasedByNextMoveTreeEvenWhenInactive) {
    CDisplayObject root;
    auto active = MakeProbe("a");
    auto hidden = MakeProbe("h", 5);  // inactive
    std::weak_ptr<Probe> wa = active, wh = hidden;
    root.AddChild(std::move(active), 1);
    root.AddChild(std::move(hidden), 2);

    // Removing an existing child returns 0 and writes nothing to the log file, even when that
    // child is inactive.
    EXPECT_EQ(root.RemoveChild(1), 0);
    EXPECT_EQ(root.RemoveChild(2), 0);
    EXPECT_EQ(root.RemoveChild(1), 0);  // same object again: no warning
    // Only "a" is drawn: the removed but active child still draws this frame, while the inactive
    // one never draws.
    root.DrawTree();
    EXPECT_EQ(log_, Strings{"Da"});
    EXPECT_TRUE(root.ExistChild(1));

    // The erase happens whatever the child's Active flag is, and it drops the last owner, so both
    // weak pointers expire.
    root.MoveTree();
    EXPECT_TRUE(root.Children.empty());
    EXPECT_TRUE(wa.expired());
    EXPECT_TRUE(wh.expired());
    EXPECT_EQ(LogText(), "");

    // An unknown depth returns -1 and writes exactly one warning line with that depth.
    EXPECT_EQ(root.RemoveChild(77), -1);
    EXPECT_EQ(LogText(), "Warning: Inexist child Removed: 77\n");
}

// AddChild returns the depth even when that depth is taken and the new object is dropped; a null
// object returns -1 and leaves the depth free.
TEST_F(DisplayTest, TakenDepthKeepsTheFirstObjectAndDropsTheSecond) {
    CDisplayObject root;
    auto first = MakeProbe("1");
    auto second = MakeProbe("2");
    CDisplayObject* firstRaw = first.get();
    std::weak_ptr<Probe> w2 = second;
    EXPECT_EQ(root.AddChild(std::move(first), 40), 40);
    EXPECT_EQ(root.AddChild(std::move(second), 40), 40);
    EXPECT_TRUE(w2.expired());
    EXPECT_EQ(&root.Child(40), firstRaw);
    // Add<> signals the taken depth with nullptr instead of a depth.
    EXPECT_EQ(root.Add<Probe>(40, &log_, "3"), nullptr);
    EXPECT_EQ(&root.Child(40), firstRaw);
    EXPECT_EQ(root.AddChild(nullptr, 41), -1);
    EXPECT_FALSE(root.ExistChild(41));
}

// The root sits at (100, 50) with scale 1.0; children take x, y, scale and angle, so a is at
// 100+10 = 110 and b at y 50+5+2 = 57.
TEST_F(DisplayTest, AbsoluteValuesComposeDownTheTree) {
    CDisplayObject root(100, 50, 1.0);
    auto* a = root.Add<CDisplayObject>(1, 10.0, 5.0, 0.5, 0.25);
    a->Alpha = 128;
    a->Turn = 1;
    a->ScaleY = 0.5;
    auto* b = a->Add<CDisplayObject>(1, 1.0, 2.0, 1.0, 0.5);
    b->Alpha = 128;
    b->Turn = 1;
    // Values are computed at AddChild already, from the parent as it stood.
    EXPECT_DOUBLE_EQ(a->AbsX, 110.0);
    EXPECT_DOUBLE_EQ(b->AbsY, 57.0);

    // Alpha, mirror, scale and angle compose only in MoveTree, so a's Alpha, Turn and ScaleY, set
    // after AddChild, count here.
    root.MoveTree();
    EXPECT_EQ(a->AbsAlpha, 128);
    EXPECT_EQ(b->AbsAlpha, 64);  // 128 * 128 / 255 = 64.25, truncated
    EXPECT_EQ(a->AbsTurn, 1);
    EXPECT_EQ(b->AbsTurn, 0);  // mirror flags cancel
    EXPECT_DOUBLE_EQ(a->AbsScaleX, 1.5);   // scales add: 1.0 + 0.5
    EXPECT_DOUBLE_EQ(b->AbsScaleX, 2.5);   // 1.5 + 1.0
    EXPECT_DOUBLE_EQ(b->AbsScaleY, 1.5);   // 1.0 + 0.5 + 0.0
    // Angles add: 0.25 from a and 0.5 from b.
    EXPECT_DOUBLE_EQ(b->AbsAngle, 0.75);
    // Positions still add along the path: 100 + 10 + 1.
    EXPECT_DOUBLE_EQ(b->AbsX, 111.0);
    // The root keeps its construction values.
    EXPECT_DOUBLE_EQ(root.AbsX, 100.0);
    EXPECT_DOUBLE_EQ(root.AbsScaleX, 1.0);
}

// Traced: Move visits the parent, then its children from the highest depth down (H 20, I 15
// skipped, L 10, then L2 before L1); Draw visits the parent, then its children from the lowest
// depth up.
TEST_F(DisplayTest, MoveVisitsHighToLowAndDrawLowToHighParentsFirst) {
    auto root = MakeProbe("R");
    auto low = MakeProbe("L");
    low->AddChild(MakeProbe("L1"), 1);
    low->AddChild(MakeProbe("L2"), 2);
    root->AddChild(std::move(low), 10);
    root->AddChild(MakeProbe("H"), 20);
    root->AddChild(MakeProbe("I", 3), 15);  // inactive: neither moved nor drawn

    root->MoveTree();
    EXPECT_EQ(log_, (Strings{"MR", "MH", "ML", "ML2", "ML1"}));
    log_.clear();
    root->DrawTree();
    EXPECT_EQ(log_, (Strings{"DR", "DL", "DL1", "DL2", "DH"}));
}

// The pass must survive a child that, while being moved, adds siblings above and below itself,
// removes one, removes itself and starts a nested MoveTree on the same parent.
TEST_F(DisplayTest, MoveTreeSurvivesChildrenThatChangeTheirSiblings) {
    auto root = std::make_shared<CDisplayObject>();
    auto top = MakeProbe("T");
    std::weak_ptr<Probe> wMid;
    bool reentered = false;
    top->onMove = [&](Probe& self) {
        CDisplayObject* p = self.Parent;
        p->AddChild(MakeProbe("N"), 25);  // below: visited in this pass
        p->AddChild(MakeProbe("X"), 35);  // above: not visited in this pass
        p->RemoveChild(20);
        self.Removed = true;
        // The flag stops the recursion: the inner pass moves T again, and without it each Move
        // would start yet another pass.
        if (!reentered) {  // a modal loop inside Move moves the same tree again
            reentered = true;
            p->MoveTree();
        }
    };
    root->AddChild(std::move(top), 30);
    auto mid = MakeProbe("M");
    wMid = mid;
    root->AddChild(std::move(mid), 20);
    root->AddChild(MakeProbe("B"), 10);

    root->MoveTree();
    // Outer pass: T, whose Move runs the inner pass (X, T again, N, then M,
    // moved because it is still active and then erased, B); then N and B.
    EXPECT_EQ(log_, (Strings{"MT", "MX", "MT", "MN", "MM", "MB", "MN", "MB"}));
    EXPECT_TRUE(wMid.expired());
    // T, marked removed by its own hook, and M at 20 are erased; the children added during the
    // pass at 35 and 25 remain.
    EXPECT_FALSE(root->ExistChild(30));
    EXPECT_TRUE(root->ExistChild(35));
    EXPECT_TRUE(root->ExistChild(25));
    EXPECT_TRUE(root->ExistChild(10));
}

// Tags are searched through the whole subtree, including under an inactive parent, and each match
// is asked through its own Show or Hide.
TEST_F(DisplayTest, ShowAndHideTagReachInactiveSubtrees) {
    CDisplayObject root;
    auto group = MakeProbe("G", 7);  // inactive container
    auto inner = MakeProbe("I", 9);
    inner->Active = true;
    Probe* innerRaw = inner.get();
    group->AddChild(std::move(inner), 1);
    Probe* groupRaw = group.get();
    root.AddChild(std::move(group), 1);
    Probe* stubborn = root.Add<Probe>(2, &log_, "S", 9);
    stubborn->showResult = 1;

    // Hides inner inside the inactive group: Hide is called once and Active becomes false.
    root.HideTag(9);
    EXPECT_FALSE(innerRaw->Active);
    EXPECT_EQ(innerRaw->hides, 1);
    root.ShowTag(7);
    EXPECT_TRUE(groupRaw->Active);
    EXPECT_FALSE(innerRaw->Active);  // stays hidden when its parent shows
    // Shows inner and asks stubborn, whose Show answers 1, so only inner becomes active.
    root.ShowTag(9);
    EXPECT_TRUE(innerRaw->Active);
    EXPECT_EQ(stubborn->shows, 1);
    EXPECT_FALSE(stubborn->Active);  // non-zero answer: unchanged

    // The base Show/Hide restart the frame counter.
    CDisplayObject plain(0, 0, 1.0, 0, 0, 0, 0, 0, 4);
    plain.Frame = 33;
    plain.ShowTag(4);
    EXPECT_TRUE(plain.Active);
    EXPECT_EQ(plain.Frame, 0);
}

// A missing depth raises one "ERROR" box naming the depth and hands back the parent itself, so the
// caller's message goes to the parent, which answers 0.
TEST_F(DisplayTest, MissingChildIsReportedAndTheParentAnswers) {
    CDisplayObject root;
    CDisplayObject& got = root.Child(321);
    EXPECT_EQ(&got, &root);
    EXPECT_EQ(got.Message(1, 0, 0), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].title, "ERROR");
    EXPECT_NE(g_boxes[0].text.find("モプシーがオブジェクトの構造を理解していないようです:321"), std::string::npos);
    EXPECT_NE(g_boxes[0].text.find("CDisplayObject::Child: 43"), std::string::npos);
}

// ODummy answers any command with -1 and raises one box with a fixed text.
TEST_F(DisplayTest, DummyWarnsOnAnyCommand) {
    CDisplayObject root;
    root.Add<ODummy>(0);
    EXPECT_EQ(root.Child(0).Message(1, 0, 0), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "不正なCDisplayObject::Childへのアクセスです\n製作者にご連絡下さい。");
}

// The root owns its children through shared pointers, so leaving the scope releases the whole
// subtree, down to the leaf.
TEST_F(DisplayTest, DestroyingAParentDestroysItsSubtree) {
    std::weak_ptr<Probe> leaf;
    {
        CDisplayObject root;
        auto mid = MakeProbe("M");
        auto l = MakeProbe("L");
        leaf = l;
        mid->AddChild(std::move(l), 3);
        root.AddChild(std::move(mid), 1);
        root.DrawTree();  // the default Draw of the root runs on no image
    }
    EXPECT_TRUE(leaf.expired());
}

// Each DrawKind from 0 to 5, with alpha blending and a set brightness, draws with no image and the
// tree still returns 0.
TEST_F(DisplayTest, DefaultDrawRunsEveryKindOnNoImage) {
    CDisplayObject root;
    for (int kind = 0; kind <= 5; ++kind) {
        auto* o = root.Add<CDisplayObject>(kind + 1, 5.0, 5.0, 1.0, 0.3);
        o->DrawKind = kind;
        o->BlendMode = plat::kBlendAlpha;
        o->BrightR = 10;
    }
    EXPECT_EQ(root.DrawTree(), 0);
}

// ---------------------------------------------------------------------------
// Fades

TEST_F(DisplayTest, BlackWithStep25CoversOnItsEleventhFrameAndClearsAway) {
    // Arguments are image, start alpha, step and blend; each DrawTree adds 25, so 10 frames give
    // 250 and the 11th gives 275. The alpha is not clamped to 255.
    CDisplayObject root;
    auto* black = root.Add<OBlack>(kFadeDepth, 0, 0, 25, plat::kBlendAlpha);
    for (int frame = 1; frame <= 10; ++frame) root.DrawTree();
    EXPECT_EQ(black->Alpha, 250);
    root.DrawTree();
    EXPECT_EQ(black->Alpha, 275);
    root.DrawTree();
    EXPECT_EQ(black->Alpha, 275);  // stays once covered

    // Command 3 sets Graph and command 4 sets BlendMode, as the two checks below show.
    black->Message(3, 0x123456, 0);
    black->Message(4, plat::kBlendAdd, 0);
    EXPECT_EQ(black->Graph, 0x123456);
    EXPECT_EQ(black->BlendMode, plat::kBlendAdd);

    // Command 1 turns the fade to state 2, in which each DrawTree lowers alpha by the step; after
    // 11 frames it is 0 and not yet removed, and only dropping below zero on the 12th frame marks
    // it Removed.
    black->Message(1, 0, 0);
    EXPECT_EQ(black->State, 2);
    int frames = 0;
    while (!black->Removed && frames < 100) {
        root.DrawTree();
        ++frames;
    }
    EXPECT_EQ(frames, 12);  // 275 - 12 * 25 = -25
    // The Removed mark is acted on by the next MoveTree, which frees the depth.
    root.MoveTree();
    EXPECT_FALSE(root.ExistChild(kFadeDepth));

    // Command 2 removes the fade at once, without counting down.
    auto* other = root.Add<OBlack>(kFadeDepth, 0, 255, 25, plat::kBlendAlpha);
    other->Message(2, 0, 0);
    EXPECT_TRUE(other->Removed);
}

TEST_F(DisplayTest, StrobeFadesAndRemovesItself) {
    CDisplayObject root;
    // Starts at 255 and loses 25 per DrawTree: 10 frames give 5, and the 11th would go below zero,
    // so it marks itself Removed.
    auto* s = root.Add<OStrobe>(kFlashDepth, 0xFFFFFF, 255, plat::kBlendAdd);
    for (int i = 0; i < 10; ++i) root.DrawTree();
    EXPECT_EQ(s->Alpha, 5);
    EXPECT_FALSE(s->Removed);
    root.DrawTree();
    EXPECT_TRUE(s->Removed);
}

// Swaps the global overlay for an empty one and restores it afterward, so the fades a test adds
// never reach other tests.
class FadeTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        saved_ = Scenes().Overlay;
        Scenes().Overlay = std::make_shared<CDisplayObject>();
    }
    void TearDown() override {
        Scenes().Overlay = saved_;
        DisplayTest::TearDown();
    }
    CDisplayObject& Overlay() { return *Scenes().Overlay; }
    std::shared_ptr<CDisplayObject> saved_;
};

TEST_F(FadeTest, FadeInSendsCloseToTheFade) {
    // With no fade at kFadeDepth, FadeIn returns 0 and raises no box.
    EXPECT_EQ(FadeIn(), 0);  // nothing there: nothing happens
    EXPECT_TRUE(g_boxes.empty());
    auto* fade = Overlay().Add<OBlack>(kFadeDepth, 0, 255, 25, plat::kBlendAlpha);
    EXPECT_EQ(FadeIn(), 0);
    EXPECT_EQ(fade->State, 2);
}

// CoverBlack marks the fade already there as Removed and puts a fresh full-alpha OBlack in its
// place.
TEST_F(FadeTest, CoverBlackAndDarkenSoftReplaceTheFade) {
    auto old = std::make_shared<OBlack>(0, 100, 20, plat::kBlendAlpha);
    std::weak_ptr<OBlack> wOld = old;
    Overlay().AddChild(old, kFadeDepth);

    EXPECT_EQ(CoverBlack(), 0);
    EXPECT_TRUE(old->Removed);
    auto* cover = dynamic_cast<OBlack*>(&Overlay().Child(kFadeDepth));
    ASSERT_NE(cover, nullptr);
    EXPECT_NE(cover, old.get());
    EXPECT_EQ(cover->Alpha, 255);
    EXPECT_EQ(cover->Step, 25);
    EXPECT_EQ(cover->BlendMode, plat::kBlendAlpha);
    EXPECT_EQ(cover->State, 1);
    EXPECT_EQ(cover->Graph, 0);
    // Once the test's own pointer is reset the old fade is gone, so the overlay no longer holds
    // it.
    old.reset();
    EXPECT_TRUE(wOld.expired());
    // The cover survives the overlay's next frame and clears only on FadeIn.
    Overlay().MoveTree();
    Overlay().DrawTree();
    ASSERT_TRUE(Overlay().ExistChild(kFadeDepth));
    FadeIn();
    EXPECT_EQ(cover->State, 2);

    // DarkenSoft installs a faint OBlack (alpha 10) that keeps rising by 25 a frame.
    EXPECT_EQ(DarkenSoft(), 0);
    auto* soft = dynamic_cast<OBlack*>(&Overlay().Child(kFadeDepth));
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->Alpha, 10);
    EXPECT_EQ(soft->Step, 25);
    EXPECT_EQ(soft->State, 1);
}

TEST_F(FadeTest, FlashAddsAWhiteAdditiveStrobe) {
    EXPECT_EQ(Flash(), 0);
    auto* s = dynamic_cast<OStrobe*>(&Overlay().Child(kFlashDepth));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Graph, 0xFFFFFF);
    EXPECT_EQ(s->BlendMode, plat::kBlendAdd);
    EXPECT_EQ(s->Alpha, 255);
}

// Each fade entry point checks the overlay first and returns -1 when there is none.
TEST_F(FadeTest, NoOverlayIsAFailureNotACrash) {
    Scenes().Overlay.reset();
    EXPECT_EQ(FadeIn(), -1);
    EXPECT_EQ(CoverBlack(), -1);
    EXPECT_EQ(DarkenSoft(), -1);
    EXPECT_EQ(Flash(), -1);
    EXPECT_EQ(FadeOut(0, 0), -1);
}

// A scene with nothing in it, so that Render draws the overlay.
struct EmptyScene : IView {};

// FadeOut runs its own frame loop: the global frame counter advances by 14 and App().Nested is
// back to 0 when it returns.
TEST_F(FadeTest, FadeOutRunsFourteenFramesWithoutUpdating) {
    CSceneManager& sm = Scenes();
    // The real scene is moved out and put back at the end, because Render draws the overlay only
    // with an empty scene installed.
    auto savedScene = std::move(sm.Scene);
    const bool savedHas = sm.HasScene;
    sm.Scene = std::make_unique<EmptyScene>();
    sm.HasScene = true;
    auto* mover = Overlay().Add<Probe>(100, &log_, "P");

    const int before = g_FrameCounter;
    EXPECT_EQ(FadeOut(0x102030, plat::kBlendAdd), 0);
    EXPECT_EQ(g_FrameCounter - before, 14);
    EXPECT_EQ(App().Nested, 0);

    auto* fade = dynamic_cast<OBlack*>(&Overlay().Child(kFadeDepth));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->Alpha, 260);  // 13 steps of 20 reach 260, past full cover
    EXPECT_EQ(fade->Graph, 0x102030);
    EXPECT_EQ(fade->BlendMode, plat::kBlendAdd);
    EXPECT_EQ(fade->State, 1);
    // Drawn every frame, never moved.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "DP"), 14);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "MP"), 0);
    (void)mover;

    sm.Scene = std::move(savedScene);
    sm.HasScene = savedHas;
}

}  // namespace
