// Sounds with SDL_mixer. Each handle holds the decoded sound once and plays
// it on up to `buffers` mixer channels at a time. A looped sound with a loop
// position plays the whole sound once and then, without a gap, repeats the
// part from the loop position: the mixer's channel-finished callback (run on
// the audio thread, where the mixer allows restarting the channel) swaps in a
// second chunk that shares the same samples.
#include "platform/Sound.h"

#include <SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "platform/sdl/Backend.h"

namespace plat {

using detail::B;

namespace {

constexpr int kMaxChannels = 256;

struct SoundData {
    Mix_Chunk* chunk = nullptr;      // the whole sound (null when silent)
    Mix_Chunk* loopChunk = nullptr;  // from the loop position to the end, sharing chunk's samples
    int fileRate = 44100;            // the file's own sample rate
    int loopSamples = 0;
    int volume = 255;
    std::vector<int> channels;       // per buffer: the mixer channel it last used, -1 none
    int nextBuffer = 0;
    std::vector<unsigned char> encoded;  // deferred: the file, decoded at the first play
    std::string path;                // for the log
    bool stream = false;             // streamed music (LoadMusicStream)
    Mix_Music* music = nullptr;      // the stream (null when silent)
};

struct SoundState {
    std::unordered_map<int, SoundData> sounds;
    int nextHandle = 1;
    int channelCount = 0;
    Mix_Music* currentMusic = nullptr;  // the stream the mixer's music player last started
    bool deferDecoding = false;
};

SoundState& S() {
    static SoundState s;
    return s;
}

// Loop chunks to start when a channel's first pass ends (read by the audio thread).
std::atomic<Mix_Chunk*> g_pendingLoop[kMaxChannels];

void OnChannelFinished(int channel) {
    if (channel < 0 || channel >= kMaxChannels) return;
    Mix_Chunk* next = g_pendingLoop[channel].exchange(nullptr);
    if (next) Mix_PlayChannel(channel, next, -1);
}

// The sample rate written in a WAV or Ogg Vorbis header; 0 when unknown.
int FileSampleRate(const std::vector<unsigned char>& d) {
    auto le32 = [&](std::size_t i) {
        return std::uint32_t(d[i]) | (std::uint32_t(d[i + 1]) << 8) | (std::uint32_t(d[i + 2]) << 16) |
               (std::uint32_t(d[i + 3]) << 24);
    };
    if (d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0 && std::memcmp(d.data() + 8, "WAVE", 4) == 0) {
        std::size_t i = 12;
        while (i + 8 <= d.size()) {
            std::uint32_t len = le32(i + 4);
            if (std::memcmp(d.data() + i, "fmt ", 4) == 0 && i + 16 <= d.size()) return static_cast<int>(le32(i + 12));
            i += 8 + len + (len & 1);
        }
        return 0;
    }
    if (d.size() >= 4 && std::memcmp(d.data(), "OggS", 4) == 0) {
        static const unsigned char kVorbis[7] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
        const std::size_t limit = std::min<std::size_t>(d.size(), 512);
        for (std::size_t i = 0; i + 16 <= limit; ++i) {
            if (std::memcmp(d.data() + i, kVorbis, 7) == 0) return static_cast<int>(le32(i + 12));
        }
    }
    return 0;
}

SoundData* Find(int handle) {
    auto& s = S();
    auto it = s.sounds.find(handle);
    return it == s.sounds.end() ? nullptr : &it->second;
}

bool Owns(const SoundData& sd, int ch) {
    if (ch < 0 || !sd.chunk) return false;
    Mix_Chunk* c = Mix_GetChunk(ch);
    return c && (c == sd.chunk || (sd.loopChunk && c == sd.loopChunk)) && Mix_Playing(ch);
}

int MixVolume(int volume) {
    // The library's volume is a loudness scale: 255 full, 128 about -3 dB.
    const double v = std::clamp(volume, 0, 255) / 255.0;
    return static_cast<int>(std::lround(MIX_MAX_VOLUME * std::sqrt(v)));
}

void HaltChannel(int ch) {
    if (ch < 0 || ch >= kMaxChannels) return;
    g_pendingLoop[ch].store(nullptr);
    Mix_HaltChannel(ch);
}

void StopAll(SoundData& sd) {
    for (int& ch : sd.channels) {
        if (Owns(sd, ch)) HaltChannel(ch);
        ch = -1;
    }
}

void FreeLoopChunk(SoundData& sd) {
    if (!sd.loopChunk) return;
    for (int ch = 0; ch < S().channelCount; ++ch) {
        if (g_pendingLoop[ch].load() == sd.loopChunk) g_pendingLoop[ch].store(nullptr);
        if (Mix_GetChunk(ch) == sd.loopChunk && Mix_Playing(ch)) HaltChannel(ch);
    }
    Mix_FreeChunk(sd.loopChunk);
    sd.loopChunk = nullptr;
}

bool StreamIsCurrent(const SoundData& sd) { return sd.music && S().currentMusic == sd.music; }

void FreeSound(SoundData& sd) {
    if (sd.stream) {
        if (StreamIsCurrent(sd)) {
            Mix_HaltMusic();
            S().currentMusic = nullptr;
        }
        if (sd.music) Mix_FreeMusic(sd.music);
        sd.music = nullptr;
        return;
    }
    StopAll(sd);
    FreeLoopChunk(sd);
    if (sd.chunk) {
        for (int ch = 0; ch < S().channelCount; ++ch) {
            if (Mix_GetChunk(ch) == sd.chunk && Mix_Playing(ch)) HaltChannel(ch);
        }
        Mix_FreeChunk(sd.chunk);
    }
    sd.chunk = nullptr;
}

// Builds the chunk that repeats from the loop position.
void BuildLoopChunk(SoundData& sd) {
    FreeLoopChunk(sd);
    if (!sd.chunk || sd.loopSamples <= 0) return;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels)) return;
    const long long frameBytes = static_cast<long long>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    const long long frames = static_cast<long long>(sd.loopSamples) * freq / std::max(1, sd.fileRate);
    const long long offset = frames * frameBytes;
    if (frameBytes <= 0 || offset <= 0 || offset >= sd.chunk->alen) return;
    sd.loopChunk = Mix_QuickLoad_RAW(sd.chunk->abuf + offset, static_cast<Uint32>(sd.chunk->alen - offset));
}

int FreeChannel() {
    auto& s = S();
    for (int ch = 0; ch < s.channelCount; ++ch) {
        if (!Mix_Playing(ch) && g_pendingLoop[ch].load() == nullptr) return ch;
    }
    if (s.channelCount >= kMaxChannels) return -1;
    int more = std::min(kMaxChannels, s.channelCount + 16);
    s.channelCount = Mix_AllocateChannels(more);
    return FreeChannel();
}

Mix_Chunk* DecodeChunk(const std::vector<unsigned char>& bytes, const std::string& path) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) LogPrintf("sound: cannot decode %s: %s\n", path.c_str(), Mix_GetError());
    return chunk;
}

// Decodes a deferred sound (once; a failure leaves it silent).
void EnsureDecoded(SoundData& sd) {
    if (sd.encoded.empty()) return;
    sd.chunk = DecodeChunk(sd.encoded, sd.path);
    std::vector<unsigned char>().swap(sd.encoded);
    BuildLoopChunk(sd);
}

// Starts a stream on the mixer's music player (once, or looped whole).
int PlayStream(SoundData& sd, int playType, bool topPosition) {
    if (!sd.music) return 0;  // silent
    if (!topPosition && StreamIsCurrent(sd) && Mix_PlayingMusic()) {
        if (Mix_PausedMusic()) Mix_ResumeMusic();
        return 0;
    }
    Mix_VolumeMusic(MixVolume(sd.volume));
    if (Mix_PlayMusic(sd.music, playType == kPlayLoop ? -1 : 1) != 0) {
        LogPrintf("sound: cannot play: %s\n", Mix_GetError());
        return -1;
    }
    S().currentMusic = sd.music;
    return 0;
}

}  // namespace

namespace detail {

int SoundStart() {
    auto& b = B();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogPrintf("sound: cannot open the audio device: %s\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    for (auto& p : g_pendingLoop) p.store(nullptr);
    S().channelCount = Mix_AllocateChannels(32);
    Mix_ChannelFinished(OnChannelFinished);
    b.audioOpen = true;
    return 0;
}

void SoundEnd() {
    auto& s = S();
    for (auto& [h, sd] : s.sounds) FreeSound(sd);
    s.sounds.clear();
    s.currentMusic = nullptr;
    if (B().audioOpen) {
        Mix_ChannelFinished(nullptr);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (auto& p : g_pendingLoop) p.store(nullptr);
    s.channelCount = 0;
    B().audioOpen = false;
}

}  // namespace detail

void SetDeferredSoundDecoding(bool on) { S().deferDecoding = on; }

int LoadSound(const std::string& archivePath, int buffers) {
    if (!detail::Started()) return 0;
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(archivePath, &bytes) || bytes.empty()) {
        LogPrintf("sound: not found: %s\n", archivePath.c_str());
        return 0;
    }
    SoundData sd;
    sd.fileRate = FileSampleRate(bytes);
    if (sd.fileRate <= 0) sd.fileRate = 44100;
    sd.channels.assign(static_cast<std::size_t>(std::clamp(buffers, 1, 16)), -1);
    if (B().audioOpen) {
        if (S().deferDecoding) {
            sd.encoded.swap(bytes);
            sd.path = archivePath;
        } else {
            sd.chunk = DecodeChunk(bytes, archivePath);
            if (!sd.chunk) return 0;
        }
    }
    auto& s = S();
    int h = s.nextHandle++;
    if (s.nextHandle <= 0) s.nextHandle = 1;
    s.sounds.emplace(h, std::move(sd));
    return h;
}

int LoadMusicStream(const std::string& path) {
    if (!detail::Started()) return 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LogPrintf("sound: not found: %s\n", path.c_str());
        return 0;
    }
    SoundData sd;
    sd.stream = true;
    if (B().audioOpen) {
        sd.music = Mix_LoadMUS(path.c_str());
        if (!sd.music) {
            LogPrintf("sound: cannot play %s: %s\n", path.c_str(), Mix_GetError());
            return 0;
        }
    }
    auto& s = S();
    int h = s.nextHandle++;
    if (s.nextHandle <= 0) s.nextHandle = 1;
    s.sounds.emplace(h, std::move(sd));
    return h;
}

int DeleteSound(int handle) {
    auto& s = S();
    auto it = s.sounds.find(handle);
    if (it == s.sounds.end()) return -1;
    FreeSound(it->second);
    s.sounds.erase(it);
    return 0;
}

int PlaySound(int handle, int playType, bool topPosition) {
    SoundData* sd = Find(handle);
    if (!sd) return -1;
    if (sd->stream) return PlayStream(*sd, playType, topPosition);
    EnsureDecoded(*sd);
    if (!sd->chunk) return 0;  // silent
    if (!topPosition) {
        // Resume a stopped buffer, or leave a playing one alone.
        for (int ch : sd->channels) {
            if (Owns(*sd, ch) && Mix_Paused(ch)) {
                Mix_Resume(ch);
                return 0;
            }
        }
        for (int ch : sd->channels) {
            if (Owns(*sd, ch)) return 0;
        }
    }
    // Restarting from the top drops stopped (paused) buffers.
    for (int& ch : sd->channels) {
        if (Owns(*sd, ch) && Mix_Paused(ch)) {
            HaltChannel(ch);
            Mix_Resume(ch);
            ch = -1;
        }
    }
    // A buffer that is not in use, or else the oldest one.
    std::size_t slot = sd->channels.size();
    for (std::size_t i = 0; i < sd->channels.size(); ++i) {
        if (!Owns(*sd, sd->channels[i])) {
            slot = i;
            break;
        }
    }
    if (slot == sd->channels.size()) slot = static_cast<std::size_t>(sd->nextBuffer) % sd->channels.size();
    if (Owns(*sd, sd->channels[slot])) HaltChannel(sd->channels[slot]);
    sd->channels[slot] = -1;
    sd->nextBuffer = static_cast<int>((slot + 1) % sd->channels.size());

    const int ch = FreeChannel();
    if (ch < 0) return -1;
    Mix_Volume(ch, MixVolume(sd->volume));
    int loops = 0;
    if (playType == kPlayLoop) {
        if (sd->loopChunk) {
            g_pendingLoop[ch].store(sd->loopChunk);
        } else {
            loops = -1;
        }
    }
    if (Mix_PlayChannel(ch, sd->chunk, loops) < 0) {
        g_pendingLoop[ch].store(nullptr);
        LogPrintf("sound: cannot play: %s\n", Mix_GetError());
        return -1;
    }
    sd->channels[slot] = ch;
    if (playType == kPlayNormal) {
        while (Mix_Playing(ch) && Mix_GetChunk(ch) == sd->chunk) SleepMs(5);
    }
    return 0;
}

int StopSound(int handle) {
    SoundData* sd = Find(handle);
    if (!sd) return -1;
    if (sd->stream) {
        if (StreamIsCurrent(*sd)) Mix_PauseMusic();
        return 0;
    }
    // Stopped buffers are paused so that a play without topPosition resumes.
    for (int ch : sd->channels) {
        if (Owns(*sd, ch)) Mix_Pause(ch);
    }
    return 0;
}

bool CheckSoundPlaying(int handle) {
    SoundData* sd = Find(handle);
    if (!sd) return false;
    if (sd->stream) return StreamIsCurrent(*sd) && Mix_PlayingMusic() && !Mix_PausedMusic();
    for (int ch : sd->channels) {
        if (Owns(*sd, ch) && !Mix_Paused(ch)) return true;
    }
    return false;
}

int SetSoundVolume(int handle, int volume) {
    SoundData* sd = Find(handle);
    if (!sd) return -1;
    sd->volume = std::clamp(volume, 0, 255);
    if (sd->stream) {
        if (StreamIsCurrent(*sd)) Mix_VolumeMusic(MixVolume(sd->volume));
        return 0;
    }
    for (int ch : sd->channels) {
        if (Owns(*sd, ch)) Mix_Volume(ch, MixVolume(sd->volume));
    }
    return 0;
}

int SetLoopPosSamples(int handle, int samples) {
    SoundData* sd = Find(handle);
    if (!sd) return -1;
    sd->loopSamples = std::max(0, samples);
    if (!sd->stream && sd->encoded.empty()) BuildLoopChunk(*sd);
    return 0;
}

int GetSoundSampleRate(int handle) {
    SoundData* sd = Find(handle);
    return sd ? sd->fileRate : -1;
}

}  // namespace plat
