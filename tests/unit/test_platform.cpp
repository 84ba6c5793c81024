// The platform layer without a window: random numbers, the archive reader,
// TCP on the loopback, headless images and fonts, the software canvas, text
// input and the scan-code table.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tools/assetpack/Archive.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so the template is copied into a writable,
    // NUL-terminated buffer. If it fails, path_ stays empty, the destructor skips removal, and
    // every path built from it becomes relative to "/".
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "vm_platform_XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* made = mkdtemp(buf.data());
        path_ = made ? made : "";
    }
    // remove_all is given an error_code so a failed removal cannot throw out of a destructor.
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    // Joins with a plain "/", so dir / "shot/a.png" names a nested file that does not exist yet;
    // WriteFile creates its folders.
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

// Parent folders are made first so callers can name files in subfolders that do not exist yet. The
// binary stream writes embedded NULs and CR bytes unchanged.
void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Starts the library in one of its windowless modes for one test. Other
// suites may have left it started headless: that state comes back after.
class PlatformSession {
public:
    // End() is called even when nothing was started, so every session begins from a fresh Init.
    // restore_ remembers whether an earlier suite had the library running, for the destructor.
    explicit PlatformSession(bool canvas, int w = 64, int h = 48) {
        restore_ = plat::Started();
        plat::End();
        plat::InitOptions opt;
        opt.headless = !canvas;
        opt.softwareCanvas = canvas;
        opt.width = w;
        opt.height = h;
        ok_ = plat::Init(opt) == 0;
    }
    // Only a headless start with default options is restored; a session opened where nothing was
    // running leaves the library ended.
    ~PlatformSession() {
        plat::End();
        if (restore_) {
            plat::InitOptions opt;
            opt.headless = true;
            plat::Init(opt);
        }
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool restore_ = false;
};

}  // namespace

// ---------------------------------------------------------------- Random

TEST(PlatformRandom, MatchesTheStandardMersenneTwister) {
    // Seeding with 5489 must give exactly these first five draws, which pins the engine to the
    // standard 32-bit Mersenne Twister.
    plat::Random r(5489u);
    const std::uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (std::uint32_t want : first) EXPECT_EQ(r.Next(), want);
    plat::Random r2;  // default seed is 5489
    // 9999 draws are discarded here, so the Next() below is the 10000th from the default seed.
    for (int i = 1; i < 10000; ++i) r2.Next();
    EXPECT_EQ(r2.Next(), 4123659995u);  // the engine's well-known 10000th value
}

TEST(PlatformRandom, UniformIsPinnedInRangeAndDeterministic) {
    // Replays depend on these exact numbers on every build.
    plat::Random a(12345u);
    // Uniform(5) values include 4, so the argument here acts as an inclusive upper bound (0..n).
    // The same seed in b yields a second pinned sequence for Uniform(99).
    const int small[] = {0, 3, 3, 3, 0, 1, 4, 2, 3, 2};
    for (int want : small) EXPECT_EQ(a.Uniform(5), want);
    plat::Random b(12345u);
    const int hundred[] = {90, 81, 85, 53, 84, 37, 10, 58, 21, 50};
    for (int want : hundred) EXPECT_EQ(b.Uniform(99), want);

    plat::Random c(7u), d(7u);
    // Uniform(2) yields 0, 1 or 2, so 30000 draws should put about 10000 in each slot; c and d
    // share a seed and must agree on every draw.
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) {
        int v = c.Uniform(2);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 2);
        ASSERT_EQ(v, d.Uniform(2));
        ++counts[v];
    }
    // 600 is a band around the expected 10000 per slot; an engine that favours one slot by a few
    // percent fails it.
    for (int n : counts) EXPECT_NEAR(n, 10000, 600);
    // A zero or negative bound returns 0 instead of failing, as the next two checks require.
    EXPECT_EQ(c.Uniform(0), 0);
    EXPECT_EQ(c.Uniform(-4), 0);
    for (int i = 0; i < 1000; ++i) {
        double u = c.Unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    // The global generator is reseeded before each draw, so GetRand must repeat its first value
    // for the same seed.
    plat::SRand(99u);
    int g1 = plat::GetRand(1000);
    plat::SRand(99u);
    EXPECT_EQ(plat::GetRand(1000), g1);
}

// The shuffle generator: the same seed draws the same numbers, every outcome
// of 0..n comes up about equally often, and nearby seeds draw apart.
TEST(PlatformRandom, ShuffleGeneratorIsRepeatableAndEven) {
    // c differs from a by one in the seed so the test can tell whether nearby seeds draw apart.
    plat::ShuffleRandom a(12345), b(12345), c(12346);
    int counts[5] = {};
    int same = 0;
    for (int i = 0; i < 50000; ++i) {
        const int v = a.Uniform(4);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 4);
        ASSERT_EQ(v, b.Uniform(4));
        // With five outcomes, unrelated sequences agree about one time in five, about 10000 of
        // 50000; fewer than 11000 matches shows c is not tracking a.
        same += v == c.Uniform(4) ? 1 : 0;
        ++counts[v];
    }
    // 50000 draws over the five outcomes 0..4 give about 10000 each.
    for (int n : counts) EXPECT_NEAR(n, 10000, 600);
    EXPECT_LT(same, 11000);
    EXPECT_EQ(a.Uniform(0), 0);
}

// ---------------------------------------------------------------- Archives

namespace {

const char kKey[] = "qalvintesur";

// Writes an archive whose entries are AES-256 encrypted with key.
bool WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  const char* key) {
    int err = 0;
    // ZIP_TRUNCATE replaces any earlier archive at the path, so a test can rewrite an archive of
    // the same name.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    for (const auto& [name, data] : entries) {
        // The buffer source is given 0 for freeing, so it reads the caller's string directly. The
        // entries therefore have to outlive zip_close, which is where the data is actually read
        // and written.
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        zip_int64_t idx = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        // Each entry is marked for AES-256 with the same key. On any failure, zip_discard drops
        // the archive without writing it, and false is returned.
        if (idx < 0 || zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), ZIP_EM_AES_256, key) != 0) {
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

class PlatformArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // The explicit length keeps the embedded NUL and the bytes after it, which a plain literal
        // would cut off.
        picture_ = std::string("\x89PNG fake picture bytes\0with zero", 33);
        // CRLF endings and a final line with no terminator test how lines are split. The second
        // row holds non-ASCII bytes that must come back unchanged.
        csv_ = "id,name\r\n1,\x83\x82\x83\x76\x83\x56\x81\x5B\r\nlast";
        ASSERT_TRUE(WriteArchive(dir_ / "Book.dat", {{"ui/u00.png", picture_}, {"Note/a.csv", csv_}}, kKey));
        // With extension "dat", the archive Book.dat in the search folder serves paths that begin
        // with "Book/".
        Use({dir_.path()}, kKey);
    }
    void TearDown() override {
        // Archives and settings are reset after each test so a later test does not read keys or
        // folders left by this one.
        plat::CloseArchives();
        plat::SetArchiveSettings(plat::ArchiveSettings{});
    }
    void Use(const std::vector<std::string>& dirs, const std::string& key) {
        plat::ArchiveSettings s;
        s.extension = "dat";
        s.key = key;
        s.searchDirs = dirs;
        plat::SetArchiveSettings(s);
    }
    // "<missing>" stands for a failed read, so a failure and an empty entry give different
    // strings.
    static std::string Read(const std::string& path) {
        std::vector<unsigned char> out;
        if (!plat::ReadFileBytes(path, &out)) return "<missing>";
        return std::string(out.begin(), out.end());
    }

    TempDir dir_;
    std::string picture_, csv_;
};

}  // namespace

TEST_F(PlatformArchive, ReadsEncryptedEntriesAndLines) {
    EXPECT_EQ(Read("Book/ui/u00.png"), picture_);
    // Backslash separators reach the same entry as forward slashes.
    EXPECT_EQ(Read("Book\\ui\\u00.png"), picture_);
    EXPECT_TRUE(plat::FileExistsAnywhere("Book/Note/a.csv"));

    // An open handle is positive; the line loop below reads until gets returns -1.
    int h = plat::FileRead_open("Book/Note/a.csv");
    ASSERT_GT(h, 0);
    std::string line;
    std::vector<std::string> lines;
    while (plat::FileRead_gets(&line, h) != -1) lines.push_back(line);
    // CRLF is stripped from each line, and the last line is still returned without a terminator,
    // giving three lines.
    EXPECT_TRUE(plat::FileRead_eof(h));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "id,name");
    EXPECT_EQ(lines[1], "1,\x83\x82\x83\x76\x83\x56\x81\x5B");  // bytes kept as they are
    EXPECT_EQ(lines[2], "last");
    EXPECT_EQ(plat::FileRead_close(h), 0);
    // A handle is valid only once: a second close and a read after the close both return -1.
    EXPECT_EQ(plat::FileRead_close(h), -1);
    EXPECT_EQ(plat::FileRead_gets(&line, h), -1);
}

TEST_F(PlatformArchive, FailsCleanlyOnMissingWrongOrDamaged) {
    EXPECT_EQ(Read("Book/ui/none.png"), "<missing>");
    EXPECT_EQ(Read("Nothing/x.png"), "<missing>");
    // Opening a missing entry returns 0, the same value used for no handle.
    EXPECT_EQ(plat::FileRead_open("Book/ui/none.png"), 0);
    EXPECT_FALSE(plat::FileExistsAnywhere("Book/ui/none.png"));

    // Switching to a wrong key makes the entry unreadable instead of returning undecrypted bytes.
    Use({dir_.path()}, "wrongpassword");
    EXPECT_EQ(Read("Book/ui/u00.png"), "<missing>");

    // Garbage and a cut-off copy of a real archive.
    WriteFile(dir_ / "Junk.dat", std::string(4096, '\x5A'));
    std::ifstream in(dir_ / "Book.dat", std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy cut to half its size loses the archive's closing directory.
    WriteFile(dir_ / "Cut.dat", whole.substr(0, whole.size() / 2));
    std::string flipped = whole;
    // A single byte flipped at offset 60 changes only the encrypted data, so the read has to fail
    // on the data check, not on the structure.
    flipped[60] = static_cast<char>(flipped[60] ^ 0x55);  // inside the first entry's data
    WriteFile(dir_ / "Flip.dat", flipped);
    Use({dir_.path()}, kKey);
    EXPECT_EQ(Read("Junk/ui/u00.png"), "<missing>");
    EXPECT_EQ(Read("Cut/ui/u00.png"), "<missing>");
    EXPECT_EQ(Read("Flip/ui/u00.png"), "<missing>");
    // The three bad archives sit in the same folder, and none of them stops the good one from
    // reading.
    EXPECT_EQ(Read("Book/ui/u00.png"), picture_);  // the good archive still reads
}

TEST_F(PlatformArchive, PlainFilesAndEarlierFoldersWin) {
    // A plain file at the entry's path is checked before the archive.
    WriteFile(dir_ / "Book/ui/u00.png", "plain copy");
    // Closing the archives makes the next read look up the plain file afresh, not reuse an entry
    // that is already open.
    plat::CloseArchives();
    EXPECT_EQ(Read("Book/ui/u00.png"), "plain copy");
    // The lookup is per file: an entry with no plain copy is still read from the archive.
    EXPECT_EQ(Read("Book/Note/a.csv"), csv_);  // other entries still come from the archive

    TempDir first;
    ASSERT_TRUE(WriteArchive(first / "Book.dat", {{"ui/u00.png", "first folder"}}, kKey));
    // Search folders are tried in order, so the archive in first wins for ui/u00.png.
    Use({first.path(), dir_.path()}, kKey);
    EXPECT_EQ(Read("Book/ui/u00.png"), "first folder");
    EXPECT_EQ(Read("Book/Note/a.csv"), csv_);  // missing in the first folder: found in the second
}

// The packer gives every entry of an archive one salt: the reader derives the
// key once for the archive and decodes every entry (stored and deflated, sizes
// across the cipher's block and chunk edges) to the bytes libzip's own
// decryption gives and the packed files hold.
TEST_F(PlatformArchive, SharedSaltDerivesOnceAndDecodesLikeLibzip) {
    // The sizes are chosen to hit edges: 4+17 = 21 bytes crosses one 16-byte cipher block, one
    // entry is empty, and 16*1024+5 runs five bytes past a 16 KiB boundary.
    std::vector<std::pair<std::string, std::string>> files = {
        {"ui/u01.png", std::string("\x89PNG", 4) + std::string(17, '\x07')},
        {"Note/long.csv", std::string()},
        {"Note/empty.csv", ""},
        {"bgm/odd.ogg", std::string(16 * 1024 + 5, '\x33')},
    };
    // The long entry is built here from 9000 rows. i*7919 % 1000 varies the text, for example 919
    // for i=1 and 838 for i=2, so it compresses without being trivial.
    for (int i = 0; i < 9000; ++i) files[1].second += "row " + std::to_string(i * 7919 % 1000) + ",x\r\n";
    std::vector<assetpack::ArchiveEntry> entries;
    for (const auto& [name, data] : files) {
        // Each source file is named by the entry count so far (src_0, src_1, …), giving every
        // entry its own file.
        std::string file = dir_ / ("src_" + std::to_string(entries.size()));
        WriteFile(file, data);
        entries.push_back({name, file});
    }
    std::string error;
    ASSERT_EQ(assetpack::WriteArchive(dir_ / "Baggage.dat", entries, kKey, &error), 0) << error;

    // Key derivations are counted from here, so five reads of one archive must add exactly one
    // derivation.
    const int before = plat::ArchiveKeyDerivations();
    for (const auto& [name, data] : files) EXPECT_EQ(Read("Baggage/" + name), data) << name;
    EXPECT_EQ(Read("Baggage/ui/u01.png"), files[0].second);  // again, from the kept key
    EXPECT_EQ(plat::ArchiveKeyDerivations() - before, 1);

    int err = 0;
    zip_t* za = zip_open((dir_ / "Baggage.dat").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : files) {
        zip_file_t* zf = zip_fopen_encrypted(za, name.c_str(), 0, kKey);
        ASSERT_NE(zf, nullptr) << name;
        // The buffer is one byte larger than expected, so an over-long decode by libzip shows up
        // as a size mismatch instead of being cut off.
        std::string viaLibzip(data.size() + 1, '\0');
        zip_int64_t n = zip_fread(zf, viaLibzip.data(), viaLibzip.size());
        zip_fclose(zf);
        // A negative read count becomes an empty string, so the comparison fails plainly instead
        // of using a bad size.
        viaLibzip.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        EXPECT_EQ(viaLibzip, Read("Baggage/" + name)) << name;
    }
    // The archive was opened read-only, and zip_discard closes it without writing anything.
    zip_discard(za);

    // Packing the same files again gives the same archive.
    std::ifstream a(dir_ / "Baggage.dat", std::ios::binary);
    std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    // Packing again over the same file must give identical bytes, so nothing in the output may
    // vary between runs.
    ASSERT_EQ(assetpack::WriteArchive(dir_ / "Baggage.dat", entries, kKey, &error), 0) << error;
    std::ifstream b(dir_ / "Baggage.dat", std::ios::binary);
    EXPECT_EQ(first, std::string((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>()));
}

// ---------------------------------------------------------------- TCP

namespace {

// Polls until cond holds or about two seconds pass.
template <class Cond>
bool WaitFor(Cond cond) {
    // 2000 rounds of a poll and a 1 ms sleep last at least about two seconds. cond is checked once
    // more after the loop so a last-moment success still counts.
    for (int i = 0; i < 2000; ++i) {
        plat::PollNetWork();
        if (cond()) return true;
        plat::SleepMs(1);
    }
    return cond();
}

int ListenOnFreePort() {
    // The starting port is spread by process id so parallel runs seldom collide; for example, pid
    // 12345 starts at 32345, then 32352, 32359. It gives up with -1 at 65000.
    for (int port = 20000 + static_cast<int>(getpid() % 20000); port < 65000; port += 7) {
        if (plat::PreparationListenNetWork(port) == 0) return port;
    }
    return -1;
}

}  // namespace

TEST(PlatformNet, AcceptTransferAndLoss) {
    const int port = ListenOnFreePort();
    ASSERT_GT(port, 0);
    // The port is already listening, so a second listen on it must fail.
    EXPECT_EQ(plat::PreparationListenNetWork(port), -1);  // one listening port at a time

    plat::IPv4 ip{};
    ASSERT_EQ(plat::ParseIPv4("127.0.0.1", &ip), 0);
    EXPECT_EQ(plat::ParseIPv4("not an address at all.invalid", &ip), -1);
    ASSERT_EQ(plat::ParseIPv4("127.0.0.1", &ip), 0);
    const int client = plat::ConnectNetWork(ip, port, 2000);
    ASSERT_GT(client, 0);

    int server = -1;
    // server is assigned inside the condition, so after the wait it holds the accepted handle.
    ASSERT_TRUE(WaitFor([&] { return (server = plat::GetNewAcceptNetWork()) > 0; }));
    EXPECT_EQ(plat::GetNewAcceptNetWork(), -1);  // reported once
    plat::IPv4 peer{};
    ASSERT_EQ(plat::GetNetWorkIP(server, &peer), 0);
    EXPECT_EQ(peer.d[0], 127);
    EXPECT_EQ(peer.d[3], 1);

    // A small message, then 1 MB that cannot fit the kernel buffers at once.
    std::vector<unsigned char> big(1 << 20);
    // The pattern changes every 251 bytes, so shifted or repeated blocks do not compare equal. For
    // example, i=300 gives 2100+1 = 2101, and 2101 & 255 = 53.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>((i * 7 + i / 251) & 255);
    ASSERT_EQ(plat::NetWorkSend(client, "hello", 5), 0);
    ASSERT_EQ(plat::NetWorkSend(client, big.data(), static_cast<int>(big.size())), 0);
    const int total = 5 + static_cast<int>(big.size());
    // The wait is for the full 5 + 1048576 = 1048581 bytes, so every receive below works on data
    // that is already buffered.
    ASSERT_TRUE(WaitFor([&] { return plat::GetNetWorkDataLength(server) == total; }));

    char head[5];
    // A peek leaves the bytes in place, which is why the Recv that follows reads the same "hello".
    ASSERT_EQ(plat::NetWorkRecvToPeek(server, head, 5), 0);
    EXPECT_EQ(std::string(head, 5), "hello");
    ASSERT_EQ(plat::NetWorkRecv(server, head, 5), 0);
    EXPECT_EQ(std::string(head, 5), "hello");
    std::vector<unsigned char> got(big.size());
    // Asking for one byte more than is buffered fails without consuming anything, as the
    // exact-size read that follows shows.
    EXPECT_EQ(plat::NetWorkRecv(server, got.data(), static_cast<int>(got.size()) + 1), -1);  // not that many
    ASSERT_EQ(plat::NetWorkRecv(server, got.data(), static_cast<int>(got.size())), 0);
    EXPECT_TRUE(got == big);
    EXPECT_EQ(plat::GetNetWorkDataLength(server), 0);

    // The other way.
    ASSERT_EQ(plat::NetWorkSend(server, "ok", 2), 0);
    ASSERT_TRUE(WaitFor([&] { return plat::GetNetWorkDataLength(client) == 2; }));

    // The client goes: the server side reports the loss once.
    EXPECT_EQ(plat::CloseNetWork(client), 0);
    // A closed handle reports -1, not an empty length.
    EXPECT_EQ(plat::GetNetWorkDataLength(client), -1);
    int lost = -1;
    ASSERT_TRUE(WaitFor([&] { return (lost = plat::GetLostNetWork()) > 0; }));
    EXPECT_EQ(lost, server);
    EXPECT_EQ(plat::GetLostNetWork(), -1);
    // A lost connection refuses sends, but its handle still has to be closed once (0), and a
    // second close gives -1.
    EXPECT_EQ(plat::NetWorkSend(server, "x", 1), -1);
    EXPECT_EQ(plat::CloseNetWork(server), 0);
    EXPECT_EQ(plat::CloseNetWork(server), -1);

    EXPECT_EQ(plat::StopListenNetWork(), 0);
    EXPECT_EQ(plat::ConnectNetWork(ip, port, 500), -1);  // nobody listens any more
    // A handle number that was never issued is refused.
    EXPECT_EQ(plat::NetWorkSend(12345678, "x", 1), -1);
}

// ---------------------------------------------------------------- Images

TEST(PlatformCanvas, DrawsBlendsClipsAndReadsBack) {
    PlatformSession session(true);
    ASSERT_TRUE(session.ok());
    // The last argument asks for an alpha channel, which is why a cleared pixel reads back fully
    // transparent.
    const int screen = plat::MakeScreen(32, 32, true);
    ASSERT_GT(screen, 0);
    ASSERT_EQ(plat::SetDrawScreen(screen), 0);
    plat::ClearDrawScreen();
    int alpha = -1;
    EXPECT_EQ(plat::GetPixelAlpha(5, 5, &alpha), 0u);
    EXPECT_EQ(alpha, 0);  // an off-screen with alpha clears to transparent

    plat::DrawBox(0, 0, 32, 32, plat::GetColor(255, 0, 0), true);
    EXPECT_EQ(plat::GetPixel(10, 10), plat::GetColor(255, 0, 0));

    // Alpha blending at half opacity, additive, tint.
    plat::SetDrawBlendMode(plat::kBlendAlpha, 128);
    plat::DrawBox(0, 0, 8, 8, plat::GetColor(0, 0, 255), true);
    plat::SetDrawBlendMode(plat::kBlendAdd, 255);
    plat::DrawBox(8, 0, 16, 8, plat::GetColor(0, 255, 0), true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    plat::SetDrawBright(255, 0, 0);
    plat::DrawBox(16, 0, 24, 8, plat::GetColor(200, 200, 200), true);
    plat::SetDrawBright(255, 255, 255);
    const plat::Color half = plat::GetPixel(2, 2);
    // At alpha 128, red keeps about 255*127/255 = 127 and blue gets 255*128/255 = 128, each with a
    // tolerance of two.
    EXPECT_NEAR(static_cast<int>(half >> 16), 127, 2);
    EXPECT_NEAR(static_cast<int>(half & 255), 128, 2);
    // Additive green on red saturates to yellow, and the brightness of (255,0,0) keeps only the
    // red 200 of the grey box.
    EXPECT_EQ(plat::GetPixel(10, 2), plat::GetColor(255, 255, 0));
    EXPECT_EQ(plat::GetPixel(18, 2), plat::GetColor(200, 0, 0));

    // Clipping: only the area inside is painted.
    plat::SetDrawArea(0, 16, 16, 32);
    plat::DrawBox(0, 0, 32, 32, plat::GetColor(0, 0, 0), true);
    plat::ResetDrawArea();
    EXPECT_EQ(plat::GetPixel(4, 20), 0u);
    EXPECT_EQ(plat::GetPixel(20, 20), plat::GetColor(255, 0, 0));

    // An image: left half white, right half transparent; drawn mirrored and scaled.
    const int sprite = plat::MakeScreen(4, 2, true);
    ASSERT_EQ(plat::SetDrawScreen(sprite), 0);
    plat::ClearDrawScreen();
    plat::DrawBox(0, 0, 2, 2, plat::GetColor(255, 255, 255), true);
    ASSERT_EQ(plat::SetDrawScreen(screen), 0);
    plat::DrawBox(0, 24, 32, 32, plat::GetColor(0, 0, 255), true);
    plat::DrawRotaGraph(8, 28, 2.0, 0.0, sprite, true, false);  // covers x 4..11, y 26..29
    plat::DrawRotaGraph(24, 28, 2.0, 0.0, sprite, true, true);  // mirrored: covers x 20..27
    EXPECT_EQ(plat::GetPixel(5, 27), plat::GetColor(255, 255, 255));
    EXPECT_EQ(plat::GetPixel(10, 27), plat::GetColor(0, 0, 255));  // transparent half
    EXPECT_EQ(plat::GetPixel(21, 27), plat::GetColor(0, 0, 255));
    EXPECT_EQ(plat::GetPixel(26, 27), plat::GetColor(255, 255, 255));
    // Without transparency, the sprite's cleared right half lands as black at x 30..31.
    plat::DrawGraph(28, 24, sprite, false);  // opaque: the transparent half paints black
    EXPECT_EQ(plat::GetPixel(31, 24), 0u);

    // Free quadrilateral and a plain coloured triangle pair.
    plat::DrawModiGraph(0, 16, 8, 16, 8, 20, 0, 20, sprite, true);
    EXPECT_EQ(plat::GetPixel(1, 17), plat::GetColor(255, 255, 255));
    // Six vertices form two triangles covering the square from 16 to 24, coloured so that (20,20)
    // reads pure green.
    std::vector<plat::Vertex> quad = {
        {16, 16, 0, 0, 0, 255, 0, 255}, {24, 16, 0, 0, 0, 255, 0, 255}, {24, 24, 0, 0, 0, 255, 0, 255},
        {16, 16, 0, 0, 0, 255, 0, 255}, {24, 24, 0, 0, 0, 255, 0, 255}, {16, 24, 0, 0, 0, 255, 0, 255},
    };
    EXPECT_EQ(plat::DrawPolygon(quad, 0, true), 0);
    EXPECT_EQ(plat::GetPixel(20, 20), plat::GetColor(0, 255, 0));
    EXPECT_EQ(plat::DrawPolygon({quad[0]}, 0, true), -1);  // not whole triangles
    EXPECT_EQ(plat::DrawGraph(0, 0, 0, true), -1);          // no image

    // Save, load back, compare.
    TempDir dir;
    const std::string png = dir / "shot/ScreenShot000.png";
    // The save creates the missing shot folder, since only the temporary folder exists at this
    // point.
    ASSERT_EQ(plat::SaveDrawScreenToPNG(0, 0, 32, 32, png), 0);
    ASSERT_EQ(plat::SaveDrawScreenToJPEG(0, 0, 32, 32, dir / "shot/a.jpg", 80, true), 0);
    const int loaded = plat::LoadGraph(png);
    ASSERT_GT(loaded, 0);
    int w = 0, h = 0;
    ASSERT_EQ(plat::GetGraphSize(loaded, &w, &h), 0);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    // The copy has no alpha channel, so drawing the loaded PNG onto it gives plain colours to
    // compare with screen.
    const int copy = plat::MakeScreen(32, 32, false);
    ASSERT_EQ(plat::SetDrawScreen(copy), 0);
    plat::DrawGraph(0, 0, loaded, true);
    // Every third pixel on both axes (0, 3, …, 30) is checked, giving 121 samples. The draw screen
    // is switched for each read because GetPixel reads the current screen.
    for (int y = 0; y < 32; y += 3) {
        for (int x = 0; x < 32; x += 3) {
            plat::SetDrawScreen(copy);
            plat::Color c = plat::GetPixel(x, y);
            plat::SetDrawScreen(screen);
            ASSERT_EQ(c, plat::GetPixel(x, y)) << x << "," << y;
        }
    }
    // Deleting one image lowers the count by exactly one, and deleting it again is refused.
    const int before = plat::GraphCount();
    EXPECT_EQ(plat::DeleteGraph(copy), 0);
    EXPECT_EQ(plat::GraphCount(), before - 1);
    EXPECT_EQ(plat::DeleteGraph(copy), -1);
}

TEST(PlatformHeadless, KnowsImageSizesWithoutDrawing) {
    TempDir dir;
    {
        // The images are written in a canvas session inside this block, which ends that session
        // before the headless one starts.
        PlatformSession canvas(true);
        ASSERT_TRUE(canvas.ok());
        const int s = plat::MakeScreen(37, 23, false);
        plat::SetDrawScreen(s);
        ASSERT_EQ(plat::SaveDrawScreenToPNG(0, 0, 37, 23, dir / "a.png"), 0);
        ASSERT_EQ(plat::SaveDrawScreenToJPEG(0, 0, 30, 20, dir / "b.jpg", 90, false), 0);
    }
    // The file opens with a valid PNG signature followed by junk, so the loader has to fail past
    // the signature check.
    WriteFile(dir / "bad.png", "\x89PNG\r\n\x1a\nthis is not really a picture");
    PlatformSession session(false);
    ASSERT_TRUE(session.ok());
    EXPECT_TRUE(plat::Headless());
    struct Case {
        std::string file;
        int w, h;
    } cases[] = {{dir / "a.png", 37, 23}, {dir / "b.jpg", 30, 20}};
    for (const Case& c : cases) {
        const int g = plat::LoadGraph(c.file);
        ASSERT_GT(g, 0) << c.file;
        int w = 0, h = 0;
        ASSERT_EQ(plat::GetGraphSize(g, &w, &h), 0);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // In headless mode, drawing a loaded image succeeds without producing any pixels.
        EXPECT_EQ(plat::DrawRotaGraph(10, 10, 1.5, 0.3, g, true), 0);
    }
    EXPECT_EQ(plat::LoadGraph(dir / "bad.png"), 0);
    EXPECT_EQ(plat::LoadGraph(dir / "missing.png"), 0);

    int pieces[6];
    // 6 pieces in 3 columns and 2 rows of 12x11 need 36x22 pixels, which fits the 37x23 image.
    EXPECT_EQ(plat::LoadDivGraph(dir / "a.png", 6, 3, 2, 12, 11, pieces), 0);
    int w = 0, h = 0;
    plat::GetGraphSize(pieces[5], &w, &h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(plat::LoadDivGraph(dir / "a.png", 6, 3, 2, 13, 11, pieces), -1);  // 39 > 37 wide
    // A failed split leaves the output handles at 0, so callers cannot use half-made pieces.
    EXPECT_EQ(pieces[0], 0);

    const int screen = plat::MakeScreen(1024, 600);
    ASSERT_GT(screen, 0);
    plat::GetGraphSize(screen, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(plat::SetDrawScreen(screen), 0);
    EXPECT_EQ(plat::ClearDrawScreen(), 0);
    EXPECT_EQ(plat::DrawBox(0, 0, 10, 10, 0xFFFFFF, true), 0);
    // Drawing succeeds in headless mode, but reading a pixel back gives 0.
    EXPECT_EQ(plat::GetPixel(1, 1), 0u);
    // A screenshot still writes a picture of the right size.
    ASSERT_EQ(plat::SaveDrawScreenToPNG(0, 0, 1024, 600, dir / "shot.png"), 0);
    const int shot = plat::LoadGraph(dir / "shot.png");
    plat::GetGraphSize(shot, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 600);
    // With no window there are no messages to stop the loop, so ProcessMessage reports true.
    EXPECT_TRUE(plat::ProcessMessage());
}

// ---------------------------------------------------------------- Fonts

namespace {
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

TEST(PlatformFont, RegistersMeasuresAndCachesText) {
    // The test needs a system font file and is skipped where it is absent.
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << "no DejaVu font on this machine";
    // Once registered under an alias, the file answers to both its own family name and the alias.
    ASSERT_EQ(plat::AddFontFile(kDejaVu, "TestAlias"), 0);
    EXPECT_TRUE(plat::FontFamilyKnown("DejaVu Sans"));
    EXPECT_TRUE(plat::FontFamilyKnown("TestAlias"));
    EXPECT_EQ(plat::AddFontFile("/nonexistent/font.ttf"), -1);
    {
        PlatformSession headless(false);
        ASSERT_TRUE(headless.ok());
        // The handle carries an edge of 2, which GetFontEdgeSize has to report back.
        const int f = plat::CreateFontHandle("DejaVu Sans", 20, 3, plat::kFontAntialiasEdge, 2);
        ASSERT_GT(f, 0);
        EXPECT_NEAR(plat::GetFontLineHeight(f), 20, 2);
        EXPECT_EQ(plat::GetFontEdgeSize(f), 2);
        const int w1 = plat::GetDrawStringWidth("Vellmora", f);
        EXPECT_GT(w1, 40);
        EXPECT_GT(plat::GetDrawStringWidth("Vellmora PC", f), w1);
        // For text with a newline, the width is that of the widest line, here the same as the
        // single word.
        EXPECT_EQ(plat::GetDrawStringWidth("ab\nVellmora", f), w1);  // the widest line
        // An unknown family still yields a usable handle instead of failing.
        EXPECT_GT(plat::CreateFontHandle("No Such Family", 12, 0), 0);  // falls back
        EXPECT_EQ(plat::DrawString(0, 0, "nothing to see", 0xFFFFFF, f), 0);
    }
    PlatformSession canvas(true, 128, 32);
    ASSERT_TRUE(canvas.ok());
    const int f = plat::CreateFontHandle("TestAlias", 24, 6, plat::kFontAntialias);
    ASSERT_GT(f, 0);
    plat::ClearDrawScreen();
    // The cache size is taken before drawing, so three draws of the same string must add exactly
    // one cached rendering.
    const int cached = plat::TextCacheSize();
    for (int frame = 0; frame < 3; ++frame) plat::DrawString(2, 2, "HH", plat::GetColor(255, 255, 255), f);
    EXPECT_EQ(plat::TextCacheSize(), cached + 1);  // rendered once, drawn three times
    int lit = 0;
    // Counting non-black pixels in the 40x30 corner shows the glyphs actually reached the canvas.
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 30; ++y) lit += plat::GetPixel(x, y) != 0;
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(plat::DeleteFontHandle(f), 0);
    // A deleted font handle is refused on its next use.
    EXPECT_EQ(plat::DrawString(0, 0, "x", 0xFFFFFF, f), -1);
}

// ---------------------------------------------------------------- Text input

TEST(PlatformTextInput, LimitsFiltersAndFinishes) {
    PlatformSession session(false);
    ASSERT_TRUE(session.ok());
    struct Case {
        int maxBytes;
        bool singleByte, digits;
        std::string typed, want;
    } cases[] = {
        {6, false, false, "abc\xE3\x81\x82\xE3\x81\x84", "abc\xE3\x81\x82"},  // あ fits, い would pass 6 bytes
        {6, true, false, "a\xE3\x81\x82" "b", "ab"},                          // double-byte refused
        {6, false, true, "1a2-3", "123"},
        {4, false, false, "ab\bcde", "acde"},                                  // backspace
    };
    for (const Case& c : cases) {
        // The second argument turns on cancelling with Escape, which the later checks rely on. The
        // third and fourth restrict input to single-byte characters and to digits.
        const int h = plat::MakeKeyInput(c.maxBytes, true, c.singleByte, c.digits);
        ASSERT_GT(h, 0);
        ASSERT_EQ(plat::SetActiveKeyInput(h), 0);
        plat::InjectTextInput(c.typed);
        // In the first case, "abc" plus one 3-byte character makes 6 bytes, and the next character
        // would bring it to 9, so it is dropped. In the last case, the backspace removes "b",
        // leaving "acde" at 4 bytes.
        EXPECT_EQ(plat::GetKeyInputString(h), c.want) << c.typed;
        // 0 means the input is still open; none of the cases typed Enter or Escape.
        EXPECT_EQ(plat::CheckKeyInput(h), 0);
        plat::DeleteKeyInput(h);
    }
    const int h = plat::MakeKeyInput(16, false, false, false);
    plat::SetActiveKeyInput(h);
    plat::InjectTextInput("name\x1b");
    EXPECT_EQ(plat::CheckKeyInput(h), 0);  // Escape does nothing without cancelValid
    // A newline finishes the input, which reports 1, and text typed after it is not added.
    plat::InjectTextInput("\nignored");
    EXPECT_EQ(plat::CheckKeyInput(h), 1);
    EXPECT_EQ(plat::GetKeyInputString(h), "name");
    EXPECT_EQ(plat::DrawKeyInputString(0, 0, h), 0);
    const int c = plat::MakeKeyInput(16, true, false, false);
    plat::SetActiveKeyInput(c);
    plat::InjectTextInput("x\x1b");
    // With cancel enabled, Escape ends the input with 2; an unknown handle gives -1.
    EXPECT_EQ(plat::CheckKeyInput(c), 2);
    EXPECT_EQ(plat::CheckKeyInput(9999), -1);
}

// ---------------------------------------------------------------- Input, system, sound

TEST(PlatformInput, TranslatesScanCodesAndInjects) {
    struct Pair {
        int usb, dik;
    } table[] = {
        {4, plat::key::A},         {29, plat::key::Z},      {30, plat::key::D1},      {39, plat::key::D0},
        {40, plat::key::Return},   {41, plat::key::Escape}, {42, plat::key::Back},    {44, plat::key::Space},
        {58, plat::key::F1},       {69, plat::key::F12},    {70, plat::key::SysRq},   {71, plat::key::Scroll},
        {72, plat::key::Pause},    {74, plat::key::Home},   {75, plat::key::PgUp},    {78, plat::key::PgDn},
        {82, plat::key::Up},       {88, plat::key::NumpadEnter}, {98, plat::key::Numpad0},
        {224, plat::key::LControl}, {226, plat::key::LAlt}, {228, plat::key::RControl}, {0, 0}, {999, 0},
    };
    // USB keyboard usage codes map to the library's key codes, and codes outside the table, such
    // as 0 and 999, map to 0.
    for (const Pair& p : table) EXPECT_EQ(plat::TranslateScanCode(p.usb), p.dik) << p.usb;

    PlatformSession session(false);
    ASSERT_TRUE(session.ok());
    std::uint8_t keys[256];
    // Injected presses set the key table directly, so GetHitKeyStateAll shows them with no window.
    plat::InjectKey(plat::key::Z, true);
    plat::GetHitKeyStateAll(keys);
    EXPECT_EQ(keys[plat::key::Z], 1);
    EXPECT_EQ(keys[plat::key::X], 0);
    plat::InjectKey(plat::key::Z, false);
    plat::GetHitKeyStateAll(keys);
    EXPECT_EQ(keys[plat::key::Z], 0);
    plat::InjectMouse(100, 200, plat::kMouseLeft);
    int x = 0, y = 0;
    plat::GetMousePoint(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(plat::GetMouseInput(), plat::kMouseLeft);
    plat::InjectMouseWheel(-240);
    // Taking the wheel rotation clears it, so a second take returns 0.
    EXPECT_EQ(plat::TakeMouseWheelRotation(), -240);
    EXPECT_EQ(plat::TakeMouseWheelRotation(), 0);
    // A headless session has no pads, so the pad state is 0.
    EXPECT_EQ(plat::GetJoypadInputState(), 0);
}

namespace {
std::string g_boxSeen;
// The hook records what the box would show and answers true, which turns YesNoBox into a yes; the
// third argument is ignored.
bool RecordBox(const std::string& title, const std::string& text, int) {
    g_boxSeen = title + "|" + text;
    return true;
}
}  // namespace

TEST(PlatformSystem, ClipboardBoxesAndSilentSounds) {
    PlatformSession session(false);
    ASSERT_TRUE(session.ok());
    ASSERT_EQ(plat::SetClipboardText("192.168.0.3:12900"), 0);
    EXPECT_EQ(plat::GetClipboardText(), "192.168.0.3:12900");
    // Without a hook, a headless question box answers no.
    EXPECT_FALSE(plat::YesNoBox("t", "headless answers no"));
    plat::SetMessageBoxHook(&RecordBox);
    EXPECT_EQ(plat::MessageBox("ERROR", "text", plat::kIconWarning), 0);
    EXPECT_EQ(g_boxSeen, "ERROR|text");
    EXPECT_TRUE(plat::YesNoBox("q", "a"));
    plat::SetMessageBoxHook(nullptr);

    // A tiny 22050 Hz WAV: loads, "plays", never sounds.
    TempDir dir;
    std::string wav = "RIFF";
    // Appends the low n bytes of v in little-endian order, as WAV header fields require.
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) wav += static_cast<char>((v >> (8 * i)) & 255);
    };
    // The RIFF size is 36 bytes of header after this field plus the 200 data bytes, giving 236.
    le(36 + 200, 4);
    wav += "WAVEfmt ";
    // The fields are fmt size 16, PCM format 1, one channel, 22050 Hz, a byte rate of 44100 (22050
    // × 2 bytes), block align 2, and 16 bits per sample.
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(22050, 4);
    le(44100, 4);
    le(2, 2);
    le(16, 2);
    wav += "data";
    // The data chunk holds 200 zero bytes, which is 100 silent 16-bit samples.
    le(200, 4);
    wav += std::string(200, '\0');
    WriteFile(dir / "beep.wav", wav);
    const int s = plat::LoadSound(dir / "beep.wav");
    ASSERT_GT(s, 0);
    EXPECT_EQ(plat::GetSoundSampleRate(s), 22050);
    EXPECT_EQ(plat::SetLoopPosSamples(s, 10), 0);
    EXPECT_EQ(plat::PlaySound(s, plat::kPlayLoop), 0);
    // Playing succeeds in headless mode, but nothing is ever reported as playing.
    EXPECT_FALSE(plat::CheckSoundPlaying(s));
    EXPECT_EQ(plat::SetSoundVolume(s, 128), 0);
    EXPECT_EQ(plat::DeleteSound(s), 0);
    // A deleted sound handle is refused, and a missing file loads as 0.
    EXPECT_EQ(plat::PlaySound(s, plat::kPlayBack), -1);
    EXPECT_EQ(plat::LoadSound(dir / "none.wav"), 0);
}

TEST(PlatformClock, CountsAndSleeps) {
    const int t0 = plat::GetNowCount();
    const long long m0 = plat::GetNowMicro();
    plat::SleepMs(20);
    // One millisecond of slack allows for the ms counter rounding across the 20 ms sleep.
    EXPECT_GE(plat::GetNowCount() - t0, 19);
    EXPECT_GE(plat::GetNowMicro() - m0, 19000);
    // Only the shape of the date is checked, such as a month within 1..12, not a particular time.
    plat::DateData d{};
    ASSERT_EQ(plat::GetDateTime(&d), 0);
    EXPECT_GE(d.Year, 2024);
    EXPECT_GE(d.Mon, 1);
    EXPECT_LE(d.Mon, 12);
}
