// Archive-aware file access. Plain files win over archive entries; archives
// are zip files (libzip) whose entries are AES encrypted with the key.
#include "platform/FileReader.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/System.h"
#include "platform/core/ZipAes.h"

namespace plat {

namespace {

// An open line reader: the whole file's bytes, loaded when it is opened, and the offset of the
// next unread byte.
struct LineReader {
    std::vector<unsigned char> data;
    std::size_t pos = 0;
};

// Shared state of the reader, guarded by one recursive mutex; the recursion lets
// SetArchiveSettings hold the lock while it calls CloseArchives, which locks again.
struct ReaderState {
    std::recursive_mutex mutex;
    ArchiveSettings settings;
    // Keyed by the joined archive file path; each archive opened here stays open and is reused by
    // later lookups until CloseArchives.
    std::unordered_map<std::string, zip_t*> archives;  // archive file path -> open archive
    std::map<int, LineReader> readers;
    // Handles start at 1, so FileRead_open can use 0 for failure.
    int nextReader = 1;
    zipaes::KeyCache keys;  // derived archive keys, reused across entries
};

ReaderState& State() {
    static ReaderState s;
    return s;
}

std::string NormalizePath(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    while (p.size() >= 2 && p[0] == '.' && p[1] == '/') p.erase(0, 2);
    return p;
}

std::string JoinDir(const std::string& dir, const std::string& rel) {
    // An empty dir, or an empty or absolute rel, leaves rel as it is; otherwise exactly one slash
    // joins them, so "data" or "data/" with "a.png" both give "data/a.png".
    if (dir.empty() || rel.empty() || rel[0] == '/') return rel;
    if (dir.back() == '/') return dir + rel;
    return dir + "/" + rel;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts; directories and missing
    // paths do not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads in 64 KiB chunks to the end; out is filled only when the whole read succeeds, so a failed
// read leaves it as it was.
bool ReadPlainFile(const std::string& path, std::vector<unsigned char>* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> buf;
    unsigned char chunk[65536];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) buf.insert(buf.end(), chunk, chunk + n);
    // fread returning 0 means either the end or an error; ferror tells them apart.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (ok && out) out->swap(buf);
    return ok;
}

// The cached archive for a file path, opened on first use. Null when the
// file is missing or not a readable zip archive.
zip_t* OpenArchive(ReaderState& s, const std::string& file) {
    auto it = s.archives.find(file);
    if (it != s.archives.end()) return it->second;
    // Only successful opens are cached, so a missing or broken archive is tried again on every
    // lookup.
    if (!IsRegularFile(file)) return nullptr;
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!za) {
        zip_error_t ze;
        // zip_open reports failure only as a code; wrapping it in a zip_error gives a readable
        // message for the log.
        zip_error_init_with_code(&ze, err);
        LogPrintf("archive: cannot open %s: %s\n", file.c_str(), zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return nullptr;
    }
    s.archives.emplace(file, za);
    return za;
}

// Splits "Book/ui/u00.png" into the archive name "Book" and the entry "ui/u00.png".
bool SplitArchivePath(const std::string& path, std::string* archive, std::string* entry) {
    std::size_t slash = path.find('/');
    // Only the first slash splits; a path with no slash, a leading slash or nothing after the
    // slash (such as "Book/") is not an archive path.
    if (slash == std::string::npos || slash == 0 || slash + 1 >= path.size()) return false;
    *archive = path.substr(0, slash);
    *entry = path.substr(slash + 1);
    return true;
}

zip_int64_t LocateEntry(zip_t* za, const std::string& entry) {
    zip_int64_t idx = zip_name_locate(za, entry.c_str(), 0);
    // An exact name match wins; a case-insensitive match is only the fallback.
    if (idx < 0) idx = zip_name_locate(za, entry.c_str(), ZIP_FL_NOCASE);
    return idx;
}

// Reads an AES entry's stored bytes and decodes them with a cached key.
bool ReadAesEntry(ReaderState& s, zip_t* za, zip_int64_t idx, const zip_stat_t& st, const std::string& what,
                  std::vector<unsigned char>* out) {
    // ZIP_FL_ENCRYPTED makes libzip hand over the stored bytes without decrypting or decompressing
    // them, so exactly comp_size bytes are expected.
    zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(idx), ZIP_FL_ENCRYPTED);
    if (!zf) {
        LogPrintf("archive: cannot open %s: %s\n", what.c_str(), zip_strerror(za));
        return false;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(st.comp_size));
    // A single read must return the whole stored size, or the entry fails; an empty entry skips
    // the read.
    zip_int64_t got = raw.empty() ? 0 : zip_fread(zf, raw.data(), raw.size());
    zip_fclose(zf);
    if (got != static_cast<zip_int64_t>(raw.size())) {
        LogPrintf("archive: cannot read %s\n", what.c_str());
        return false;
    }
    std::vector<unsigned char> plain;
    std::string error;
    // The key length comes from the entry's AES method; the decoder also gets the compression
    // method and the plain size to decompress and check the result, and reuses keys already
    // derived in s.keys.
    if (!zipaes::DecodeEntry(raw, zipaes::KeyLengthFor(st.encryption_method), st.comp_method, st.size,
                             s.settings.key, &s.keys, &plain, &error)) {
        LogPrintf("archive: cannot read %s: %s\n", what.c_str(), error.c_str());
        return false;
    }
    if (out) out->swap(plain);
    return true;
}

bool ReadEntry(ReaderState& s, zip_t* za, zip_int64_t idx, const std::string& what, std::vector<unsigned char>* out) {
    const std::string& key = s.settings.key;
    zip_stat_t st;
    zip_stat_init(&st);
    // The plain size must be known, since the libzip path compares the bytes read against it.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        LogPrintf("archive: cannot stat %s\n", what.c_str());
        return false;
    }
    constexpr zip_uint64_t kAesFields = ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE;
    // Our own AES decoding runs only when the method, compression and stored size are all known,
    // KeyLengthFor recognises the method, and a key is set; otherwise libzip opens the entry
    // itself, with the key as password, or none when it is empty.
    if ((st.valid & kAesFields) == kAesFields && zipaes::KeyLengthFor(st.encryption_method) > 0 && !key.empty())
        return ReadAesEntry(s, za, idx, st, what, out);
    zip_file_t* zf = zip_fopen_index_encrypted(za, static_cast<zip_uint64_t>(idx), 0,
                                               key.empty() ? nullptr : key.c_str());
    if (!zf) {
        LogPrintf("archive: cannot open %s: %s\n", what.c_str(), zip_strerror(za));
        return false;
    }
    std::vector<unsigned char> buf;
    buf.reserve(static_cast<std::size_t>(st.size));
    unsigned char chunk[65536];
    bool ok = true;
    for (;;) {
        // zip_fread returns 0 at the end and a negative value on error.
        zip_int64_t n = zip_fread(zf, chunk, sizeof chunk);
        if (n < 0) {
            LogPrintf("archive: cannot read %s: %s\n", what.c_str(), zip_file_strerror(zf));
            ok = false;
            break;
        }
        if (n == 0) break;
        buf.insert(buf.end(), chunk, chunk + n);
    }
    // An error reported at close, or a byte count that differs from the stat size, also rejects
    // the entry, and out is then left untouched.
    if (zip_fclose(zf) != 0) ok = false;
    if (ok && buf.size() != st.size) ok = false;
    if (ok && out) out->swap(buf);
    return ok;
}

std::vector<std::string> SearchDirs(const ArchiveSettings& s) {
    // No configured dirs means one empty dir, which JoinDir turns into the path as given, relative
    // to the working directory.
    if (s.searchDirs.empty()) return {std::string()};
    return s.searchDirs;
}

// Finds (and, when out is set, reads) a file. probeOnly: check existence only.
bool Lookup(const std::string& requested, std::vector<unsigned char>* out, bool probeOnly) {
    ReaderState& s = State();
    // Held for the whole search, so the settings and the archive cache cannot change partway
    // through.
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const std::string path = NormalizePath(requested);
    if (path.empty()) return false;
    // Absolute paths are read from disk only, never from an archive.
    if (path[0] == '/') {
        if (!IsRegularFile(path)) return false;
        return probeOnly || ReadPlainFile(path, out);
    }
    std::string archiveName, entry;
    const bool inArchive = SplitArchivePath(path, &archiveName, &entry);
    // Dirs are tried in order, and in each one a plain file comes before the archive entry; the
    // first dir that yields the file wins, and a plain file that exists but cannot be read still
    // lets that dir's archive be tried.
    for (const std::string& dir : SearchDirs(s.settings)) {
        const std::string plain = JoinDir(dir, path);
        if (IsRegularFile(plain)) {
            if (probeOnly) return true;
            if (ReadPlainFile(plain, out)) return true;
        }
        if (!inArchive) continue;
        // Example: dir "data", path "Book/ui/u00.png" and extension "dat" open "data/Book.dat" and
        // look up "ui/u00.png" in it.
        const std::string file = JoinDir(dir, archiveName + "." + s.settings.extension);
        zip_t* za = OpenArchive(s, file);
        if (!za) continue;
        zip_int64_t idx = LocateEntry(za, entry);
        if (idx < 0) continue;
        if (probeOnly) return true;
        // A failed read moves on to the next dir instead of failing at once.
        if (ReadEntry(s, za, idx, file + ":" + entry, out)) return true;
    }
    return false;
}

}  // namespace

void SetArchiveSettings(const ArchiveSettings& settings) {
    ReaderState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Cached archives are closed first because new dirs, extension or key may point at other
    // files; derived keys are dropped because they were made from the old key.
    CloseArchives();
    s.settings = settings;
    s.keys.Clear();
}

const ArchiveSettings& GetArchiveSettings() { return State().settings; }

void CloseArchives() {
    ReaderState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // zip_discard closes without writing anything back, which suits archives opened read-only.
    for (auto& [name, za] : s.archives) zip_discard(za);
    s.archives.clear();
}

int ArchiveKeyDerivations() {
    ReaderState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.keys.Derivations();
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* out) {
    if (!out) return false;
    return Lookup(path, out, false);
}

bool FileExistsAnywhere(const std::string& path) { return Lookup(path, nullptr, true); }

// The whole file is read into memory before a handle exists; Lookup takes the lock itself, so the
// lock here covers only the handle table.
int FileRead_open(const std::string& path) {
    LineReader r;
    if (!Lookup(path, &r.data, false)) return 0;
    ReaderState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    int h = s.nextReader++;
    // Keeps handles positive, so 0 and negative values never name a reader.
    if (s.nextReader <= 0) s.nextReader = 1;
    s.readers.emplace(h, std::move(r));
    return h;
}

// Returns the line's length without its "\n" and any "\r" just before it, or -1 at the end, on a
// bad handle or a null out; an empty line returns 0. Example: "ab\r\ncd" gives "ab" (2), then "cd"
// (2), then -1, and a final "\n" adds no empty line.
int FileRead_gets(std::string* out, int handle) {
    ReaderState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.readers.find(handle);
    if (it == s.readers.end() || !out) return -1;
    LineReader& r = it->second;
    if (r.pos >= r.data.size()) return -1;
    std::size_t start = r.pos;
    std::size_t end = start;
    while (end < r.data.size() && r.data[end] != '\n') ++end;
    // Moves past the newline; a last line without one leaves pos at the end.
    r.pos = end < r.data.size() ? end + 1 : end;
    std::size_t len = end - start;
    if (len > 0 && r.data[start + len - 1] == '\r') --len;
    out->assign(reinterpret_cast<const char*>(r.data.data()) + start, len);
    return static_cast<int>(len);
}

bool FileRead_eof(int handle) {
    ReaderState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.readers.find(handle);
    // An unknown handle counts as being at the end.
    if (it == s.readers.end()) return true;
    return it->second.pos >= it->second.data.size();
}

int FileRead_close(int handle) {
    ReaderState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.readers.erase(handle) ? 0 : -1;
}

}  // namespace plat
