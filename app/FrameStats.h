#pragma once
// Per-frame work time (excluding the pacing sleep), printed by --stats.
#include <cstdio>
#include <vector>

class FrameStats {
public:
    static FrameStats& Instance();
    void BeginFrame();
    void EndFrame();
    long long Frames() const { return static_cast<long long>(samples_.size()); }
    // mean, 99th percentile and maximum in microseconds.
    void Summary(double* mean, long long* p99, long long* max) const;
    // The mean cost of showing a cleared frame on this window (0 without one).
    void SetPresentFloor(double us) { presentFloor_ = us; }
    double PresentFloor() const { return presentFloor_; }
    // The same with a window-sized picture copied whole before showing it.
    void SetCopyFloor(double us) { copyFloor_ = us; }
    void Print(std::FILE* out) const;

private:
    long long start_ = -1;
    double presentFloor_ = 0.0;
    double copyFloor_ = 0.0;
    std::vector<long long> samples_;
};
