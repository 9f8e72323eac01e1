#pragma once
// Password-protected workbook files: a compound file holding the encryption's
// description (EncryptionInfo) and the encrypted package (EncryptedPackage). The
// package is decrypted and encrypted in memory only; its plain bytes never reach a file.

#include "xl/loader.h"

#include <memory>
#include <string>
#include <string_view>

namespace xl::crypt {

struct OpenedPackage {
    std::string package;                // the plain zip package
    std::shared_ptr<const BookKey> key;  // to encrypt the book's saves with
};

// Decrypts the package of an encrypted file (agile or standard form). Throws XlsxError
// naming `file`: WrongPassword when the password is missing or does not fit, Damaged
// for anything that cannot be read. Without a password, a file this process saved
// under a key that is still held (see rememberKey) opens with that key.
OpenedPackage openEncryptedPackage(std::string_view fileBytes, const std::string& password, const std::string& file);

// The bytes of an encrypted file (agile form) holding `package`.
std::string sealPackage(std::string_view package, const BookKey& key);

// The file at `path` was saved encrypted under `key` (null: saved without one). Only a
// weak reference is kept: once no book holds the key, the file needs its password again.
// So a program can reopen the copy it saved of a book that is open with its password.
void rememberKey(const std::string& path, const std::shared_ptr<const BookKey>& key);

// A key for `password`, derived once (deliberately slow).
std::shared_ptr<const BookKey> keyForPassword(const std::string& password);

}  // namespace xl::crypt
