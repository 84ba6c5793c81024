/*
 * Turns a GameReplay into the byte layout described in Replay.h and back, and moves it to and from
 * a file. EncodeReplay writes the header, the start record, the seats and the records in one fixed
 * order. DecodeReplay reads them back in the same order through a Reader, which checks every
 * length against the bytes left and names the data and the byte offset in its message.
 * WriteReplayFile and ReadReplayFile only add the file handling, and the reader refuses oversized
 * files before decoding.
 */
#include "record/Replay.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "util/Sjis.h"

namespace {

// Every replay begins with these four bytes; DecodeReplay rejects data whose first four bytes
// differ.
constexpr char kMagic[4] = {'V', 'M', 'R', 'P'};
constexpr std::size_t kNameBytes = 32;

// Deleter that lets File close its stream on every return path; a null stream is skipped.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Little-endian and always four bytes: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Seven bits a byte, lowest first, with the high bit set on every byte but the last. Example: 300
// (0x12C) gives 0xAC, then 0x02. A 32-bit value takes at most five bytes, which is as many as
// Reader::Var accepts.
void PutVar(std::string& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Signed values as zigzag varints: small numbers of either sign take one byte.
void PutSigned(std::string& out, std::int32_t v) {
    // Examples: 0 gives 0, -1 gives 1, 1 gives 2, -2 gives 3. The arithmetic shift by 31 is all
    // ones for a negative v, which flips the shifted bits.
    PutVar(out, (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31));
}

// A record, compactly: kind, sender, the text up to its last non-zero byte,
// the values up to the last non-zero one. Nothing else of a record matters
// to a game record that waits until it is applied.
void PutRecord(std::string& out, const EvPack& r) {
    PutSigned(out, r.Kind);
    PutSigned(out, r.Sender);
    // Only trailing zero bytes are dropped; zeros before the last non-zero byte are written. An
    // all-zero text writes only the length 0.
    std::size_t text = sizeof r.Text;
    while (text > 0 && r.Text[text - 1] == 0) --text;
    PutVar(out, static_cast<std::uint32_t>(text));
    out.append(r.Text, text);
    std::size_t values = std::size(r.Value);
    while (values > 0 && r.Value[values - 1] == 0) --values;
    PutVar(out, static_cast<std::uint32_t>(values));
    for (std::size_t i = 0; i < values; ++i) PutSigned(out, r.Value[i]);
}

// Cursor over a replay held in memory. It keeps references to the data and the path, so both must
// outlive it. Every read first checks that enough bytes remain, and a failure writes its message
// into *error with the cursor position at that moment.
class Reader {
public:
    Reader(const std::string& data, const std::string& path, std::string* error)
        : data_(data), path_(path), error_(error) {}
    bool U32(std::uint32_t* v, const char* what) {
        if (!Need(4, what)) return false;
        *v = 0;
        // Each byte goes through unsigned char first, so a byte of 0x80 or more is not
        // sign-extended into the upper bits.
        for (int i = 0; i < 4; ++i) *v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
        at_ += 4;
        return true;
    }
    bool I32(std::int32_t* v, const char* what) {
        std::uint32_t u = 0;
        if (!U32(&u, what)) return false;
        *v = static_cast<std::int32_t>(u);
        return true;
    }
    bool Bytes(char* out, std::size_t n, const char* what) {
        if (!Need(n, what)) return false;
        std::memcpy(out, data_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool Var(std::uint32_t* v, const char* what) {
        *v = 0;
        // Shifts 0, 7, 14, 21 and 28 allow five bytes at most, so a fifth byte with its
        // continuation bit still set is rejected instead of read on.
        for (int shift = 0; shift < 35; shift += 7) {
            if (!Need(1, what)) return false;
            const auto b = static_cast<unsigned char>(data_[at_++]);
            *v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return Fail(what, "a number too long");
    }
    bool Signed(std::int32_t* v, const char* what) {
        std::uint32_t u = 0;
        if (!Var(&u, what)) return false;
        *v = static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1)));
        return true;
    }
    bool Record(EvPack* r, const char* what) {
        *r = EvPack();
        std::uint32_t text = 0, values = 0;
        if (!Signed(&r->Kind, what) || !Signed(&r->Sender, what) || !Var(&text, what)) return false;
        if (r->Kind < 0 || r->Kind >= evpack::kKindLimit) return Fail(what, "a record of an unknown kind");
        if (text > sizeof r->Text) return Fail(what, "a text longer than a record holds");
        if (!Bytes(r->Text, text, what) || !Var(&values, what)) return false;
        if (values > std::size(r->Value)) return Fail(what, "more values than a record holds");
        for (std::uint32_t i = 0; i < values; ++i)
            if (!Signed(&r->Value[i], what)) return false;
        // The lifetime is not stored in the file, so every decoded record gets kNeverExpires.
        r->Lifetime = evpack::kNeverExpires;
        return true;
    }
    // Always returns false, so callers can write return Fail(...). The message has the shape
    // "path: what at byte N: why".
    bool Fail(const char* what, const char* why) {
        if (error_) {
            char buf[512];
            std::snprintf(buf, sizeof buf, "%s: %s at byte %zu: %s", path_.c_str(), what, at_, why);
            *error_ = buf;
        }
        return false;
    }
    bool AtEnd() const { return at_ == data_.size(); }
    std::size_t Remaining() const { return data_.size() - at_; }

private:
    bool Need(std::size_t n, const char* what) {
        // Compared as a difference so that at_ + n cannot overflow; at_ never passes the data
        // size.
        if (data_.size() - at_ >= n) return true;
        return Fail(what, "the file ends early");
    }
    const std::string& data_;
    const std::string& path_;
    std::string* error_;
    std::size_t at_ = 0;
};

}  // namespace

std::string EncodeReplay(const GameReplay& replay) {
    std::string out;
    out.reserve(64 + (replay.Records.size() + 1) * 16);
    out.append(kMagic, sizeof kMagic);
    PutU32(out, replay::kVersion);
    // The order of the fields written here must match DecodeReplay field for field.
    PutRecord(out, replay.Start);
    PutU32(out, static_cast<std::uint32_t>(replay.Seats.size()));
    for (const ReplaySeat& s : replay.Seats) {
        PutU32(out, static_cast<std::uint32_t>(s.Number));
        PutU32(out, static_cast<std::uint32_t>(s.Cpu));
        PutU32(out, static_cast<std::uint32_t>(s.UserId));
        char name[kNameBytes] = {};
        // Converted into a zero-initialised fixed field, so a shorter name ends in zero bytes.
        sjis::ToField(s.Name, name, sizeof name);
        out.append(name, sizeof name);
    }
    PutU32(out, static_cast<std::uint32_t>(replay.Records.size()));
    for (const EvPack& r : replay.Records) PutRecord(out, r);
    return out;
}

int WriteReplayFile(const GameReplay& replay, const std::string& path, std::string* error) {
    const std::string out = EncodeReplay(replay);
    File f(std::fopen(path.c_str(), "wb"));
    // ok covers the open and a full write. fclose is checked as well, because buffered bytes can
    // still fail there, and release keeps the deleter from closing the stream a second time.
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
    if (f) ok = std::fclose(f.release()) == 0 && ok;
    if (!ok && error) *error = path + ": the replay could not be written";
    return ok ? 0 : -1;
}

int ReadReplayFile(const std::string& path, GameReplay* replay, std::string* error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        if (error) *error = path + ": cannot open the replay";
        return -1;
    }
    std::string data;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) {
        data.append(buf, n);
        // Reading stops with an error as soon as the data passes a bound derived from kMaxRecords
        // and the in-memory record size plus sixteen, so an oversized file is never loaded whole.
        if (data.size() > (replay::kMaxRecords + 1) * (sizeof(EvPack) + 16)) {
            if (error) *error = path + ": too large for a replay";
            return -1;
        }
    }
    return DecodeReplay(data, path, replay, error);
}

// Decodes into the local r and moves it into *replay only after the last check, so a -1 leaves the
// caller's replay as it was.
int DecodeReplay(const std::string& data, const std::string& name, GameReplay* replay, std::string* error) {
    Reader in(data, name, error);
    char magic[4];
    std::uint32_t version = 0, seats = 0, records = 0;
    if (!in.Bytes(magic, sizeof magic, "header")) return -1;
    if (std::memcmp(magic, kMagic, sizeof magic) != 0) return in.Fail("header", "not a replay"), -1;
    if (!in.U32(&version, "version")) return -1;
    if (version != replay::kVersion) return in.Fail("version", "a version this program does not know"), -1;
    GameReplay r;
    if (!in.Record(&r.Start, "start record")) return -1;
    if (!in.U32(&seats, "seat count")) return -1;
    // The seat count must be 1 to 4, and so must each seat's number at 307.
    if (seats < 1 || seats > 4) return in.Fail("seat count", "not 1 to 4"), -1;
    for (std::uint32_t i = 0; i < seats; ++i) {
        ReplaySeat s;
        char field[kNameBytes];
        if (!in.I32(&s.Number, "seat") || !in.I32(&s.Cpu, "seat") || !in.I32(&s.UserId, "seat") ||
            !in.Bytes(field, sizeof field, "seat name"))
            return -1;
        if (s.Number < 1 || s.Number > 4) return in.Fail("seat", "a seat number not 1 to 4"), -1;
        s.Name = sjis::FromField(field, sizeof field);
        r.Seats.push_back(std::move(s));
    }
    if (!in.U32(&records, "record count")) return -1;
    // A record takes four bytes at least: a count beyond what is left is a lie
    // (and would be a huge allocation).
    if (records > replay::kMaxRecords || records > in.Remaining() / 4)
        return in.Fail("record count", "too many records"), -1;
    r.Records.resize(records);
    for (EvPack& rec : r.Records)
        if (!in.Record(&rec, "record")) return -1;
    if (!in.AtEnd()) return in.Fail("end", "bytes after the last record"), -1;
    *replay = std::move(r);
    return 0;
}

std::string ReplayPathFor(const std::string& battleLogPath) {
    const std::string ext = ".txt";
    // Only a lowercase ".txt" ending is replaced: "log.txt" becomes "log.replay", "log.TXT"
    // becomes "log.TXT.replay" and "log" becomes "log.replay". The size check keeps compare from
    // starting before the string.
    if (battleLogPath.size() >= ext.size() && battleLogPath.compare(battleLogPath.size() - ext.size(), ext.size(), ext) == 0)
        return battleLogPath.substr(0, battleLogPath.size() - ext.size()) + ".replay";
    return battleLogPath + ".replay";
}
