/*
 * Collects each frame's work time in microseconds, measured from BeginFrame to EndFrame, in one
 * process-wide list. The list is turned into a mean, a 99th percentile and a maximum for the
 * --stats line, which is followed by the platform's redraw counters.
 */
#include "app/FrameStats.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Graphics.h"

FrameStats& FrameStats::Instance() {
    static FrameStats stats;
    return stats;
}

void FrameStats::BeginFrame() {
    // A modal loop frame inside a main-loop frame keeps the outer start.
    if (start_ < 0) start_ = plat::GetNowMicro();
}

void FrameStats::EndFrame() {
    // A start_ of -1 means no frame is open, so an EndFrame without a matching BeginFrame adds no
    // sample.
    if (start_ < 0) return;
    samples_.push_back(plat::GetNowMicro() - start_);
    start_ = -1;
}

void FrameStats::Summary(double* mean, long long* p99, long long* max) const {
    *mean = 0;
    *p99 = 0;
    *max = 0;
    if (samples_.empty()) return;
    std::vector<long long> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    long long sum = 0;
    for (long long s : sorted) sum += s;
    *mean = static_cast<double>(sum) / static_cast<double>(sorted.size());
    // Nearest rank: idx is ceil(0.99·n) minus one, so 200 samples give sorted[197] and a single
    // sample gives sorted[0].
    std::size_t idx = (sorted.size() * 99 + 99) / 100;
    if (idx > 0) --idx;
    *p99 = sorted[std::min(idx, sorted.size() - 1)];
    *max = sorted.back();
}

void FrameStats::Print(std::FILE* out) const {
    double mean;
    long long p99, max;
    Summary(&mean, &p99, &max);
    std::fprintf(out, "frames=%lld mean_us=%.1f p99_us=%lld max_us=%lld present_floor_us=%.1f copy_floor_us=%.1f\n",
                 Frames(), mean, p99, max, presentFloor_, copyFloor_);
    // How the frames were drawn: whole, only where they changed, or not at all.
    const plat::RedrawStats r = plat::GetRedrawStats();
    // Printed only once the platform has counted a frame, which keeps the division below off zero.
    // drawn_share is the average share of the 1024 x 600 surface drawn per frame, 1.0 when every
    // frame is drawn whole.
    if (r.frames > 0)
        std::fprintf(out,
                     "redraw frames=%lld whole=%lld partial=%lld unchanged=%lld broken=%lld not_shown=%lld drawn_share=%.3f "
                     "mismatch_frames=%lld mismatch_pixels=%lld\n",
                     r.frames, r.whole, r.partial, r.unchanged, r.broken, r.skippedPresents,
                     static_cast<double>(r.drawnPixels) / (static_cast<double>(r.frames) * 1024.0 * 600.0),
                     r.mismatchFrames, r.mismatchPixels);
}
