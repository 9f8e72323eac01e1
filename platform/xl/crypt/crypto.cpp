#include "crypt/crypto.h"

#include "crypt/crypt_errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace xl::crypt {

namespace {

[[noreturn]] void cryptoFailed(const char* what) { unusable(std::string("cannot be decrypted or encrypted (") + what + ")"); }

const EVP_MD* md(Hash h)
{
    switch (h) {
    case Hash::Sha1: return EVP_sha1();
    case Hash::Sha256: return EVP_sha256();
    case Hash::Sha384: return EVP_sha384();
    case Hash::Sha512: return EVP_sha512();
    }
    return EVP_sha1();
}

const EVP_CIPHER* aes(std::size_t keySize, bool cbc)
{
    switch (keySize) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
    cryptoFailed("an AES key must be 16, 24 or 32 bytes");
}

struct MdCtx {
    EVP_MD_CTX* p = EVP_MD_CTX_new();
    ~MdCtx() { EVP_MD_CTX_free(p); }
};

struct CipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
};

void aes(ByteView key, ByteView iv, ByteView data, uint8_t* out, bool encrypt)
{
    if (data.size % 16 != 0)
        cryptoFailed("the data is not a whole number of AES blocks");
    if (iv.size != 0 && iv.size != 16)
        cryptoFailed("an AES iv must be 16 bytes");
    CipherCtx c;
    int n = 0, m = 0;
    if (!c.p || EVP_CipherInit_ex(c.p, aes(key.size, iv.size != 0), nullptr, key.data, iv.size ? iv.data : nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(c.p, 0) != 1 ||
        EVP_CipherUpdate(c.p, out, &n, data.data, static_cast<int>(data.size)) != 1 ||
        EVP_CipherFinal_ex(c.p, out + n, &m) != 1)
        cryptoFailed("AES");
}

}  // namespace

void SecretBytes::resize(std::size_t n, uint8_t fill)
{
    if (n < bytes_.size())
        OPENSSL_cleanse(bytes_.data() + n, bytes_.size() - n);
    Bytes grown(n, fill);
    std::copy_n(bytes_.begin(), std::min(n, bytes_.size()), grown.begin());
    wipe();
    bytes_.swap(grown);
}

void SecretBytes::wipe()
{
    if (!bytes_.empty())
        OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

std::optional<Hash> hashNamed(std::string_view name)
{
    std::string n;
    for (char c : name)
        if (c != '-')
            n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == "SHA1")
        return Hash::Sha1;
    if (n == "SHA256")
        return Hash::Sha256;
    if (n == "SHA384")
        return Hash::Sha384;
    if (n == "SHA512")
        return Hash::Sha512;
    return std::nullopt;
}

const char* hashName(Hash h)
{
    switch (h) {
    case Hash::Sha1: return "SHA1";
    case Hash::Sha256: return "SHA256";
    case Hash::Sha384: return "SHA384";
    case Hash::Sha512: return "SHA512";
    }
    return "SHA1";
}

std::size_t hashSize(Hash h) { return static_cast<std::size_t>(EVP_MD_get_size(md(h))); }

SecretBytes digest(Hash h, std::initializer_list<ByteView> parts)
{
    MdCtx c;
    SecretBytes out(hashSize(h));
    if (!c.p || EVP_DigestInit_ex(c.p, md(h), nullptr) != 1)
        cryptoFailed("hash");
    for (const auto& p : parts)
        if (EVP_DigestUpdate(c.p, p.data, p.size) != 1)
            cryptoFailed("hash");
    if (EVP_DigestFinal_ex(c.p, out.data(), nullptr) != 1)
        cryptoFailed("hash");
    return out;
}

SecretBytes spinHash(Hash h, ByteView salt, ByteView password, uint32_t spinCount)
{
    SecretBytes cur = digest(h, {salt, password});
    MdCtx c;
    if (!c.p || EVP_DigestInit_ex(c.p, md(h), nullptr) != 1)
        cryptoFailed("hash");
    uint8_t counter[4];
    for (uint32_t i = 0; i < spinCount; ++i) {
        counter[0] = uint8_t(i), counter[1] = uint8_t(i >> 8), counter[2] = uint8_t(i >> 16), counter[3] = uint8_t(i >> 24);
        // The context keeps its digest; each round starts it afresh.
        if (EVP_DigestInit_ex(c.p, nullptr, nullptr) != 1 || EVP_DigestUpdate(c.p, counter, 4) != 1 ||
            EVP_DigestUpdate(c.p, cur.data(), cur.size()) != 1 || EVP_DigestFinal_ex(c.p, cur.data(), nullptr) != 1)
            cryptoFailed("hash");
    }
    return cur;
}

SecretBytes hmac(Hash h, ByteView key, ByteView data)
{
    SecretBytes out(hashSize(h));
    unsigned int n = 0;
    if (!HMAC(md(h), key.data, static_cast<int>(key.size), data.data, data.size, out.data(), &n) || n != out.size())
        cryptoFailed("HMAC");
    return out;
}

SecretBytes aesDecrypt(ByteView key, ByteView iv, ByteView data)
{
    SecretBytes out(data.size + 16);
    aes(key, iv, data, out.data(), false);
    out.resize(data.size, 0);
    return out;
}

Bytes aesEncrypt(ByteView key, ByteView iv, ByteView data)
{
    Bytes out(data.size + 16);
    aes(key, iv, data, out.data(), true);
    out.resize(data.size);
    return out;
}

AesCbc::AesCbc(ByteView key, bool encrypt)
{
    auto* c = EVP_CIPHER_CTX_new();
    ctx_ = c;
    if (!c || EVP_CipherInit_ex(c, aes(key.size, true), nullptr, key.data, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(c, 0) != 1)
        cryptoFailed("AES");
}

AesCbc::~AesCbc() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_)); }

void AesCbc::run(ByteView iv, const uint8_t* in, std::size_t n, uint8_t* out)
{
    auto* c = static_cast<EVP_CIPHER_CTX*>(ctx_);
    int got = 0;
    // A new iv only: the expanded key stays.
    if (n % 16 != 0 || iv.size != 16 || EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, iv.data, -1) != 1 ||
        EVP_CipherUpdate(c, out, &got, in, static_cast<int>(n)) != 1 || static_cast<std::size_t>(got) != n)
        cryptoFailed("AES");
}

Bytes randomBytes(std::size_t n)
{
    Bytes out(n);
    if (n && RAND_bytes(out.data(), static_cast<int>(n)) != 1)
        cryptoFailed("no random bytes");
    return out;
}

bool sameBytes(ByteView a, ByteView b) { return a.size == b.size && CRYPTO_memcmp(a.data, b.data, a.size) == 0; }

std::optional<Bytes> fromBase64(std::string_view text)
{
    std::string clean;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            clean += c;
    if (clean.size() % 4 != 0)
        return std::nullopt;
    Bytes out(clean.size() / 4 * 3 + 1);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0)
        return std::nullopt;
    std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = clean.size(); i > 0 && clean[i - 1] == '=' && size > 0; --i)
        --size;  // the decoder counts the padding as bytes
    out.resize(size);
    return out;
}

std::string toBase64(ByteView bytes)
{
    std::string out(4 * ((bytes.size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data, static_cast<int>(bytes.size));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

SecretBytes passwordBytes(const std::string& utf8)
{
    Bytes out;
    out.reserve(utf8.size() * 2);  // enough: no copy of the password is left behind by a reallocation
    auto unit = [&](uint32_t u) {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 6 && i + 1 < utf8.size()) {
            cp = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu), len = 2;
        } else if ((b >> 4) == 14 && i + 2 < utf8.size()) {
            cp = ((b & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu), len = 3;
        } else if ((b >> 3) == 30 && i + 3 < utf8.size()) {
            cp = ((b & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu),
            len = 4;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    SecretBytes s(std::move(out));
    return s;
}

uint32_t readLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

uint64_t readLe64(const uint8_t* p) { return uint64_t(readLe32(p)) | uint64_t(readLe32(p + 4)) << 32; }

void appendLe32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void appendLe64(Bytes& out, uint64_t v)
{
    appendLe32(out, uint32_t(v));
    appendLe32(out, uint32_t(v >> 32));
}

}  // namespace xl::crypt
