/*
 * Writes an AES-256-encrypted zip archive through libzip into a temporary file, then renames it
 * over the target. A write that fails before the rename does not replace the target. While it
 * writes, a scoped object swaps OpenSSL's random method for one that repeats a salt, which is
 * hashed from the archive's file name and key. Every entry also gets a fixed modification time, so
 * packing the same inputs under the same key gives the same bytes. An entry is deflated unless its
 * name ends in a picture or music extension, in which case it is stored as is.
 */
#include "tools/assetpack/Archive.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace assetpack {

namespace {

// The salt every entry of the archive being written gets. libzip draws its
// salts from OpenSSL's generator; while an archive is written that generator
// hands out this salt, so the reader derives the archive's key once instead
// of once per entry, and the same inputs pack to the same bytes.
unsigned char g_salt[SHA256_DIGEST_LENGTH];

// Fills the buffer by repeating the 32-byte salt cyclically: for num 40, bytes 32..39 repeat salt
// bytes 0..7. Always reports success.
int SaltBytes(unsigned char* buf, int num) {
    for (int i = 0; i < num; ++i) buf[i] = g_salt[static_cast<std::size_t>(i) % sizeof g_salt];
    return 1;
}
int SaltStatus() { return 1; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The seed, cleanup and add slots are left null. Both the bytes slot and the pseudo-random bytes
// slot draw from the salt, and status always reports seeded.
const RAND_METHOD kSaltMethod = {nullptr, &SaltBytes, nullptr, nullptr, &SaltBytes, &SaltStatus};

// Installs the archive's salt for the writer's lifetime.
class SharedSalt {
public:
    // Saves the current method before replacing it so the destructor can restore it. The salt is
    // hashed from a fixed prefix, the archive name and the key, so changing either the name or the
    // key changes the salt.
    SharedSalt(const std::string& archiveName, const std::string& key) : old_(RAND_get_rand_method()) {
        const std::string seed = "vellmora archive salt\n" + archiveName + "\n" + key;
        SHA256(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), g_salt);
        RAND_set_rand_method(&kSaltMethod);
    }
    // The object lives in WriteArchive's scope, so the saved method is restored on every return
    // path, failures included.
    ~SharedSalt() { RAND_set_rand_method(old_); }
    // Copying is deleted so the saved method is restored exactly once.
    SharedSalt(const SharedSalt&) = delete;
    SharedSalt& operator=(const SharedSalt&) = delete;

private:
    const RAND_METHOD* old_;
};
#pragma GCC diagnostic pop

// Returns the text after the last '/', or the whole path when there is none. For example,
// 'build/Book.dat' gives 'Book.dat', so the salt does not depend on the output folder.
std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Compares the name's tail case-insensitively, so 'UI/Title.PNG' is stored. A name shorter than
// the extension, such as 'png', never matches.
bool StoredUncompressed(const std::string& name) {
    auto ends = [&](const char* ext) {
        std::string e = ext;
        if (name.size() < e.size()) return false;
        std::string tail = name.substr(name.size() - e.size());
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return tail == e;
    };
    return ends(".png") || ends(".ogg") || ends(".jpg") || ends(".mp3");
}

int WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, const std::string& key,
                 std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return -1;
    };
    // An empty key is refused before any file is touched.
    if (key.empty()) return fail("empty archive key");
    if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) return fail("this libzip cannot write AES-256 entries");
    // Must stay installed through zip_close below, where libzip actually writes and encrypts the
    // entries.
    SharedSalt salt(BaseName(path), key);
    const std::string tmp = path + ".tmp";
    // Clears a temporary file left by an earlier failed run.
    std::remove(tmp.c_str());
    int err = 0;
    zip_t* za = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail("cannot create: " + msg);
    }
    for (const ArchiveEntry& e : entries) {
        zip_source_t* src = zip_source_file(za, e.file.c_str(), 0, -1);
        if (!src) {
            std::string msg = zip_strerror(za);
            zip_discard(za);
            return fail("cannot read " + e.file + ": " + msg);
        }
        // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry instead of failing the
        // add.
        zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // When the add fails, libzip has not taken ownership of the source, so it is freed
            // here.
            zip_source_free(src);
            std::string msg = zip_strerror(za);
            zip_discard(za);
            return fail("cannot add " + e.name + ": " + msg);
        }
        const auto i = static_cast<zip_uint64_t>(idx);
        if (zip_set_file_compression(za, i, StoredUncompressed(e.name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_encryption(za, i, ZIP_EM_AES_256, key.c_str()) != 0 ||
            zip_file_set_mtime(za, i, 1700000000, 0) != 0) {
            std::string msg = zip_strerror(za);
            zip_discard(za);
            return fail("cannot set up " + e.name + ": " + msg);
        }
    }
    // zip_close reads, compresses and encrypts all entries into the temporary file. If it fails
    // the handle is still open, so it is discarded.
    if (zip_close(za) != 0) {
        std::string msg = zip_strerror(za);
        zip_discard(za);
        std::remove(tmp.c_str());
        return fail("cannot write: " + msg);
    }
    // The target is replaced only once the temporary file is complete.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail("cannot replace the archive");
    }
    return 0;
}

}  // namespace assetpack
