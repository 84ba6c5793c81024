// The blocking full-screen effects.
#include "display/Effects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/Dialog.h"
#include "display/Particles.h"
#include "rules/EventKinds.h"
#include "platform/Graphics.h"
#include "platform/Random.h"

namespace {

constexpr double kPi = 3.141592653589793;
// A pass limit for the effect loop, far above the longest effect (122
// passes), so that an effect that is never drawn (no scene) cannot hang it.
constexpr int kMaxEffectPasses = 600;

// Princess numbers of the cut-ins.
constexpr int kPrincessYarrowen = 4;
constexpr int kPrincessNellVane = 6;
constexpr int kPrincessSorrel = 7;

// Set to true only for the length of PlayEffect's blocking loop, through LoopFlag, and read
// through EffectLoopActive, so other code can tell it runs inside an effect.
bool g_effectLoop = false;

double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }
// e4(t) = 1 - (t - 1)^4 and e5(t) = (t - 1)^5 + 1, t clamped to 0..1.
double Ease4(double t) {
    // Shifting t into -1..0 makes e4(0) = 0 and e4(1) = 1 with a fast start; e.g. t = 0.5 gives 1
    // - 0.0625 = 0.9375.
    t = Clamp01(t) - 1.0;
    return 1.0 - t * t * t * t;
}
double Ease5(double t) {
    // Same shape, one power higher: t = 0.5 gives -0.03125 + 1 = 0.96875.
    t = Clamp01(t) - 1.0;
    return t * t * t * t * t + 1.0;
}

int Battle(int n) { return Images().Battle[n]; }

// Draws image centred on (x, y) scaled, in blend mode at opacity alpha.
void DrawAt(int image, double x, double y, double scale, int blend, double alpha, bool turn = false) {
    // The alpha is clamped before the zero test, so a fade that has gone below zero draws nothing;
    // image 0 counts as not loaded and is skipped too.
    const int a = std::clamp(static_cast<int>(alpha), 0, 255);
    if (image == 0 || a == 0) return;
    // The blend mode is left set after the draw; EndDraw, or the caller, puts it back to none.
    plat::SetDrawBlendMode(blend, a);
    plat::DrawRotaGraphF(static_cast<float>(x), static_cast<float>(y), scale, 0.0, image, true, turn);
}

void WhiteScreen(double alpha) {
    const int a = std::clamp(static_cast<int>(alpha), 0, 255);
    if (a == 0) return;
    // An additive white box over the whole 1024x600 screen; at 255 the frame turns fully white.
    plat::SetDrawBlendMode(plat::kBlendAdd, a);
    plat::DrawBox(0, 0, 1024, 600, plat::GetColor(255, 255, 255), true);
}

void EndDraw() {
    // Resets the blend mode and then draws particle list 0 on top of the effect, so effects that
    // end with this show their bursts above their own images.
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    DrawParticles(ParticleListAt(0));
}

// Uniform in [-range, range).
float Spread(double range) { return static_cast<float>((plat::EffectRandom().Unit() * 2.0 - 1.0) * range); }
float Unit() { return static_cast<float>(plat::EffectRandom().Unit()); }

// The default member initializer runs before the constructor body, so saved holds the previous
// value before the flag is set; the destructor restores it, which keeps an outer effect loop's
// flag true when a nested one ends.
struct LoopFlag {
    bool saved = g_effectLoop;
    LoopFlag() { g_effectLoop = true; }
    ~LoopFlag() { g_effectLoop = saved; }
};

}  // namespace

bool EffectLoopActive() { return g_effectLoop; }

// ---------------------------------------------------------------------------

UEffect::UEffect() : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0) {}

int UEffect::Message(int command, int, int) {
    // Command 0 is one pass of PlayEffect's loop; Emit runs first and a 1 result ends that loop.
    // Frame only advances in Draw, so Emit sees the count the last Draw left.
    if (command != 0) return 0;
    Emit();
    return Finished() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Recruit

int URecruit::Draw() {
    // Frame counts drawn frames, so the first Draw sees f = 1.
    const int f = ++Frame;
    DrawAt(Battle(61), 512, 300, 1.0 + 0.0567 * std::min(f / 75.0, 1.0), plat::kBlendAlpha, 255);
    // The front image slams in from 3.185 at f = 1 down to 1.125 at f = 5, then eases to 0.9 by f
    // = 75; at f = 6 it is already 1.1218, so the two pieces meet.
    const double slam = f < 6 ? 3.7 - 2.575 * f / 5.0 : 1.125 - 0.225 * std::min((f - 5) / 70.0, 1.0);
    DrawAt(Battle(62), 512, 300, slam, plat::kBlendAlpha, 255);
    // The white flash fades from 250 at f = 1 to 5 at f = 49.
    if (f < 50) WhiteScreen(255.0 * (50 - f) / 50.0);
    EndDraw();
    return 0;
}

void URecruit::Emit() {
    // The burst fires once, on the pass after the first drawn frame.
    if (Frame != 1) return;
    ParticleList& list = ParticleListAt(0);
    for (int i = 0; i < 200; ++i) {
        AddParticle(3, 2, 0.1f + 2.0f * Unit(), static_cast<float>(Unit() * 2.0 * kPi), 512.0f + Spread(200),
                    300.0f + Spread(100), Spread(12), Spread(12), list);
    }
}

// ---------------------------------------------------------------------------
// Coronation

int UCoronation::Draw() {
    const int f = ++Frame;
    // The back image grows from 0.9248 at f = 1 to 0.9812 at f = 4, then from 1.0 up to 1.22 by f
    // = 74.
    const double back = f < 5 ? 0.906 + 0.094 * f / 5.0 : 1.0 + 0.22 * std::min((f - 4) / 70.0, 1.0);
    DrawAt(Battle(64), 512, 300, back, plat::kBlendAlpha, 255);
    const double slam = f < 5 ? 3.86 - 2.86 * f / 4.0 : 1.0 + 0.13 * std::min((f - 4) / 70.0, 1.0);
    DrawAt(Battle(63), 512, 300, slam, plat::kBlendAlpha, 255);
    // An additive copy over frames 4 to 50 that grows to scale 1.27 within 25 frames while its
    // alpha falls from 255 at f = 4 to about 5 at f = 50.
    if (f > 3 && f < 51) {
        const double t = std::min((f - 4) / 25.0, 1.0);
        DrawAt(Battle(63), 512, 300, 1.0 + 0.27 * t, plat::kBlendAdd, 255.0 * (51 - f) / 47.0);
    }
    if (f == 1) WhiteScreen(255);
    EndDraw();
    return 0;
}

// ---------------------------------------------------------------------------
// Ascension

int UAscension::Draw() {
    const int f = ++Frame;
    // Everything fades out and shrinks to 0.95 over frames 91 to 120.
    const double fade = f <= 90 ? 1.0 : 1.0 - Clamp01((f - 90) / 30.0);
    const double shrink = 1.0 - 0.05 * Clamp01((f - 90) / 30.0);
    if (f >= 15) {
        const double swell = 1.0 + 0.02 * Clamp01((f - 15) / 60.0);
        DrawAt(Battle(66), 512, 300, swell * shrink, plat::kBlendAlpha, 255.0 * fade);
        const double t = Clamp01((f - 15) / 40.0);
        // A glow copy that grows to 1.336 and fades out over the 40 frames after frame 15.
        DrawAt(Battle(66), 512, 300, 1.0 + 0.336 * t, plat::kBlendAdd, 255.0 * (1.0 - t) * fade);
    }
    // The front image drops from y 80 to 300 in 22 frames; at f = 11, Ease4(0.5) = 0.9375 puts it
    // at 286.25.
    const double y = 80.0 + 220.0 * Ease4(f / 22.0);
    // The opacity rises by 12.75 per frame and is full from f = 20.
    const double rise = f <= 62 ? std::min(12.75 * f, 255.0) : 255.0;
    DrawAt(Battle(65), 512, y, shrink, plat::kBlendAlpha, rise * fade);
    if (f == 15) WhiteScreen(255);
    EndDraw();
    return 0;
}

void UAscension::Emit() {
    // The burst is timed with the white flash at frame 15.
    if (Frame != 15) return;
    ParticleList& list = ParticleListAt(0);
    for (int i = 0; i < 200; ++i) {
        const double angle = Unit() * 2.0 * kPi;
        const double speed = 2.0 + 12.0 * Unit();
        // The vertical speed is scaled by 0.6, so the burst spreads as a flattened ellipse.
        AddParticle(1, 1, 0.3f + 0.9f * Unit(), static_cast<float>(angle), 512.0f + Spread(60), 300.0f + Spread(30),
                    static_cast<float>(std::cos(angle) * speed), static_cast<float>(std::sin(angle) * speed * 0.6),
                    list);
    }
}

// ---------------------------------------------------------------------------
// Princess cut-ins

UCutin::UCutin(int princess, int total, bool fromLeft) : Princess(princess), Total(total), FromLeft(fromLeft) {
    // The large picture may be loaded already (the game screen shows the
    // backed princess); it is loaded once and kept.
    CImage& img = Images();
    // Only numbers 1 to IMGMAX::PRINCESS - 1 are loaded, and only while their handle is still 0.
    if (princess > 0 && princess < IMGMAX::PRINCESS && img.PrincessLarge[princess] == 0)
        img.LoadPrincessPicture(princess);
}

int UCutin::Draw() {
    const int f = ++Frame;
    const CImage& img = Images();
    // The band opens over 10 frames and closes over the last 12.
    const double k = std::min(EaseOut3(f / 10.0), EaseOut3((Total - f) / 12.0));
    // A half-height of up to 120 gives a band up to 240 pixels tall around y = 300.
    const int h = static_cast<int>(120.0 * k);
    if (h > 0) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, static_cast<int>(180 * k));
        plat::DrawBox(0, 300 - h, 1024, 300 + h, plat::GetColor(16, 12, 40), true);
        if (img.EffectCut[0]) {
            // Speed lines running against the sweep.
            const int scroll = (f * 48) % 1024;
            const int x0 = FromLeft ? scroll - 1024 : -scroll;
            plat::SetDrawBlendMode(plat::kBlendAdd, static_cast<int>(200 * k));
            plat::DrawExtendGraph(x0, 300 - h, x0 + 1024, 300 + h, img.EffectCut[0], true);
            plat::DrawExtendGraph(x0 + 1024, 300 - h, x0 + 2048, 300 + h, img.EffectCut[0], true);
        }
    }
    // The picture: in fast, a slow drift, out fast.
    const double dir = FromLeft ? 1.0 : -1.0;
    // From the left the picture goes -300, 404, 464 and out to 1424; from the right 1324, 620, 560
    // and out to -400.
    const double start = FromLeft ? -300.0 : 1324.0;
    const double rest = FromLeft ? 404.0 : 620.0;
    const double drift = rest + dir * 60.0;
    const double away = FromLeft ? 1424.0 : -400.0;
    const int enter = 14, leave = 14;
    double x;
    if (f <= enter) {
        x = start + (rest - start) * Ease5(f / static_cast<double>(enter));
    } else if (f <= Total - leave) {
        // A linear drift between the entry and the exit; max(1, ...) keeps the divisor positive
        // when Total is 28 or less. With Total 101 the drift lasts 73 frames.
        x = rest + (drift - rest) * Clamp01((f - enter) / static_cast<double>(std::max(1, Total - enter - leave)));
    } else {
        const double u = Clamp01((f - (Total - leave)) / static_cast<double>(leave));
        // A cubic exit starts slowly and speeds up, reaching away exactly at f = Total.
        x = drift + (away - drift) * u * u * u;
    }
    // A number out of range gives image 0, which DrawAt skips.
    const int picture = Princess > 0 && Princess < IMGMAX::PRINCESS ? img.PrincessLarge[Princess] : 0;
    DrawAt(picture, x, 300, 1.0, plat::kBlendAlpha, 255.0 * std::min(f / 5.0, 1.0), FromLeft);
    // A 1.5-scale additive flash over the picture fades out during the first 24 frames.
    if (f < 25) DrawAt(img.EffectCut[1], x, 300, 1.5, plat::kBlendAdd, 200.0 * (25 - f) / 25.0);
    EndDraw();
    return 0;
}

namespace {
// A burst of particles of `type` over the band around the picture.
void CutinBurst(int type, int image, bool fromLeft) {
    ParticleList& list = ParticleListAt(0);
    // The burst centres near the picture's resting x on each side; its vertical speed is biased 2
    // pixels upward.
    const float cx = fromLeft ? 430.0f : 600.0f;
    for (int i = 0; i < 80; ++i) {
        AddParticle(type, image, 0.5f + 0.8f * Unit(), static_cast<float>(Unit() * 2.0 * kPi), cx + Spread(260),
                    300.0f + Spread(110), Spread(9), Spread(5) - 2.0f, list);
    }
}
}  // namespace

// Enters from the right, lasts 101 frames and bursts at frame 35.
UCutinNELLVANE::UCutinNELLVANE() : UCutin(kPrincessNellVane, 101, false) {}
void UCutinNELLVANE::Emit() {
    if (Frame == 35) CutinBurst(2, 4, FromLeft);
}

UCutinYARROWEN::UCutinYARROWEN() : UCutin(kPrincessYarrowen, 101, false) {}
void UCutinYARROWEN::Emit() {
    if (Frame == 35) CutinBurst(8, 8, FromLeft);
}

// Enters from the left and lasts 81 frames, 20 fewer than the other two.
UCutinSORREL::UCutinSORREL() : UCutin(kPrincessSorrel, 81, true) {}

// ---------------------------------------------------------------------------
// Turn banner

int UItsmyturn::Draw() {
    const int f = ++Frame;
    const double k = std::min(f / 20.0, 1.0);
    // The band's half-height follows 35(2 - k)k: k = 0.5 gives 26 and k = 1 gives 35.
    const int d = static_cast<int>(35.0 * (2.0 - k) * k);
    // Fully opaque until frame 49, transparent from frame 69.
    const double alpha = 255.0 * (1.0 - Clamp01((f - 49) / 20.0));
    const double t = std::min(f / 40.0, 1.0) - 1.0;
    // The banner slides in from x 1415.7 at f = 1 to the centre, 512, at f = 40.
    double x = 1512.0 - 1000.0 * (1.0 - t * t * t * t);
    // Then it leaves to the left, reaching -512 at f = 70.
    if (f > 40) x -= 1024.0 * std::pow(std::min((f - 40) / 30.0, 1.0), 6);
    const int a = std::clamp(static_cast<int>(alpha), 0, 255);
    if (a > 0) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, a);
        if (d > 0 && Battle(47)) plat::DrawExtendGraph(0, 300 - d, 1024, 300 + d, Battle(47), true);
        DrawAt(Battle(26), x, 300, 1.0, plat::kBlendAlpha, a);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    // The banner removes itself through the Removed flag, so its depth is erased at the overlay's
    // next MoveTree.
    if (f > 80) Removed = true;
    return 0;
}

// ---------------------------------------------------------------------------

int PlayEffect(int kind) {
    // A shared copy keeps the overlay alive for the whole loop.
    std::shared_ptr<CDisplayObject> overlay = Scenes().Overlay;
    if (!overlay) return -1;
    std::shared_ptr<UEffect> effect;
    int depth = kEffectDepth;
    int sound = 0;
    switch (kind) {
    case EFFECT::RECRUIT: effect = std::make_shared<URecruit>(); sound = SE::RECRUIT; break;
    case EFFECT::CORONATION: effect = std::make_shared<UCoronation>(); sound = SE::CORONATION; break;
    case EFFECT::ASCENSION: effect = std::make_shared<UAscension>(); sound = SE::ACCESSION; break;
    case EFFECT::CUTIN_NELLVANE: effect = std::make_shared<UCutinNELLVANE>(); depth = kCutinDepth; sound = SE::SPELL; break;
    case EFFECT::CUTIN_YARROWEN: effect = std::make_shared<UCutinYARROWEN>(); depth = kCutinDepth; sound = SE::SPELL; break;
    case EFFECT::CUTIN_SORREL: effect = std::make_shared<UCutinSORREL>(); depth = kCutinDepth; sound = SE::SPELL; break;
    case EFFECT::MYTURN: effect = std::make_shared<UItsmyturn>(); depth = kTurnBannerDepth; sound = SE::BELL; break;
    // An unknown kind plays nothing and returns 0.
    default: return 0;
    }
    // A previous effect at the same depth is flagged Removed and dropped.
    overlay->ReplaceChild(effect, depth);
    Sounds().Play(sound);
    if (kind == EFFECT::ASCENSION) {
        Sounds().StopBGM(-1);
        Sounds().PlayBGM(BGM::CORONATION);
    }

    // The game is not updated while the effect plays: only the frame
    // service, a card-effect dialog that must stay live, the particles and
    // the drawing run.
    LoopFlag loop;
    GameApp& app = App();
    for (int pass = 0; pass < kMaxEffectPasses; ++pass) {
        // A false result from BeginModalFrame ends the effect early.
        if (!app.BeginModalFrame()) break;
        app.Nested = 0;
        app.RunFrameStep();
        // Only the live dialog's subtree is moved here; the overlay's other children get no
        // MoveTree from this loop.
        if (CDisplayObject* live = overlay->FindChild(kLiveDialogDepth)) live->MoveTree();
        UpdateParticles(ParticleListAt(0));
        UpdateParticles(ParticleListAt(1));
        // The break comes before Render, so the pass that finishes the effect is not drawn.
        if (effect->Message(0, 0, 0) > 0) break;
        app.Render();
    }
    // The banner runs on and removes itself.
    if (kind != EFFECT::MYTURN && overlay->FindChild(depth) == effect.get()) overlay->RemoveChild(depth);
    // Returns 0 whether the effect finished, ran into the pass limit or was cut short.
    return 0;
}

int PlayQueuedEffect() {
    static constexpr int kViewKinds[7][2] = {{EVKIND::VIEW_CUTIN_BACKING, EFFECT::RECRUIT},
                                             {EVKIND::VIEW_TURN_BANNER, EFFECT::MYTURN},
                                             {EVKIND::VIEW_CUTIN_CORONATION, EFFECT::CORONATION},
                                             {EVKIND::VIEW_CUTIN_ACCESSION, EFFECT::ASCENSION},
                                             {EVKIND::VIEW_CUTIN_TWINS, EFFECT::CUTIN_NELLVANE},
                                             {EVKIND::VIEW_CUTIN_4, EFFECT::CUTIN_YARROWEN},
                                             {EVKIND::VIEW_CUTIN_5, EFFECT::CUTIN_SORREL}};
    // Every cut-in asked for, in the order asked, wherever it waits in the queue.
    int played = 0;
    for (;;) {
        int kind = 0, effect = -1;
        // Records are scanned in queue order, and the first record whose kind is in the table
        // picks the effect.
        for (const EvPack& r : Queues().Queue(kViewQueue)) {
            for (const auto& entry : kViewKinds)
                if (r.Kind == entry[0]) kind = entry[0], effect = entry[1];
            if (kind != 0) break;
        }
        // The queue is scanned afresh after each effect, since records may arrive while one plays;
        // TakeFirst failing or no match ends with the count played.
        if (kind == 0 || !Queues().TakeFirst(kViewQueue, kind, nullptr)) return played;
        PlayEffect(effect);
        ++played;
    }
}
