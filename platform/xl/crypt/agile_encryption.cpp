#include "crypt/agile_encryption.h"

#include "crypt/crypt_errors.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace xl::crypt {

namespace {

// The fixed block keys that make the different keys and ivs from one hash.
const uint8_t kVerifierInputBlock[] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
const uint8_t kVerifierValueBlock[] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
const uint8_t kKeyValueBlock[] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
const uint8_t kHmacKeyBlock[] = {0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
const uint8_t kHmacValueBlock[] = {0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

constexpr std::size_t kSegment = 4096;
constexpr std::size_t kBlock = 16;  // AES
constexpr const char* kEncryptionNs = "http://schemas.microsoft.com/office/2006/encryption";
constexpr const char* kPasswordNs = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
constexpr const char* kCertificateNs = "http://schemas.microsoft.com/office/2006/keyEncryptor/certificate";

// `bytes` cut or padded with 0x36 to `n`.
SecretBytes fitted(SecretBytes bytes, std::size_t n)
{
    bytes.resize(n, 0x36);
    return bytes;
}

std::string_view localName(const char* name)
{
    std::string_view n(name);
    const auto colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

pugi::xml_node child(pugi::xml_node parent, std::string_view name)
{
    for (auto c : parent.children())
        if (localName(c.name()) == name)
            return c;
    return {};
}

// The cipher settings of <keyData> or <p:encryptedKey>.
struct CipherParams {
    std::size_t keyBytes = 0;
    Hash hash = Hash::Sha1;
    Bytes salt;
};

Bytes base64Attribute(pugi::xml_node n, const char* name)
{
    const auto a = n.attribute(name);
    if (!a)
        unusable(std::string("has an encryption descriptor without '") + name + "'");
    auto b = fromBase64(a.value());
    if (!b)
        unusable(std::string("has an encryption descriptor whose '") + name + "' is not base64");
    return std::move(*b);
}

uint64_t numberAttribute(pugi::xml_node n, const char* name)
{
    const auto a = n.attribute(name);
    const std::string v = a.value();
    if (!a || v.empty() || v.size() > 12 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        unusable(std::string("has an encryption descriptor without a number in '") + name + "'");
    return std::stoull(v);
}

CipherParams cipherParams(pugi::xml_node n)
{
    const std::string cipher = n.attribute("cipherAlgorithm").value();
    if (cipher != "AES")
        unusable("is encrypted with a cipher this program does not know ('" + cipher + "')");
    const std::string chaining = n.attribute("cipherChaining").value();
    if (chaining != "ChainingModeCBC")
        unusable("is encrypted with a cipher chaining this program does not know ('" + chaining + "')");
    const std::string hashText = n.attribute("hashAlgorithm").value();
    const auto hash = hashNamed(hashText);
    if (!hash)
        unusable("is encrypted with a hash this program does not know ('" + hashText + "')");
    CipherParams p;
    p.hash = *hash;
    if (numberAttribute(n, "hashSize") != hashSize(*hash))
        unusable("has an encryption descriptor whose hash size does not match its hash");
    const uint64_t keyBits = numberAttribute(n, "keyBits");
    if (keyBits != 128 && keyBits != 192 && keyBits != 256)
        unusable("has an encryption descriptor whose key size (" + std::to_string(keyBits) + " bits) does not fit AES");
    p.keyBytes = keyBits / 8;
    if (numberAttribute(n, "blockSize") != kBlock)
        unusable("has an encryption descriptor whose block size does not fit AES");
    p.salt = base64Attribute(n, "saltValue");
    if (p.salt.empty() || numberAttribute(n, "saltSize") != p.salt.size())
        unusable("has an encryption descriptor whose salt does not match its stated size");
    return p;
}

struct Descriptor {
    CipherParams keyData;
    bool hasIntegrity = false;
    Bytes encryptedHmacKey, encryptedHmacValue;
    CipherParams passwordKey;
    uint32_t spinCount = 0;
    Bytes verifierInput, verifierValue, keyValue;
};

Descriptor parse(std::string_view info)
{
    // Version 4.4, a reserved word, then the XML.
    if (info.size() < 8)
        unusable("has an EncryptionInfo stream that is cut short");
    pugi::xml_document doc;
    if (!doc.load_buffer(info.data() + 8, info.size() - 8, pugi::parse_default, pugi::encoding_utf8))
        unusable("has an encryption descriptor that is not XML");
    const auto root = doc.document_element();
    if (localName(root.name()) != "encryption")
        unusable("has an encryption descriptor this program does not know");
    Descriptor d;
    const auto keyData = child(root, "keyData");
    if (!keyData)
        unusable("has an encryption descriptor without its key data");
    d.keyData = cipherParams(keyData);
    if (const auto integrity = child(root, "dataIntegrity")) {
        d.hasIntegrity = true;
        d.encryptedHmacKey = base64Attribute(integrity, "encryptedHmacKey");
        d.encryptedHmacValue = base64Attribute(integrity, "encryptedHmacValue");
    }
    pugi::xml_node key;
    for (auto enc : child(root, "keyEncryptors").children())
        if (localName(enc.name()) == "keyEncryptor" && std::strcmp(enc.attribute("uri").value(), kPasswordNs) == 0)
            key = child(enc, "encryptedKey");
    if (!key)
        unusable("is encrypted for certificates, not with a password");
    d.passwordKey = cipherParams(key);
    const uint64_t spin = numberAttribute(key, "spinCount");
    if (spin > 10000000)
        unusable("has an encryption descriptor whose spin count is beyond the allowed 10,000,000");
    d.spinCount = static_cast<uint32_t>(spin);
    d.verifierInput = base64Attribute(key, "encryptedVerifierHashInput");
    d.verifierValue = base64Attribute(key, "encryptedVerifierHashValue");
    d.keyValue = base64Attribute(key, "encryptedKeyValue");
    if (d.passwordKey.keyBytes != d.keyData.keyBytes)
        unusable("has an encryption descriptor whose key sizes do not agree");
    for (const Bytes* b : {&d.verifierInput, &d.verifierValue, &d.keyValue, &d.encryptedHmacKey, &d.encryptedHmacValue})
        if (b->size() % kBlock != 0)
            unusable("has an encryption descriptor with a value that is not a whole number of cipher blocks");
    if (d.keyValue.size() < d.keyData.keyBytes)
        unusable("has an encryption descriptor whose encrypted key is shorter than its key size");
    if (d.verifierValue.size() < hashSize(d.passwordKey.hash) ||
        (d.hasIntegrity && (d.encryptedHmacKey.size() < hashSize(d.keyData.hash) ||
                            d.encryptedHmacValue.size() < hashSize(d.keyData.hash))))
        unusable("has an encryption descriptor with a value shorter than its hash");
    return d;
}

// The key for one purpose from the iterated hash: H(spun + block), cut or padded to size.
SecretBytes purposeKey(Hash h, const SecretBytes& spun, const uint8_t (&block)[8], std::size_t keyBytes)
{
    return fitted(digest(h, {spun, ByteView(block, 8)}), keyBytes);
}

SecretBytes blockIv(Hash h, const Bytes& salt, ByteView block) { return fitted(digest(h, {salt, block}), kBlock); }

Bytes segmentIndex(uint32_t i)
{
    Bytes b;
    appendLe32(b, i);
    return b;
}

// AES-CBC over each 4096-byte segment, each with its own iv.
void cryptSegments(AesCbc& aes, Hash h, const Bytes& salt, const uint8_t* in, std::size_t n, uint8_t* out)
{
    for (std::size_t at = 0, i = 0; at < n; at += kSegment, ++i) {
        const std::size_t len = std::min(kSegment, n - at);
        aes.run(blockIv(h, salt, segmentIndex(static_cast<uint32_t>(i))), in + at, len, out + at);
    }
}

std::string encryptionXml(const Bytes& dataSalt, const Bytes& hmacKey, const Bytes& hmacValue, const PasswordKey& key,
                          const Bytes& verifierInput, const Bytes& verifierValue, const Bytes& keyValue)
{
    const std::string hs = std::to_string(hashSize(key.hash));
    const std::string common = "blockSize=\"16\" keyBits=\"256\" hashSize=\"" + hs +
                               "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" +
                               hashName(key.hash) + "\"";
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    x += std::string("<encryption xmlns=\"") + kEncryptionNs + "\" xmlns:p=\"" + kPasswordNs + "\" xmlns:c=\"" + kCertificateNs + "\">";
    x += "<keyData saltSize=\"" + std::to_string(dataSalt.size()) + "\" " + common + " saltValue=\"" + toBase64(dataSalt) + "\"/>";
    x += "<dataIntegrity encryptedHmacKey=\"" + toBase64(hmacKey) + "\" encryptedHmacValue=\"" + toBase64(hmacValue) + "\"/>";
    x += std::string("<keyEncryptors><keyEncryptor uri=\"") + kPasswordNs + "\">";
    x += "<p:encryptedKey spinCount=\"" + std::to_string(key.spinCount) + "\" saltSize=\"" + std::to_string(key.salt.size()) +
         "\" " + common + " saltValue=\"" + toBase64(key.salt) + "\" encryptedVerifierHashInput=\"" +
         toBase64(verifierInput) + "\" encryptedVerifierHashValue=\"" + toBase64(verifierValue) +
         "\" encryptedKeyValue=\"" + toBase64(keyValue) + "\"/>";
    x += "</keyEncryptor></keyEncryptors></encryption>";
    return x;
}

// A multiple of the block size, padded with zeros.
SecretBytes padded(ByteView b)
{
    SecretBytes out(b.data, b.size);
    out.resize((b.size + kBlock - 1) / kBlock * kBlock, 0);
    return out;
}

}  // namespace

std::shared_ptr<const PasswordKey> makePasswordKey(const std::string& password)
{
    Bytes salt = randomBytes(16);
    SecretBytes spun = spinHash(Hash::Sha512, salt, passwordBytes(password), kSpinCount);
    return std::make_shared<PasswordKey>(Hash::Sha512, std::move(salt), kSpinCount, std::move(spun));
}

Decrypted decryptAgile(std::string_view info, std::string_view stream, const std::string& password,
                       const PasswordKey* known)
{
    const Descriptor d = parse(info);
    if (stream.size() < 8)
        unusable("has an EncryptedPackage stream that is cut short");
    const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
    const uint64_t size = readLe64(data);
    const uint64_t available = stream.size() - 8;
    if (size > available || (size + kBlock - 1) / kBlock * kBlock > available)
        unusable("has an EncryptedPackage stream that is cut short");
    const auto& pk = d.passwordKey;
    const bool byKnownKey = password.empty() && known && known->hash == pk.hash && known->salt == pk.salt &&
                            known->spinCount == d.spinCount;
    if (password.empty() && !byKnownKey)
        wrongPassword(false);

    // The password key, checked by the verifier before anything else is decrypted.
    SecretBytes spun = byKnownKey ? known->spun : spinHash(pk.hash, pk.salt, passwordBytes(password), d.spinCount);
    const SecretBytes pkIv = fitted(SecretBytes(Bytes(pk.salt)), kBlock);
    SecretBytes input = aesDecrypt(purposeKey(pk.hash, spun, kVerifierInputBlock, pk.keyBytes), pkIv, d.verifierInput);
    input.resize(std::min(input.size(), pk.salt.size()), 0);
    SecretBytes value = aesDecrypt(purposeKey(pk.hash, spun, kVerifierValueBlock, pk.keyBytes), pkIv, d.verifierValue);
    value.resize(hashSize(pk.hash), 0);
    if (!sameBytes(digest(pk.hash, {input}), value))
        wrongPassword(true);
    SecretBytes secret = aesDecrypt(purposeKey(pk.hash, spun, kKeyValueBlock, pk.keyBytes), pkIv, d.keyValue);
    secret.resize(d.keyData.keyBytes, 0);

    // The whole stream's integrity, before a byte of it is decrypted and read.
    const auto& kd = d.keyData;
    if (d.hasIntegrity) {
        SecretBytes hmacKey = aesDecrypt(secret, blockIv(kd.hash, kd.salt, ByteView(kHmacKeyBlock, 8)), d.encryptedHmacKey);
        hmacKey.resize(hashSize(kd.hash), 0);
        SecretBytes expected = aesDecrypt(secret, blockIv(kd.hash, kd.salt, ByteView(kHmacValueBlock, 8)), d.encryptedHmacValue);
        expected.resize(hashSize(kd.hash), 0);
        if (!sameBytes(hmac(kd.hash, hmacKey, stream), expected))
            unusable("fails its integrity check: the encrypted package was changed or damaged");
    }

    const std::size_t n = static_cast<std::size_t>((size + kBlock - 1) / kBlock * kBlock);
    Decrypted out;
    out.package.resize(n);
    AesCbc aes(secret, false);
    cryptSegments(aes, kd.hash, kd.salt, data + 8, n, reinterpret_cast<uint8_t*>(out.package.data()));
    out.package.resize(static_cast<std::size_t>(size));
    // The key a save writes with: this one when it is what this program writes, else a new one.
    if (pk.hash == Hash::Sha512 && pk.keyBytes == 32)
        out.key = std::make_shared<PasswordKey>(pk.hash, pk.salt, d.spinCount, std::move(spun));
    else
        out.key = makePasswordKey(password);
    return out;
}

Encrypted encryptAgile(std::string_view package, const PasswordKey& key)
{
    const Hash h = key.hash;
    const Bytes dataSalt = randomBytes(16);
    const SecretBytes secret(randomBytes(32));

    // The package: its size, then its segments padded to whole blocks.
    Encrypted out;
    const std::size_t n = (package.size() + kBlock - 1) / kBlock * kBlock;
    out.stream.assign(8 + n, '\0');
    Bytes sizeField;
    appendLe64(sizeField, package.size());
    std::memcpy(out.stream.data(), sizeField.data(), 8);
    auto* body = reinterpret_cast<uint8_t*>(out.stream.data() + 8);
    std::memcpy(body, package.data(), package.size());
    AesCbc aes(secret, true);
    cryptSegments(aes, h, dataSalt, body, n, body);

    const SecretBytes hmacKey(randomBytes(hashSize(h)));
    const SecretBytes hmacValue = hmac(h, hmacKey, out.stream);
    const Bytes encHmacKey = aesEncrypt(secret, blockIv(h, dataSalt, ByteView(kHmacKeyBlock, 8)), padded(hmacKey));
    const Bytes encHmacValue = aesEncrypt(secret, blockIv(h, dataSalt, ByteView(kHmacValueBlock, 8)), padded(hmacValue));

    const SecretBytes iv = fitted(SecretBytes(Bytes(key.salt)), kBlock);
    const Bytes verifier = randomBytes(16);
    const Bytes encInput = aesEncrypt(purposeKey(h, key.spun, kVerifierInputBlock, 32), iv, padded(verifier));
    const Bytes encValue = aesEncrypt(purposeKey(h, key.spun, kVerifierValueBlock, 32), iv, padded(digest(h, {verifier})));
    const Bytes encKey = aesEncrypt(purposeKey(h, key.spun, kKeyValueBlock, 32), iv, padded(secret));

    Bytes head;
    appendLe32(head, 0x00040004);  // version 4.4
    appendLe32(head, 0x40);        // reserved
    out.info.assign(head.begin(), head.end());
    out.info += encryptionXml(dataSalt, encHmacKey, encHmacValue, key, encInput, encValue, encKey);
    return out;
}

}  // namespace xl::crypt
