// The sound table: effects, music, fades, delayed effects and the user's music.
#include "app/Sound2.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "platform/Sound.h"
#include "platform/System.h"

namespace {

// One row per effect in the order of the SE ids: row i - 1 fills Effect[i]. The flags are CSound
// play-flag bits, so "card" with 9 is kSelection | kQueueWhilePlaying, "Buy" with 2 is
// kRestartWithVolume and "curse" with 16 is kNoRestart.
struct EffectRow {
    const char* name;
    int flags;
};
// A row inserted without a matching SE id shifts every later effect onto the wrong name and flags.
constexpr EffectRow kEffects[CSound::kEffectCount] = {
    {"screenshot", 0}, {"card", 9},   {"nextturn", 0},   {"pick", 0},       {"recruit", 0},
    {"shuffle", 0},    {"selecta", 1}, {"selectb", 1},   {"window", 0},     {"chime", 0},
    {"ButtonPush", 0}, {"Buy", 2},    {"beep", 0},       {"coronation", 0}, {"accession", 0},
    {"spell", 0},      {"decide", 1}, {"cancel", 1},     {"bell", 0},       {"curse", 16},
};

// mode is copied into Entry::Flags, where PlayBGM compares it with kModeAlwaysLoop; loopPos is
// handed to SetLoopPos in samples.
struct MusicRow {
    const char* name;
    int mode;
    int loopPos;
};
// The battle music and the coronation music always loop (from the sample
// where their loop begins); the menu and town themes loop from the start only
// when the player asked for looping music.
constexpr MusicRow kMusic[CSound::kTrackCount] = {
    {"", 0, 0},
    {"MainThemeMenu", 0, 0},
    {"ThemeofTroops", CSound::kModeAlwaysLoop, 682839},
    {"", 0, 0},                   // the user's own music
    {"townsflower", 0, 0},
    {"Coronation", CSound::kModeAlwaysLoop, 516797},
};

constexpr int kBuffers = 3;

// Maps a volume onto 0..255 by truncation: 127.9 gives 127 and 300 gives 255, while negatives and
// NaN fail the v > 0 test and give 0.
int ClampVolume(double v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<int>(v);
}

// Each byte goes through unsigned char first, because std::tolower with a negative char value is
// undefined.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The pointers follow the field order of SoundBackend, since aggregate initialisation assigns them
// by position.
SoundBackend PlatformSoundBackend() {
    return SoundBackend{&plat::LoadSound,         &plat::DeleteSound,    &plat::PlaySound,         &plat::StopSound,
                        &plat::CheckSoundPlaying, &plat::SetSoundVolume, &plat::SetLoopPosSamples, &plat::LoadMusicStream};
}

CSound& Sounds() {
    static CSound sounds;
    return sounds;
}

// Only the name tables are copied, so every Handle stays 0 until LoadSounds. Effect[0] is never
// filled, keeping effect slots equal to the SE ids.
CSound::CSound() : Backend(PlatformSoundBackend()) {
    for (int i = 1; i <= kEffectCount; ++i) {
        Effect[i].Kind = 1;
        Effect[i].Flags = kEffects[i - 1].flags;
        Effect[i].Name = kEffects[i - 1].name;
    }
    for (int i = 0; i < kTrackCount; ++i) {
        Music[i].Kind = 2;
        Music[i].Flags = kMusic[i].mode;
        Music[i].LoopPos = kMusic[i].loopPos;
        Music[i].Name = kMusic[i].name;
    }
}

// FadeFactor plays no part here. Example: factor 0.5, SeVolume 200 and MasterFactor 0.8 give 80.
int CSound::EffectVolume(double factor) const {
    return ClampVolume(factor * Cfg().SeVolume * MasterFactor);
}

// Music ignores MasterFactor; a fade reaches it only through the factor argument.
int CSound::MusicVolume(double factor) const {
    return ClampVolume(factor * Cfg().BgmVolume);
}

// Releases first, so a second call replaces the handles instead of leaking them. A file that fails
// leaves its Handle 0 and makes the result -1, but loading goes on; Play and PlayBGM then skip
// that entry.
int CSound::LoadSounds() {
    ReleaseSounds();
    int result = 0;
    for (int i = 1; i <= kEffectCount; ++i) {
        Entry& e = Effect[i];
        e.Handle = Backend.Load("JukeBox/se/" + e.Name + ".wav", kBuffers);
        if (e.Handle == 0) result = -1;
    }
    for (int i = 0; i < kTrackCount; ++i) {
        Entry& m = Music[i];
        if (m.Name.empty()) continue;
        m.Handle = Backend.Load("JukeBox/bgm/" + m.Name + ".ogg", kBuffers);
        if (m.Handle == 0) {
            result = -1;
            continue;
        }
        Backend.SetLoopPos(m.Handle, m.LoopPos);
    }
    FadeFactor = 1.0;
    MasterFactor = 1.0;
    ApplyVolumes();
    return result;
}

// Also drops the Playing flags, the delayed effects and the fade, so nothing refers to a deleted
// handle afterwards.
void CSound::ReleaseSounds() {
    for (int i = 1; i <= kEffectCount; ++i) {
        if (Effect[i].Handle) Backend.Delete(Effect[i].Handle);
        Effect[i].Handle = 0;
    }
    for (int i = 0; i < kTrackCount; ++i) {
        if (Music[i].Handle) Backend.Delete(Music[i].Handle);
        Music[i].Handle = 0;
        Playing[i] = 0;
    }
    Queue.clear();
    Fading = false;
}

// The fading track keeps its current FadeFactor, so reapplying in the middle of a fade does not
// jump back to full volume.
void CSound::ApplyVolumes() {
    for (int i = 1; i <= kEffectCount; ++i) {
        if (Effect[i].Handle) Backend.SetVolume(Effect[i].Handle, EffectVolume(1.0));
    }
    for (int i = 0; i < kTrackCount; ++i) {
        if (!Music[i].Handle) continue;
        double f = Fading && FadeTrack == i ? FadeFactor : 1.0;
        Backend.SetVolume(Music[i].Handle, MusicVolume(f));
    }
}

void CSound::SetMasterFactor(double factor) {
    // Negative factors become 0 and silence effects; large ones are not capped here, only the
    // resulting volume by ClampVolume.
    MasterFactor = factor < 0 ? 0 : factor;
    ApplyVolumes();
}

int CSound::Play(int index, double volumeFactor, bool forced) {
    if (index < 1 || index > kEffectCount)
        return ReportFatal("CSound::Play", __LINE__, "モプシーが唐突に発声練習を始めました。");
    Entry& e = Effect[index];
    if (e.Handle == 0) return 0;
    // Flags matter only while the effect is sounding: kNoRestart drops the request,
    // kQueueWhilePlaying defers it unless forced, and any other effect restarts from the top.
    if (Backend.IsPlaying(e.Handle)) {
        if (e.Flags & kNoRestart) return 0;
        if ((e.Flags & kQueueWhilePlaying) && !forced) {
            // Due kQueueDelay frames after the latest pending request of this effect, or after
            // now. Example: at frame 100 with card sounds pending at 106 and 112, the next is due
            // at 118; once 8 wait, more are dropped.
            int due = frame_;
            int waiting = 0;
            for (const Delayed& d : Queue) {
                if (d.Index != index) continue;
                due = std::max(due, d.Due);
                ++waiting;
            }
            if (waiting < kQueueMaxPerEffect) Queue.push_back({index, volumeFactor, due + kQueueDelay});
            return 0;
        }
        // Without a factor the volume returns to full, so a quieter earlier play does not carry
        // into the restart.
        if (e.Flags & kRestartWithVolume) Backend.SetVolume(e.Handle, EffectVolume(volumeFactor >= 0 ? volumeFactor : 1.0));
    }
    if (volumeFactor >= 0) Backend.SetVolume(e.Handle, EffectVolume(volumeFactor));
    return Backend.Play(e.Handle, plat::kPlayBack, true) < 0 ? -1 : 0;
}

int CSound::TrackFor(int index) const {
    // With files listed, TrackFor(2) gives 3 while TrackFor(4) gives 4.
    const bool replaceable = index == BGM::MENU || index == BGM::TROOPS;
    return replaceable && !UserMusic.empty() ? static_cast<int>(BGM::USER) : index;
}

int CSound::PlayBGM(int index) {
    if (index < 0 || index >= kTrackCount)
        return ReportFatal("CSound::PlayBGM", __LINE__, "モプシーが歌声を披露しました。");
    const int track = TrackFor(index);
    // A playing track is not restarted; if the user track is what plays, it now stands for this
    // request.
    if (Playing[track]) {
        if (track != index) userStandsFor_ = index;
        return 0;
    }
    Fading = false;
    FadeFactor = 1.0;
    ApplyVolumes();
    if (track == BGM::USER) {
        const int started = StartUserMusic();
        if (index == BGM::USER) return started;
        // started is 0 without Playing set only for an empty list; -1 means every file failed and
        // the built-in track below plays.
        if (started == 0 && Playing[BGM::USER]) {
            userStandsFor_ = index;
            return 0;
        }
        plat::LogPrintf("sound: none of the user's music can be played; the built-in music plays\n");
    }
    // Playing is set even without a handle (as for NONE), so repeating the request does nothing
    // until StopBGM.
    Entry& m = Music[index];
    bool loop = m.Flags == kModeAlwaysLoop || Cfg().BGM_LOOPPLAY;
    if (m.Handle) Backend.Play(m.Handle, loop ? plat::kPlayLoop : plat::kPlayBack, true);
    Playing[index] = 1;
    return 0;
}

int CSound::StopBGM(int index) {
    if (index == -1) {
        for (int i = 0; i < kTrackCount; ++i) StopBGM(i);
        return 0;
    }
    if (index < 0 || index >= kTrackCount)
        return ReportFatal("CSound::StopBGM", __LINE__, "モプシーが歌声を披露しました。");
    // Stopping a built-in track the user track stands for stops the user track too; stopping the
    // user track clears that link.
    if (index != BGM::USER && userStandsFor_ == index && Playing[BGM::USER]) StopBGM(BGM::USER);
    if (index == BGM::USER) userStandsFor_ = BGM::NONE;
    if (Music[index].Handle) Backend.Stop(Music[index].Handle);
    Playing[index] = 0;
    if (Fading && FadeTrack == index) Fading = false;
    return 0;
}

// A running fade is cut short by stopping its track; the new fade always works on the coronation
// track, whatever plays.
int CSound::FadeOutBGM() {
    if (Fading) StopBGM(FadeTrack);
    Fading = true;
    FadeTrack = BGM::CORONATION;
    FadeFactor = 1.0;
    return 0;
}

// Opens the current file of the user's music (streamed, not decoded whole)
// on the user track and starts it. A file that cannot be played is logged and
// dropped from the list, and the next one is tried.
int CSound::StartUserMusic() {
    Entry& m = Music[BGM::USER];
    const bool hadFiles = !UserMusic.empty();
    while (!UserMusic.empty()) {
        // Wraps to the first file when the index is past the end, as after the last file was
        // erased.
        if (UserMusicIndex < 0 || UserMusicIndex >= static_cast<int>(UserMusic.size())) UserMusicIndex = 0;
        if (m.Handle) Backend.Delete(m.Handle);
        const std::string name = UserMusic[UserMusicIndex];
        const std::string path = userFolder_.empty() ? name : userFolder_ + "/" + name;
        m.Handle = Backend.LoadStream ? Backend.LoadStream(path) : Backend.Load(path, kBuffers);
        if (m.Handle && Backend.Play(m.Handle, Cfg().BGM_LOOPPLAY ? plat::kPlayLoop : plat::kPlayBack, true) >= 0) {
            Backend.SetVolume(m.Handle, MusicVolume(1.0));
            Playing[BGM::USER] = 1;
            userSeenPlaying_ = false;
            return 0;
        }
        plat::LogPrintf("sound: cannot play the user's music %s; it is skipped\n", name.c_str());
        // The index is kept, so the next file slides into this slot and is tried on the next pass.
        UserMusic.erase(UserMusic.begin() + UserMusicIndex);
    }
    if (m.Handle) Backend.Delete(m.Handle);
    m.Handle = 0;
    Playing[BGM::USER] = 0;
    // -1 only when there were files and all failed; an empty list gives 0.
    return hadFiles ? -1 : 0;
}

// Dividing by 1.02 each call, the factor falls below 1/255 after about 280 frames, so even
// BgmVolume 255 reaches 0, but the track is stopped only under kFadeSilence, after 1396 frames.
int CSound::UpdateSound() {
    ++frame_;
    if (Fading) {
        FadeFactor /= kFadeDivisor;
        int h = Music[FadeTrack].Handle;
        if (h) Backend.SetVolume(h, MusicVolume(FadeFactor));
        if (FadeFactor < kFadeSilence) {
            if (h) Backend.Stop(h);
            Playing[FadeTrack] = 0;
            Fading = false;
        }
    }

    // Delayed effects whose time has come, in request order.
    if (!Queue.empty()) {
        std::vector<Delayed> due;
        // The stable partition moves due entries (Due not after frame_) to the back, keeping
        // request order; they are erased before playing and played forced, so none is queued
        // again.
        auto it = std::stable_partition(Queue.begin(), Queue.end(), [&](const Delayed& d) { return d.Due > frame_; });
        due.assign(it, Queue.end());
        Queue.erase(it, Queue.end());
        for (const Delayed& d : due) Play(d.Index, d.VolumeFactor, true);
    }

    // The user's music goes on with the next file once the current one has
    // ended; a file is only taken as ended after it was seen playing.
    Entry& user = Music[BGM::USER];
    if (Playing[BGM::USER] && user.Handle && !Cfg().BGM_LOOPPLAY) {
        if (Backend.IsPlaying(user.Handle)) {
            userSeenPlaying_ = true;
        } else if (userSeenPlaying_) {
            // The size counts as at least 1 so the modulo never divides by zero; with 3 files,
            // index 2 wraps to 0.
            UserMusicIndex = (UserMusicIndex + 1) % static_cast<int>(std::max<std::size_t>(UserMusic.size(), 1));
            // Once every file failed the list is empty, so PlayBGM plays the built-in track
            // itself.
            if (StartUserMusic() != 0 && userStandsFor_ != BGM::NONE) {
                // Every file failed: the built-in music of the screen takes over.
                const int builtIn = userStandsFor_;
                userStandsFor_ = BGM::NONE;
                PlayBGM(builtIn);
            }
        }
    }
    return 0;
}

int CSound::ScanUserMusic(const std::string& folder) {
    namespace fs = std::filesystem;
    UserMusic.clear();
    UserMusicIndex = 0;
    std::error_code ec;
    // Kept absolute so that the archive-aware loader takes it as a plain file.
    fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec) base = folder.empty() ? fs::path(".") : fs::path(folder);
    userFolder_ = base.lexically_normal().string();
    // A trailing slash is dropped, except a lone "/", so joining with "/" in StartUserMusic gives
    // one separator.
    if (userFolder_.size() > 1 && userFolder_.back() == '/') userFolder_.pop_back();
    fs::path dir = base / "UserBGM";
    if (!fs::is_directory(dir, ec)) return 0;
    std::vector<std::string> files;
    // The error_code overloads end the scan at the first error instead of throwing; files found so
    // far are kept.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path().filename().string());
    }
    std::sort(files.begin(), files.end());
    for (const char* ext : {".ogg", ".mp3", ".wav"}) {
        for (const std::string& f : files) {
            // The test ignores case, so "Song.OGG" is taken; names of 4 characters or fewer, such
            // as ".mp3", are not.
            if (f.size() > 4 && Lower(f.substr(f.size() - 4)) == ext) UserMusic.push_back("UserBGM/" + f);
        }
    }
    return 0;
}
