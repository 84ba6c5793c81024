#pragma once
// Decoding of AES-encrypted zip entries (the WinZip AE-1/AE-2 layout: salt,
// password check, AES-CTR data, 10-byte HMAC-SHA1) with the derived keys kept
// for reuse. Deriving a key (PBKDF2, 1000 rounds of HMAC-SHA1) costs far more
// than decrypting a small picture, and the packer writes one salt for every
// entry of an archive, so an archive's key is derived once and every further
// entry of it decrypts at once. Entries with their own salts still decode,
// each with a derivation of its own. No SDL.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plat::zipaes {

// Key material derived from a password and a salt.
struct DerivedKey {
    std::vector<unsigned char> aesKey;
    std::vector<unsigned char> macKey;
    unsigned char check[2] = {0, 0};
};

// Derived keys by salt, for one password. Not thread-safe: the caller locks.
class KeyCache {
public:
    // Forgets every key when the password differs from the last one used.
    const DerivedKey* Get(const std::string& password, const unsigned char* salt, int saltLength, int keyLength);
    int Derivations() const { return derivations_; }
    void Clear();

private:
    std::string password_;
    std::map<std::string, DerivedKey> keys_;  // salt bytes (and key length) -> key
    int derivations_ = 0;
};

// Key length in bytes for a libzip encryption method (ZIP_EM_AES_128/192/256); 0 otherwise.
int KeyLengthFor(std::uint16_t encryptionMethod);

// Decodes the raw stored bytes of an entry (as read with ZIP_FL_ENCRYPTED):
// checks the password, authenticates, decrypts and, for compression method 8,
// inflates. expectedSize is the entry's uncompressed size. false with *error
// set when the password is wrong, the data is damaged or the method unknown.
bool DecodeEntry(const std::vector<unsigned char>& raw, int keyLength, int compressionMethod,
                 std::uint64_t expectedSize, const std::string& password, KeyCache* cache,
                 std::vector<unsigned char>* out, std::string* error);

}  // namespace plat::zipaes
