// Costs of the per-frame services: the display tree traversals and the
// message queues. Run: build/bench/vm_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "app/MessageQueue.h"
#include "display/DisplayObject.h"
#include "platform/Window.h"

namespace {

// Constructed only through the function-local static in BM_TreeMoveAndDraw, so plat::Init runs
// once, headless, on that benchmark's first run and never for the queue benchmark.
struct HeadlessLibrary {
    HeadlessLibrary() {
        plat::InitOptions opt;
        opt.headless = true;
        plat::Init(opt);
    }
};

// A tree shaped like a busy game screen: views with a few dozen children each.
std::shared_ptr<CDisplayObject> BuildTree(int views, int perView) {
    auto root = std::make_shared<CDisplayObject>();
    for (int v = 0; v < views; ++v) {
        auto view = std::make_shared<CDisplayObject>(v * 10.0, 5.0);
        for (int c = 0; c < perView; ++c) view->AddChild(std::make_shared<CDisplayObject>(c * 2.0, c * 1.0), c + 1);
        root->AddChild(view, v + 1);
    }
    return root;
}

void BM_TreeMoveAndDraw(benchmark::State& state) {
    static HeadlessLibrary lib;
    auto root = BuildTree(static_cast<int>(state.range(0)), 40);
    for (auto _ : state) {
        root->MoveTree();
        root->DrawTree();
    }
    // Counts each view and its 40 children as items, 41 per view, but not the root: with Arg(25)
    // an iteration counts 25 * 41 = 1025.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 41);
}
BENCHMARK(BM_TreeMoveAndDraw)->Arg(5)->Arg(25);

void BM_QueuePostTakeAge(benchmark::State& state) {
    CMessageQueues q;
    EvPack out;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) q.Post(25, i + 1, 0, 0);
        q.PostView(125, 1, 2, 3);
        q.PostDelayed(40, 1, 2, 3);
        // Calls Take until it returns false, so every message Take will hand out for these
        // arguments leaves the queue within the iteration.
        while (q.Take(kMainQueue, 25, &out)) {
        }
        q.Age(kMainPair);
        q.Age(kViewPair);
        // Clearing the view and delayed queues here means no entry posted to them in this
        // iteration is carried into the next one, so the queues do not grow across iterations.
        q.Clear(kViewQueue);
        q.Clear(kMainDelayed);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_QueuePostTakeAge);

}  // namespace
