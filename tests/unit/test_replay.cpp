// Replay files: what is written reads back the same, and a damaged file is
// refused with a message that names it, whatever is wrong with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "record/Replay.h"

namespace {

// Each test file lives under the system temp directory with a shared prefix, so fixed names are
// reused across runs.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("vm_replay_test_") + name)).string();
}

// The istreambuf_iterator pair reads every byte, with no newline translation.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Truncation ensures a shorter damaged copy leaves no tail from an earlier, longer file.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

GameReplay Sample() {
    GameReplay r;
    r.Start.Kind = 24;
    r.Start.Text[0] = 3;
    r.Start.Text[36] = 9;
    // The second field and the third field are what read back as Cpu and UserId.
    r.Seats = {{1, 0, 77, "アリス"}, {2, 1, 0, "CPU02"}};
    EvPack buy;
    buy.Kind = 27;
    buy.Sender = 1;
    buy.Value[0] = 1;
    buy.Value[1] = 8;
    buy.Value[2] = 3;
    buy.Value[3] = -1;
    EvPack far;
    far.Kind = 74;
    far.Sender = -1;
    // Written as −2147483647 − 1 because 2147483648 does not fit in an int, so the literal minimum
    // would not be an int.
    far.Value[31] = -2147483647 - 1;
    std::snprintf(far.Text, sizeof far.Text, "%s", "notice");
    // A value-initialised record is placed last; its encoding is the four zero bytes that the kind
    // test below rewrites.
    r.Records = {buy, far, EvPack{}};
    return r;
}

}  // namespace

TEST(Replay, WhatIsWrittenReadsBackTheSame) {
    const std::string path = TempPath("roundtrip.replay");
    const GameReplay in = Sample();
    std::string error;
    ASSERT_EQ(WriteReplayFile(in, path, &error), 0) << error;
    GameReplay out;
    ASSERT_EQ(ReadReplayFile(path, &out, &error), 0) << error;
    EXPECT_EQ(std::memcmp(out.Start.Text, in.Start.Text, sizeof in.Start.Text), 0);
    ASSERT_EQ(out.Seats.size(), 2u);
    EXPECT_EQ(out.Seats[0].Name, "アリス");
    EXPECT_EQ(out.Seats[0].UserId, 77);
    EXPECT_EQ(out.Seats[1].Cpu, 1);
    ASSERT_EQ(out.Records.size(), in.Records.size());
    for (std::size_t i = 0; i < in.Records.size(); ++i) {
        EXPECT_EQ(out.Records[i].Kind, in.Records[i].Kind) << i;
        EXPECT_EQ(out.Records[i].Sender, in.Records[i].Sender) << i;
        EXPECT_EQ(std::memcmp(out.Records[i].Text, in.Records[i].Text, sizeof in.Records[i].Text), 0) << i;
        EXPECT_EQ(std::memcmp(out.Records[i].Value, in.Records[i].Value, sizeof in.Records[i].Value), 0) << i;
    }
    // Compact: a game's few hundred records take kilobytes, not a record's 268 bytes each.
    EXPECT_LT(ReadAll(path).size(), in.Records.size() * sizeof(EvPack));
    // Only the .txt extension is swapped for .replay; the folder and the name stay.
    EXPECT_EQ(ReplayPathFor("Log/BattleLog_20261213_01.txt"), "Log/BattleLog_20261213_01.replay");
    std::filesystem::remove(path);
}

TEST(Replay, DamagedFilesAreRefusedWithTheirName) {
    const std::string good = TempPath("good.replay");
    std::string error;
    ASSERT_EQ(WriteReplayFile(Sample(), good, &error), 0);
    const std::string bytes = ReadAll(good);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string badSeats = bytes;
    // The seat count follows the magic, the version and the start record.
    const std::size_t seatAt = bytes.find(std::string("\x02\x00\x00\x00", 4), 8);
    ASSERT_NE(seatAt, std::string::npos);
    badSeats[seatAt] = 7;
    std::string badKind = bytes;
    // The last record (four zero bytes) gets the kind 1024.
    badKind[badKind.size() - 4] = static_cast<char>(0x80);
    badKind[badKind.size() - 3] = static_cast<char>(0x10);
    // A record count far beyond what the bytes can hold (but under the
    // limit): refused before anything is made for it.
    std::string badCount = bytes;
    // Sample holds three records, so the count is searched for after the seat count.
    const std::size_t countAt = bytes.find(std::string("\x03\x00\x00\x00", 4), seatAt + 4);
    ASSERT_NE(countAt, std::string::npos);
    badCount.replace(countAt, 4, std::string("\x40\x42\x0f\x00", 4));
    const Case cases[] = {
        {"a record count beyond the bytes", badCount},
        {"empty", ""},
        {"not a replay", "PK\x03\x04 and more bytes than a header"},
        {"another version", bytes.substr(0, 4) + std::string("\x09\x00\x00\x00", 4) + bytes.substr(8)},
        {"cut in the middle", bytes.substr(0, bytes.size() / 2)},
        {"cut before the last byte", bytes.substr(0, bytes.size() - 1)},
        {"bytes after the end", bytes + "x"},
        {"seven seats", badSeats},
        {"a record of no kind", badKind},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("bad.replay");
        WriteAll(path, c.bytes);
        GameReplay out;
        error.clear();
        // Each case must fail, and its message must contain the file path.
        EXPECT_EQ(ReadReplayFile(path, &out, &error), -1) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
        std::filesystem::remove(path);
    }
    GameReplay out;
    // A missing file is refused as well; only its return value is checked.
    EXPECT_EQ(ReadReplayFile(TempPath("missing.replay"), &out, &error), -1);
    std::filesystem::remove(good);
}
