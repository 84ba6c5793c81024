// AES zip entries: key derivation with reuse, authentication, CTR decryption
// and inflation, so that reading an entry needs no derivation of its own when
// the archive shares one salt.
#include "platform/core/ZipAes.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace plat::zipaes {

namespace {

// PBKDF2 round count used for every derivation. Changing it changes every derived key, so existing
// archives would no longer pass the password check.
constexpr int kIterations = 1000;
constexpr std::size_t kCheckLength = 2;
constexpr std::size_t kMacLength = 10;
constexpr std::size_t kBlock = 16;

// The salt is half the key length: 8, 12 or 16 bytes for AES-128, 192 and 256.
int SaltLengthFor(int keyLength) { return keyLength / 2; }

// The ECB cipher serves only as the block function that CtrDecrypt turns into counter mode. Any
// other length gives nullptr, which DecodeEntry reports as an unknown strength.
const EVP_CIPHER* EcbFor(int keyLength) {
    switch (keyLength) {
        case 16: return EVP_aes_128_ecb();
        case 24: return EVP_aes_192_ecb();
        case 32: return EVP_aes_256_ecb();
        default: return nullptr;
    }
}

// AES in counter mode with the zip layout's counter: a 16-byte little-endian
// number starting at 1.
bool CtrDecrypt(const DerivedKey& key, const unsigned char* in, std::size_t n, unsigned char* out) {
    const EVP_CIPHER* cipher = EcbFor(static_cast<int>(key.aesKey.size()));
    if (!cipher) return false;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.aesKey.data(), nullptr) != 1) return false;
    // With padding off, each update returns exactly the blocks it is given, which the
    // produced-length check below relies on.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    constexpr std::size_t kChunkBlocks = 1024;
    // Keystream is made 1024 blocks (16 KiB) at a time to bound the buffer size.
    std::vector<unsigned char> counters(kChunkBlocks * kBlock), stream(kChunkBlocks * kBlock);
    // The counter starts at zero and is incremented before each use, so the first block is
    // encrypted with counter 1.
    unsigned char counter[kBlock] = {};
    for (std::size_t done = 0; done < n;) {
        const std::size_t bytes = std::min(n - done, kChunkBlocks * kBlock);
        // Rounds up to whole blocks: a 20-byte tail needs 2 blocks, and the 12 unused keystream
        // bytes are dropped. Only the last chunk can be partial.
        const std::size_t blocks = (bytes + kBlock - 1) / kBlock;
        for (std::size_t b = 0; b < blocks; ++b) {
            // Little-endian increment: byte 0 gets one added, and the carry moves on only while a
            // byte wraps to 0. For example, FF 00 becomes 00 01.
            for (std::size_t j = 0; j < kBlock && ++counter[j] == 0; ++j) {
            }
            std::memcpy(counters.data() + b * kBlock, counter, kBlock);
        }
        int produced = 0;
        if (EVP_EncryptUpdate(ctx.get(), stream.data(), &produced, counters.data(), static_cast<int>(blocks * kBlock)) != 1 ||
            produced != static_cast<int>(blocks * kBlock))
            return false;
        for (std::size_t i = 0; i < bytes; ++i) out[done + i] = in[done + i] ^ stream[i];
        done += bytes;
    }
    return true;
}

bool Inflate(const unsigned char* in, std::size_t n, std::uint64_t expectedSize, std::vector<unsigned char>* out) {
    z_stream zs{};
    // Negative window bits select raw deflate with no zlib header, the form deflated zip entries
    // use.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    // One byte more than the stated size: the output never starts empty, and a
    // stream that does not end exactly at the stated size shows as damaged.
    out->assign(static_cast<std::size_t>(expectedSize) + 1, 0);
    zs.next_in = const_cast<unsigned char*>(in);
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = out->data();
    zs.avail_out = static_cast<uInt>(out->size());
    // A single call with Z_FINISH suffices because the whole output buffer is sized up front.
    int rc = inflate(&zs, Z_FINISH);
    // Example: with a stated size of 100 the buffer holds 101. A stream yielding 101 bytes gives
    // total_out 101, and one ending early gives less; either way it fails.
    const bool whole = rc == Z_STREAM_END && zs.total_out == expectedSize;
    inflateEnd(&zs);
    // Drops the spare byte, also on failure.
    out->resize(static_cast<std::size_t>(expectedSize));
    return whole;
}

}  // namespace

// Maps libzip's AES method ids to key bytes; 0 marks a non-AES method.
int KeyLengthFor(std::uint16_t method) {
    switch (method) {
        case ZIP_EM_AES_128: return 16;
        case ZIP_EM_AES_192: return 24;
        case ZIP_EM_AES_256: return 32;
        default: return 0;
    }
}

// Also forgets the password, so the next Get stores its own. The derivation count is kept.
void KeyCache::Clear() {
    keys_.clear();
    password_.clear();
}

const DerivedKey* KeyCache::Get(const std::string& password, const unsigned char* salt, int saltLength,
                                int keyLength) {
    // Keys derived from the previous password are useless for this one, so all are dropped.
    if (password != password_) {
        keys_.clear();
        password_ = password;
    }
    // The cache key is the salt bytes plus one key-length byte. The same salt used at two
    // strengths derives two keys.
    std::string id(reinterpret_cast<const char*>(salt), static_cast<std::size_t>(saltLength));
    id.push_back(static_cast<char>(keyLength));
    auto it = keys_.find(id);
    if (it != keys_.end()) return &it->second;
    // Material layout is AES key, MAC key, then a 2-byte check; for AES-256 that is 32+32+2 = 66
    // bytes.
    std::vector<unsigned char> material(static_cast<std::size_t>(2 * keyLength) + kCheckLength);
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt, saltLength, kIterations,
                               static_cast<int>(material.size()), material.data()) != 1)
        return nullptr;
    // Counts only real derivations, not cache hits.
    ++derivations_;
    DerivedKey key;
    key.aesKey.assign(material.begin(), material.begin() + keyLength);
    key.macKey.assign(material.begin() + keyLength, material.begin() + 2 * keyLength);
    key.check[0] = material[static_cast<std::size_t>(2 * keyLength)];
    key.check[1] = material[static_cast<std::size_t>(2 * keyLength) + 1];
    // The pointer refers into a map node and stays valid until Clear or a password change erases
    // it.
    return &keys_.emplace(std::move(id), std::move(key)).first->second;
}

bool DecodeEntry(const std::vector<unsigned char>& raw, int keyLength, int compressionMethod,
                 std::uint64_t expectedSize, const std::string& password, KeyCache* cache,
                 std::vector<unsigned char>* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    const std::size_t saltLength = static_cast<std::size_t>(SaltLengthFor(keyLength));
    if (!EcbFor(keyLength)) return fail("unknown AES strength");
    if (compressionMethod != ZIP_CM_STORE && compressionMethod != ZIP_CM_DEFLATE)
        return fail("unsupported compression method");
    // Minimum length is salt, check and MAC; for AES-128 that is 8+2+10 = 20 bytes, with zero data
    // bytes allowed.
    if (raw.size() < saltLength + kCheckLength + kMacLength) return fail("entry too short");
    // The salt is the first saltLength bytes of the raw entry.
    const DerivedKey* key = cache->Get(password, raw.data(), static_cast<int>(saltLength), keyLength);
    if (!key) return fail("key derivation failed");
    // A cheap rejection on 2 bytes. A wrong password still passes this about once in 65536 tries
    // and is then caught by the MAC.
    if (std::memcmp(raw.data() + saltLength, key->check, kCheckLength) != 0) return fail("wrong password");

    const unsigned char* data = raw.data() + saltLength + kCheckLength;
    const std::size_t dataLength = raw.size() - saltLength - kCheckLength - kMacLength;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    // The HMAC covers the ciphertext and is checked before decrypting. Only the first 10 bytes of
    // the 20-byte SHA-1 result are compared with the stored tag.
    if (!HMAC(EVP_sha1(), key->macKey.data(), static_cast<int>(key->macKey.size()), data, dataLength, mac, &macLength) ||
        macLength < kMacLength || std::memcmp(mac, data + dataLength, kMacLength) != 0)
        return fail("authentication failed (damaged data)");

    std::vector<unsigned char> plain(dataLength);
    // Empty data skips decryption entirely.
    if (dataLength > 0 && !CtrDecrypt(*key, data, dataLength, plain.data())) return fail("decryption failed");
    if (compressionMethod == ZIP_CM_STORE) {
        // Stored entries must decrypt to exactly the stated uncompressed size.
        if (plain.size() != expectedSize) return fail("size mismatch");
        out->swap(plain);
        return true;
    }
    if (!Inflate(plain.data(), plain.size(), expectedSize, out)) return fail("damaged compressed data");
    return true;
}

}  // namespace plat::zipaes
