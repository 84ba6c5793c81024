#pragma once
// The sound table (CSound): the 20 sound effects and the 6 music tracks, all
// loaded at start-up, with the play rules of each effect, the music fade, the
// delayed effects and the player's own music folder.
#include <string>
#include <vector>

#include "app/SoundIds.h"

// The library calls the table makes. The platform's are the default; tests put
// in their own to see what is played and to decide what counts as playing.
struct SoundBackend {
    int (*Load)(const std::string& path, int buffers);
    int (*Delete)(int handle);
    int (*Play)(int handle, int playType, bool topPosition);
    int (*Stop)(int handle);
    bool (*IsPlaying)(int handle);
    int (*SetVolume)(int handle, int volume);
    int (*SetLoopPos)(int handle, int samples);
    // Music streamed from a plain file as it plays (the user's own music);
    // null: Load is used.
    int (*LoadStream)(const std::string& path) = nullptr;
};
SoundBackend PlatformSoundBackend();

class CSound {
public:
    static constexpr int kEffectCount = 20;
    static constexpr int kTrackCount = 6;
    // A queued effect plays this many frames after the request (or after the
    // previous queued request of the same effect), so a burst of card sounds
    // comes out as a short rattle instead of one cut-off sound.
    static constexpr int kQueueDelay = 6;
    static constexpr int kQueueMaxPerEffect = 8;
    static constexpr double kFadeDivisor = 1.02;
    static constexpr double kFadeSilence = 1e-12;

    // Effect play flags.
    enum {
        kSelection = 0x1,        // the four selection sounds (no effect on playing)
        kRestartWithVolume = 0x2,
        kQueueWhilePlaying = 0x8,
        kNoRestart = 0x10,
    };
    // Music play mode: always looped, whatever BGM_LOOPPLAY says.
    static constexpr int kModeAlwaysLoop = 4;

    struct Entry {
        int Handle = 0;
        int Kind = 0;            // 1 effect, 2 music
        int Flags = 0;           // effects: play flags; music: play mode
        int LoopPos = 0;         // in samples, music only
        std::string Name;
    };

    Entry Effect[kEffectCount + 1];      // 1..20
    Entry Music[kTrackCount];            // 0..5
    unsigned char Playing[kTrackCount] = {};
    bool Fading = false;
    int FadeTrack = 0;
    double FadeFactor = 1.0;
    double MasterFactor = 1.0;

    struct Delayed {
        int Index;
        double VolumeFactor;
        int Due;                 // frame of UpdateSound at which it plays
    };
    std::vector<Delayed> Queue;

    // The player's own music: "UserBGM/" plus the file name, in play order.
    // While it holds files, the title and game music requests play them on
    // the user track instead (one after another, or the current one looped
    // with BGM_LOOPPLAY); a file that cannot be played is logged and dropped,
    // and with none left the built-in music plays.
    std::vector<std::string> UserMusic;
    int UserMusicIndex = 0;

    SoundBackend Backend;

    CSound();

    int LoadSounds();
    void ReleaseSounds();
    // index 1..20. volumeFactor >= 0 sets the volume to factor x SE volume x
    // master factor; forced plays a queueing effect at once.
    int Play(int index, double volumeFactor = -1, bool forced = false);
    int PlayBGM(int index);
    int StopBGM(int index);              // -1: every track
    // The track a music request plays: the user track for the title and game
    // music while there are files of the user's own, else the track asked for.
    int TrackFor(int index) const;
    int FadeOutBGM();
    // Once per frame: the fade, the delayed effects, the next file of the user's music.
    int UpdateSound();
    // Lists <folder>/UserBGM/*.ogg, *.mp3, *.wav (in that order, by name within
    // each kind). folder "" is the current directory.
    int ScanUserMusic(const std::string& folder);
    // Sets every effect and track to the configured volumes again (after the
    // configuration screen changed them).
    void ApplyVolumes();
    void SetMasterFactor(double factor);
    int Frame() const { return frame_; }

private:
    int EffectVolume(double factor) const;
    int MusicVolume(double factor) const;
    int StartUserMusic();
    std::string userFolder_;
    int userStandsFor_ = BGM::NONE;   // the built-in track the user track plays for
    bool userSeenPlaying_ = false;
    int frame_ = 0;
};
CSound& Sounds();
