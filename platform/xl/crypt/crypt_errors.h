#pragma once
// The faults of an encrypted file, before the file's name is known: the caller that
// read the file adds it (see encrypted_package.cpp). No message holds the password.

#include "crypt/file_error.h"

#include <string>

namespace xl::crypt {

// A password that is missing or does not fit: the one fault another password can mend.
[[noreturn]] inline void wrongPassword(bool given)
{
    throw xlsx::XlsxError(xlsx::XlsxError::Kind::WrongPassword,
                          given ? "is protected by a password, and the password given does not open it"
                                : "is protected by a password, and none was given");
}

// A container, descriptor or stream that cannot be used.
[[noreturn]] inline void unusable(const std::string& what) { xlsx::fail(what); }

}  // namespace xl::crypt
