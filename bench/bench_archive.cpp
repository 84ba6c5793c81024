// Reading archive entries at start-up: an archive packed with one salt (the
// packer's) derives its key once, one with a salt per entry (as libzip writes
// by default) once per entry. Run: build/bench/vm_bench --benchmark_filter=Archive
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileReader.h"
#include "tools/assetpack/Archive.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kKey = "qalvintesur";
constexpr int kEntries = 64;

std::string EntryName(int i) { return "ui/p" + std::to_string(i) + ".png"; }

// A temporary folder, removed at exit.
struct TempFolder {
    fs::path path;
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Two archives of kEntries small pictures each: Shared.dat from the packer,
// Own.dat with a salt per entry.
const fs::path& Fixture() {
    static const TempFolder dir{[] {
        fs::path d = fs::temp_directory_path() / ("vm_bench_archive_" + std::to_string(getpid()));
        fs::create_directories(d);
        const std::string picture(4096, '\x5A');
        std::vector<assetpack::ArchiveEntry> entries;
        int err = 0;
        zip_t* own = zip_open((d / "Own.dat").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (int i = 0; i < kEntries; ++i) {
            const fs::path file = d / ("p" + std::to_string(i));
            std::ofstream(file, std::ios::binary) << picture;
            entries.push_back({EntryName(i), file.string()});
            zip_int64_t idx = zip_file_add(own, EntryName(i).c_str(), zip_source_file(own, file.c_str(), 0, -1), 0);
            zip_file_set_encryption(own, static_cast<zip_uint64_t>(idx), ZIP_EM_AES_256, kKey);
        }
        zip_close(own);
        std::string error;
        assetpack::WriteArchive((d / "Shared.dat").string(), entries, kKey, &error);
        return d;
    }()};
    return dir.path;
}

void ReadAll(benchmark::State& state, const char* archive) {
    plat::ArchiveSettings s;
    s.key = kKey;
    s.searchDirs = {Fixture().string()};
    std::vector<unsigned char> out;
    for (auto _ : state) {
        plat::SetArchiveSettings(s);  // a fresh start: no archive open, no key kept
        for (int i = 0; i < kEntries; ++i) {
            if (!plat::ReadFileBytes(std::string(archive) + "/" + EntryName(i), &out)) state.SkipWithError("read failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_ArchiveStartSharedSalt(benchmark::State& state) { ReadAll(state, "Shared"); }
void BM_ArchiveStartSaltPerEntry(benchmark::State& state) { ReadAll(state, "Own"); }

}  // namespace

BENCHMARK(BM_ArchiveStartSharedSalt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveStartSaltPerEntry)->Unit(benchmark::kMillisecond);
