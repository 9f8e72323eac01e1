#include "crypt/standard_encryption.h"

#include "crypt/crypto.h"
#include "crypt/crypt_errors.h"

#include <cstring>

namespace xl::crypt {

namespace {

constexpr uint32_t kCryptoApi = 0x04, kExternal = 0x10, kAes = 0x20;  // header flags
constexpr uint32_t kSpinCount = 50000;

struct Header {
    std::size_t keyBytes = 16;
    Bytes salt;
    Bytes encryptedVerifier;
    Bytes encryptedVerifierHash;
};

Header parse(std::string_view info)
{
    const auto* p = reinterpret_cast<const uint8_t*>(info.data());
    if (info.size() < 12)
        unusable("has an EncryptionInfo stream that is cut short");
    const uint32_t headerSize = readLe32(p + 8);
    if (headerSize < 32 || headerSize > info.size() || 12 + uint64_t(headerSize) + 72 > info.size())
        unusable("has an EncryptionInfo stream that is cut short");
    const uint8_t* h = p + 12;
    const uint32_t flags = readLe32(h);
    const uint32_t algId = readLe32(h + 8), hashId = readLe32(h + 12), keyBits = readLe32(h + 16);
    if (!(flags & kCryptoApi) || !(flags & kAes) || (flags & kExternal))
        unusable("is encrypted with a cipher this program does not know (not AES)");
    Header out;
    switch (algId) {
    case 0:
    case 0x660E: out.keyBytes = 16; break;
    case 0x660F: out.keyBytes = 24; break;
    case 0x6610: out.keyBytes = 32; break;
    default: unusable("is encrypted with a cipher this program does not know (algorithm " + std::to_string(algId) + ")");
    }
    if (hashId != 0 && hashId != 0x8004)
        unusable("is encrypted with a hash this program does not know (algorithm " + std::to_string(hashId) + ")");
    if (keyBits != out.keyBytes * 8)
        unusable("has an encryption header whose key size (" + std::to_string(keyBits) + " bits) does not match its cipher");
    const uint8_t* v = h + headerSize;
    if (readLe32(v) != 16)
        unusable("has an encryption verifier whose salt is not 16 bytes");
    out.salt.assign(v + 4, v + 20);
    out.encryptedVerifier.assign(v + 20, v + 36);
    if (readLe32(v + 36) != 20)
        unusable("has an encryption verifier whose hash size does not match SHA-1");
    out.encryptedVerifierHash.assign(v + 40, v + 72);
    return out;
}

// The key from the password: the iterated SHA-1, then the hash of block 0, spread
// over the key size through the two padded hashes.
SecretBytes deriveKey(const Header& h, const std::string& password)
{
    const SecretBytes spun = spinHash(Hash::Sha1, h.salt, passwordBytes(password), kSpinCount);
    const uint8_t block0[4] = {0, 0, 0, 0};
    const SecretBytes final = digest(Hash::Sha1, {spun, ByteView(block0, 4)});
    SecretBytes inner(64), outer(64);
    for (std::size_t i = 0; i < 64; ++i) {
        const uint8_t f = i < final.size() ? final.data()[i] : 0;
        inner.data()[i] = static_cast<uint8_t>(0x36 ^ f);
        outer.data()[i] = static_cast<uint8_t>(0x5c ^ f);
    }
    const SecretBytes x1 = digest(Hash::Sha1, {inner}), x2 = digest(Hash::Sha1, {outer});
    SecretBytes key(h.keyBytes);
    for (std::size_t i = 0; i < h.keyBytes; ++i)
        key.data()[i] = i < x1.size() ? x1.data()[i] : x2.data()[i - x1.size()];
    return key;
}

}  // namespace

bool isStandardInfo(std::string_view info)
{
    if (info.size() < 4)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(info.data());
    const unsigned major = p[0] | p[1] << 8, minor = p[2] | p[3] << 8;
    return (major == 2 || major == 3 || major == 4) && minor == 2;
}

std::string decryptStandard(std::string_view info, std::string_view stream, const std::string& password)
{
    const Header h = parse(info);
    if (stream.size() < 8)
        unusable("has an EncryptedPackage stream that is cut short");
    const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
    const uint64_t size = readLe64(data);
    const uint64_t n = (size + 15) / 16 * 16;
    if (n > stream.size() - 8 || size > stream.size())
        unusable("has an EncryptedPackage stream that is cut short");
    if (password.empty())
        wrongPassword(false);

    const SecretBytes key = deriveKey(h, password);
    const SecretBytes verifier = aesDecrypt(key, {}, h.encryptedVerifier);
    SecretBytes verifierHash = aesDecrypt(key, {}, h.encryptedVerifierHash);
    verifierHash.resize(20, 0);
    if (!sameBytes(digest(Hash::Sha1, {verifier}), verifierHash))
        wrongPassword(true);

    SecretBytes plain = aesDecrypt(key, {}, ByteView(data + 8, static_cast<std::size_t>(n)));
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(size));
}

}  // namespace xl::crypt
