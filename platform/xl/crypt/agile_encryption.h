#pragma once
// The agile form of an encrypted package: an XML descriptor in EncryptionInfo, a key
// derived from the password with an iterated hash (SHA-512 as written today), the
// package's secret key encrypted under it, a password verifier, AES-CBC over 4096-byte
// segments and an HMAC over the whole encrypted stream.

#include "crypt/crypto.h"

#include "xl/loader.h"

#include <memory>
#include <string>
#include <string_view>

namespace xl::crypt {

// What a save needs to encrypt under a password again without the password: the salt
// and spin count of the password key and the iterated hash they gave.
class PasswordKey : public BookKey {
public:
    PasswordKey(Hash hash, Bytes salt, uint32_t spinCount, SecretBytes spun)
        : hash(hash), salt(std::move(salt)), spinCount(spinCount), spun(std::move(spun))
    {
    }
    Hash hash;
    Bytes salt;
    uint32_t spinCount;
    SecretBytes spun;  // the iterated hash of salt and password
};

// The spin count and salt size this program writes.
inline constexpr uint32_t kSpinCount = 100000;

// A new key for `password` (AES-256, SHA-512, a fresh salt).
std::shared_ptr<const PasswordKey> makePasswordKey(const std::string& password);

struct Decrypted {
    std::string package;
    std::shared_ptr<const PasswordKey> key;  // for saving again
};

// `info` is the whole EncryptionInfo stream, `stream` the whole EncryptedPackage stream.
// Without a password, `known` (the key the file was saved with, if this process saved
// it) may open it. Throws XlsxError: WrongPassword when neither fits, Damaged (without
// the file's name) for a descriptor or stream that cannot be used.
Decrypted decryptAgile(std::string_view info, std::string_view stream, const std::string& password,
                       const PasswordKey* known = nullptr);

// The EncryptionInfo and EncryptedPackage streams for `package` under `key`.
struct Encrypted {
    std::string info;
    std::string stream;
};
Encrypted encryptAgile(std::string_view package, const PasswordKey& key);

}  // namespace xl::crypt
