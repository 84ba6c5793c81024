// vm_assetpack: converts the data files to the game's CP932 text and packs the
// loose asset tree into one key-protected archive per top folder ("Book.dat"
// holds "Book/...", entries named relative to the folder). An archive whose
// files are unchanged since it was written is kept.
//
//   vm_assetpack --key KEY --tree build/assets --data data --out build [--force]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetpack/Archive.h"
#include "tools/assetpack/DataFiles.h"

namespace fs = std::filesystem;
using namespace assetpack;

namespace {

// The top folders under the tree, each packed in this order into '<out>/<name>.dat'.
const char* const kArchives[] = {"Book", "Baggage", "Zozerero", "JukeBox"};

// A missing or unreadable file reads as an empty string, which never equals a listing, since every
// listing starts with a key-length line.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file whose bytes already match is left untouched, so its modification time and the archive
// listing stay the same. The size check avoids reading files that cannot match.
int WriteIfChanged(const std::string& path, const std::string& content) {
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) == content.size() && ReadWhole(path) == content) return 0;
    // Errors creating folders are ignored here; the open below then fails and the function returns
    // -1.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    return out ? 0 : -1;
}

// Converts every data file into the tree and removes converted files whose
// source is gone. Returns the number of failures.
int ConvertData(const std::string& dataDir, const std::string& tree) {
    int failures = 0;
    std::vector<std::string> skipped;
    std::vector<DataFile> files = ListDataFiles(dataDir, &skipped);
    for (const std::string& s : skipped)
        std::fprintf(stderr, "vm_assetpack: warning: data/%s has no place in the archives (not packed)\n", s.c_str());
    // Holds every destination written or already current, so the sweep below keeps them.
    std::set<std::string> produced;
    for (const DataFile& f : files) {
        std::ifstream in(dataDir + "/" + f.source, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vm_assetpack: cannot read data/%s\n", f.source.c_str());
            ++failures;
            continue;
        }
        std::ostringstream s;
        s << in.rdbuf();
        int lost = 0;
        const std::string converted = ConvertText(s.str(), &lost);
        if (lost > 0)
            std::fprintf(stderr, "vm_assetpack: warning: data/%s: %d characters have no Shift-JIS form (written as '?')\n",
                         f.source.c_str(), lost);
        // A destination that failed to write is left out of produced, so any older copy at that
        // path is removed by the sweep.
        if (WriteIfChanged(tree + "/" + f.dest, converted) != 0) {
            std::fprintf(stderr, "vm_assetpack: cannot write %s/%s\n", tree.c_str(), f.dest.c_str());
            ++failures;
            continue;
        }
        produced.insert(f.dest);
    }
    // Looks only at the direct contents of each destination folder. It removes .csv and .ini files
    // that no current source produced, and leaves other files and subfolders alone.
    for (const std::string& folder : DataDestinationFolders()) {
        std::error_code ec;
        const fs::path dir = fs::path(tree) / folder;
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".csv" && ext != ".ini")) continue;
            const std::string rel = folder + "/" + e.path().filename().string();
            if (!produced.count(rel)) fs::remove(e.path(), ec);
        }
    }
    // The count includes files that failed to read or write.
    std::printf("vm_assetpack: %zu data files converted\n", files.size());
    return failures;
}

// Names are relative to the top folder with forward slashes, so 'tree/Book/ui/a.png' becomes
// 'ui/a.png'. Files and folders whose names start with '.' are left out, and a hidden folder's
// contents are never visited.
std::vector<ArchiveEntry> CollectEntries(const fs::path& top) {
    std::vector<ArchiveEntry> out;
    std::error_code ec;
    if (!fs::is_directory(top, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(top, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        out.push_back({fs::relative(it->path(), top).generic_string(), it->path().string()});
    }
    // Sorted by name so the entry order in both the archive and the listing does not depend on
    // directory iteration order.
    std::sort(out.begin(), out.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    return out;
}

// A fingerprint of the entries: names, sizes and modification times.
std::string Listing(const std::vector<ArchiveEntry>& entries, const std::string& key) {
    std::ostringstream s;
    // Records the key's length rather than the key itself, so the listing file kept in the tree
    // holds no key text.
    s << "key-length " << key.size() << "\n";
    for (const ArchiveEntry& e : entries) {
        std::error_code ec;
        auto t = fs::last_write_time(e.file, ec).time_since_epoch().count();
        s << e.name << " " << fs::file_size(e.file, ec) << " " << t << "\n";
    }
    return s.str();
}

}  // namespace

// Each flag that takes a value consumes the next argument. An unknown argument, or a value flag
// with nothing after it, prints usage and exits with 2.
int main(int argc, char** argv) {
    std::string key, tree, data, out;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string* dst) {
            if (i + 1 >= argc) return false;
            *dst = argv[++i];
            return true;
        };
        if (a == "--key" && next(&key)) continue;
        if (a == "--tree" && next(&tree)) continue;
        if (a == "--data" && next(&data)) continue;
        if (a == "--out" && next(&out)) continue;
        if (a == "--force") { force = true; continue; }
        std::fprintf(stderr, "usage: vm_assetpack --key KEY --tree DIR --data DIR --out DIR [--force]\n");
        return 2;
    }
    // --data may be omitted, which skips data conversion; key, tree and out are required.
    if (key.empty() || tree.empty() || out.empty()) {
        std::fprintf(stderr, "usage: vm_assetpack --key KEY --tree DIR --data DIR --out DIR [--force]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    int failures = data.empty() ? 0 : ConvertData(data, tree);
    std::error_code ec;
    // The listing folder sits at the tree's top, outside every archive folder, so it is never
    // packed.
    fs::create_directories(fs::path(tree) / ".pack", ec);
    for (const char* name : kArchives) {
        const std::vector<ArchiveEntry> entries = CollectEntries(fs::path(tree) / name);
        const std::string archive = out + "/" + name + ".dat";
        // An empty or missing folder counts as a failure and leaves any existing archive as it
        // was.
        if (entries.empty()) {
            std::fprintf(stderr, "vm_assetpack: %s has no files; %s not written\n", name, archive.c_str());
            ++failures;
            continue;
        }
        const std::string listing = Listing(entries, key);
        const std::string listFile = tree + "/.pack/" + name + ".list";
        // The archive is kept only when it exists and the stored listing matches exactly. A
        // missing listing file reads as empty and forces a rewrite.
        if (!force && fs::exists(archive, ec) && ReadWhole(listFile) == listing) {
            fs::last_write_time(archive, fs::file_time_type::clock::now(), ec);  // up to date for the build
            continue;
        }
        std::string error;
        if (WriteArchive(archive, entries, key, &error) != 0) {
            std::fprintf(stderr, "vm_assetpack: %s\n", error.c_str());
            ++failures;
            continue;
        }
        // Stored only after a successful write, so a failed archive is rebuilt on the next run.
        std::ofstream(listFile, std::ios::binary | std::ios::trunc) << listing;
        std::printf("vm_assetpack: %s: %zu entries\n", archive.c_str(), entries.size());
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("vm_assetpack: done in %.1f s\n", secs);
    // Exits with 1 when any data file, folder or archive failed, else 0.
    return failures ? 1 : 0;
}
