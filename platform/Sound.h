#pragma once
// Sounds (WAV and OGG) from the archives. Handles are ints, 0 = none, and
// every call on 0 does nothing (-1). Headless, or when no audio device
// opens: sounds load (the file must exist) but never play and never count
// as playing.
#include <string>

namespace plat {

enum PlayType { kPlayNormal = 0, kPlayBack = 1, kPlayLoop = 2 };

// buffers: how many copies may sound at once (1..16); playing while all are
// busy restarts the oldest. 0 on failure.
int LoadSound(const std::string& archivePath, int buffers = 3);
// On: LoadSound keeps the file's bytes and decodes them when the sound first
// plays (a file that does not decode then stays silent, logged). Off (the
// default): LoadSound decodes at once.
void SetDeferredSoundDecoding(bool on);
int DeleteSound(int handle);
// Music streamed from a plain file (OGG, MP3, WAV, ...): read as it plays,
// never decoded whole. The handle works with PlaySound (kPlayLoop repeats the
// whole file), StopSound, CheckSoundPlaying, SetSoundVolume and DeleteSound;
// one stream sounds at a time, so starting one ends another. 0 when the file
// is missing or cannot be played (logged); headless, a silent handle for an
// existing file.
int LoadMusicStream(const std::string& path);
// kPlayNormal blocks until the end (never used by the game); kPlayBack plays
// in the background; kPlayLoop plays the whole sound once, then repeats from
// the loop position without a gap. topPosition: start from the beginning;
// false resumes a stopped sound (or leaves a playing one alone).
int PlaySound(int handle, int playType, bool topPosition = true);
int StopSound(int handle);                           // stops (resumable) every copy
bool CheckSoundPlaying(int handle);
// 0..255 on a loudness scale (255 full, 128 about -3 dB); playing copies change too.
int SetSoundVolume(int handle, int volume);
int SetLoopPosSamples(int handle, int samples);      // loop start, in samples of the file's own rate
int GetSoundSampleRate(int handle);                  // the file's sample rate

}  // namespace plat
