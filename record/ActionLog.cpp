/*
 * Holds the action log's state. This covers queued message lines with frame lifetimes, the current
 * turn's card row with positions easing toward laid-out targets, per-player histories of the last
 * turn, and a one-frame hint. AddCard places a card at the screen point it comes from and
 * LayOutRow gives every row card a new target. Update, once a frame, drains the front line at a
 * speed set by the queue length and eases the row. NewTurn moves the row into the histories.
 * ActionLog() answers the log bound to the calling thread by BindActionLog, else one static log.
 */
#include "record/ActionLog.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "util/Sjis.h"

namespace {

// Screen positions of the supply piles 0..13 (market ring 0..7, basic piles 8..13).
constexpr int kSlotPos[14][2] = {
    {143, 40}, {193, 74}, {243, 108}, {193, 142}, {143, 176}, {93, 142}, {43, 108},
    {93, 74},  {314, 143}, {366, 143}, {314, 73}, {366, 73},  {418, 73}, {418, 143},
};

// Start of a card bought from a slot without a fixed position (princess piles),
// relative to the row.
constexpr double kOtherSlotX = -1, kOtherSlotY = -270;
// Start of a card that has no owner: off the bottom right of the screen.
constexpr double kOffScreenX = 1104 - CActionLog::kRowCentreX;
// Converts the absolute screen point to row-relative coordinates: (1104 - 512, 672 - 422) = (592,
// 250).
constexpr double kOffScreenY = 672 - CActionLog::kRowCentreY;

// Formatting buffer: a 127-byte CP932 line is at most 127 characters, each at
// most 4 UTF-8 bytes, so the cut never reaches a character the buffer split.
constexpr int kFormatBytes = 512;

// The line the assertion of a failed format names.
constexpr int kFormatAssertLine = 25;

// Moves the value a 1/divisor share of the remaining distance on each call, so motion slows near
// the target and stops once within 0.01. For example, from 100 toward 0 with divisor 4 it goes 75,
// 56.25, 42.19 and so on.
void Ease(double* v, double target, double divisor) {
    const double d = target - *v;
    if (std::fabs(d) > 0.01) *v += d / divisor;
}

}  // namespace

namespace {
// Thread-local, so each thread can bind its own log without affecting the others.
thread_local CActionLog* t_log = nullptr;
}

// Threads without a binding all share this single static log.
CActionLog& ActionLog() {
    if (t_log != nullptr) return *t_log;
    static CActionLog log;
    return log;
}

// Returns the previous binding so the caller can restore it; binding nullptr falls back to the
// static log.
CActionLog* BindActionLog(CActionLog* log) {
    CActionLog* was = t_log;
    t_log = log;
    return was;
}

// Any speed other than 0 or 2 gives 80 frames.
int CActionLog::DisplayTimeFor(int logSpeed) {
    switch (logSpeed) {
        case 0: return 200;   // "おそい"
        case 2: return 50;    // "はやい"
        default: return 80;   // "ふつう"
    }
}

// On false, *x and *y are left unchanged.
bool CActionLog::SlotPosition(int slot, int* x, int* y) {
    if (slot < 0 || slot >= 14) return false;
    *x = kSlotPos[slot][0];
    *y = kSlotPos[slot][1];
    return true;
}

// With 1 or 2 lines waiting, a line loses 1 frame per frame, so an 80-frame line lasts 80 frames.
// With 12 waiting it loses 8, so the same line lasts 10 frames.
int CActionLog::DrainStep(std::size_t waiting) {
    if (waiting < 3) return 1;
    if (waiting <= 5) return 2;
    if (waiting <= 10) return 4;
    return 8;
}

// Time is copied from DisplayTime at push time, so lines already queued keep their old time when
// LOG_SPEED changes. Serials start at 1.
void CActionLog::PushMessage(std::string text) {
    ActionLogMessage m;
    m.Text = std::move(text);
    m.Time = DisplayTime;
    m.Serial = nextSerial_++;
    Messages.push_back(std::move(m));
}

int CActionLog::Log(const char* fmt, ...) {
    if (quiet_) return 0;
    char buf[kFormatBytes];
    va_list ap;
    va_start(ap, fmt);
    const int len = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (len == EOF) AssertFailed("len!=EOF", "ActionLog.cpp", kFormatAssertLine);
    // vsnprintf returns the untruncated length, so the string takes at most 511 bytes of buf
    // before being cut to 127 CP932 bytes.
    PushMessage(sjis::CutToBytes(std::string(buf, len < kFormatBytes ? len : kFormatBytes - 1),
                                 kMessageBytes - 1));
    return 0;
}

int CActionLog::LogText(const std::string& utf8) {
    if (quiet_) return 0;
    PushMessage(sjis::CutToBytes(utf8, kMessageBytes - 1));
    return 0;
}

void CActionLog::SetPlayerOrigin(int player, int x, int y) {
    // Only seats 1..4 are accepted; index 0 of the origin arrays is never set.
    if (player < 1 || player > 4) return;
    originX_[player] = x;
    originY_[player] = y;
    originSet_[player] = true;
}

int CActionLog::AddCard(int slotOrSeat, int image, int player, int kind, int serial) {
    if (kind != 1 && kind != 2) return -1;
    ActionLogCard c;
    c.Image = image;
    c.Player = (player >= 1 && player <= 4) ? player : 0;
    c.Kind = kind;
    c.Serial = serial;
    if (kind == 1) {
        int sx, sy;
        if (SlotPosition(slotOrSeat, &sx, &sy)) {
            c.X = sx - kRowCentreX;
            c.Y = sy - kRowCentreY;
        } else {
            c.X = kOtherSlotX;
            c.Y = kOtherSlotY;
        }
    } else {
        if (slotOrSeat >= 1 && slotOrSeat <= 4 && originSet_[slotOrSeat]) {
            c.X = originX_[slotOrSeat] - kRowCentreX;
            c.Y = originY_[slotOrSeat] - kRowCentreY;
        } else {
            c.X = kOffScreenX;
            c.Y = kOffScreenY;
        }
        LastUsedCard = image;
    }
    // The history owner is the turn player's index when a turn is running, else the owner's index,
    // else -1. A card with -1 is dropped at NewTurn.
    if (TurnPlayer >= 1 && TurnPlayer <= 4)
        c.HistoryOwner = TurnPlayer - 1;
    else
        c.HistoryOwner = c.Player >= 1 ? c.Player - 1 : -1;
    Row.push_back(c);
    // Every addition lays out the whole row again, so earlier cards move to new targets.
    LayOutRow();
    return 0;
}

void CActionLog::LayOutRow() {
    const int n = static_cast<int>(Row.size());
    if (n == 0) return;
    // Spacing is 45 for up to 10 cards; from 11 cards on, the row stays 450 wide (n = 12 gives
    // 450/12 = 37). For n = 3: first = -45, targets are -45, 0 and 45, and TargetOffset is -99.
    const int spacing = (n < 11 ? 45 * n : 450) / n;
    const int first = -(n - 1) * spacing / 2;
    int x = first;
    for (ActionLogCard& c : Row) {
        c.TargetX = x;
        c.TargetY = 0;
        x += spacing;
    }
    TargetOffset = first - 54;
    // The alpha is reset so the row fades in again after each change.
    RowAlpha = 0;
}

int CActionLog::NewTurn(int player) {
    // replaced[] makes each history be cleared at most once per call, just before its first card
    // arrives. Cards of one turn therefore accumulate rather than replacing one another.
    bool replaced[4] = {};
    if (TurnPlayer >= 1 && TurnPlayer <= 4) {
        Histories[TurnPlayer - 1].clear();
        replaced[TurnPlayer - 1] = true;
    }
    for (const ActionLogCard& c : Row) {
        if (c.HistoryOwner < 0 || c.HistoryOwner >= 4) continue;
        std::deque<ActionLogCard>& h = Histories[c.HistoryOwner];
        if (!replaced[c.HistoryOwner]) {
            h.clear();
            replaced[c.HistoryOwner] = true;
        }
        h.push_back(c);
    }
    Row.clear();
    // A player outside 1..4 is stored as 0, after which AddCard files cards under their owner's
    // history.
    TurnPlayer = (player >= 1 && player <= 4) ? player : 0;
    return 0;
}

void CActionLog::ResetRowFrame() {
    RowOffset = TargetOffset = kStartOffset;
    RowHeight = TargetHeight = kStartHeight;
    RowAlpha = 0;
}

void CActionLog::Reset() {
    Row.clear();
    for (auto& h : Histories) h.clear();
    Messages.clear();
    ResetRowFrame();
    LastUsedCard = 0;
    HintFlag = 0;
    HintText.clear();
    TurnPlayer = 0;
}

void CActionLog::Update() { Update(Cfg().LOG_SPEED); }

// The front line loses DrainStep(queue size) frames and is popped once below 1; the next line then
// starts with its full time. The row animates only while it is non-empty. DisplayTime is refreshed
// last, so it affects lines pushed from now on.
void CActionLog::Update(int logSpeed) {
    if (!Messages.empty()) {
        ActionLogMessage& front = Messages.front();
        front.Time -= DrainStep(Messages.size());
        if (front.Time < 1) Messages.pop_front();
    }
    if (!Row.empty()) {
        // The alpha reaches 255 after 13 frames: 0, 20, ..., 240, then clamped to 255.
        RowAlpha = RowAlpha + 20 > 255 ? 255 : RowAlpha + 20;
        for (ActionLogCard& c : Row) {
            Ease(&c.X, c.TargetX, 4);
            Ease(&c.Y, c.TargetY, 6);
            ++c.Age;
        }
        Ease(&RowOffset, TargetOffset, 4);
        Ease(&RowHeight, TargetHeight, 4);
    }
    DisplayTime = DisplayTimeFor(logSpeed);
}

int CActionLog::CardAt(int x, int y, int* cx, int* cy) const {
    // Cards are checked in row order, so where cards overlap the earliest added one wins.
    for (const ActionLogCard& c : Row) {
        const double px = kRowCentreX + c.X;
        const double py = kRowCentreY + c.Y;
        if (std::fabs(px - x) <= 22 && std::fabs(py - y) <= 29) {
            if (cx) *cx = static_cast<int>(std::lround(px));
            if (cy) *cy = static_cast<int>(std::lround(py));
            return c.Image;
        }
    }
    return 0;
}

int CActionLog::SetHint(const char* fmt, ...) {
    if (quiet_) return 0;
    char buf[kFormatBytes];
    va_list ap;
    va_start(ap, fmt);
    const int len = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // Unlike Log, a failed format returns -1 and keeps the previous hint.
    if (len < 0) return -1;
    HintText = sjis::CutToBytes(std::string(buf, len < kFormatBytes ? len : kFormatBytes - 1), kHintBytes - 1);
    // The flag stays set until TakeHint clears it.
    HintFlag = 1;
    return 0;
}

bool CActionLog::TakeHint(std::string* text) {
    if (!HintFlag) return false;
    HintFlag = 0;
    if (text) *text = HintText;
    return true;
}

// Uses the current DisplayTime, not the one the line was pushed with. For example, DisplayTime 80
// gives half = 40, and a line with 20 frames left gets 255 * 20 / 40 = 127.
int CActionLog::MessageAlpha() const {
    if (Messages.empty()) return 0;
    const int half = DisplayTime / 2;
    const int t = Messages.front().Time;
    if (half <= 0 || t >= half) return 255;
    return t <= 0 ? 0 : 255 * t / half;
}

// Only the right and bottom edges are clamped. For example, w = 200 at (900, 600) gives x = 897,
// which overflows and becomes 821, and y = 597, which becomes 581.
void CActionLog::PlaceHintBox(int px, int py, int w, int* bx, int* by) {
    int x = px - 3;
    int y = py - 3;
    if (x + w > 1021) x = 1021 - w;
    if (y > 581) y = 581;
    *bx = x;
    *by = y;
}
