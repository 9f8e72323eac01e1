#pragma once
// What goes wrong while reading or writing a workbook file. The message names the
// file and the fault; the host turns it into an automation error for its caller.
// It sits here, below the package reader, so that the decryption can throw it too.

#include <stdexcept>
#include <string>

namespace xl::xlsx {

class XlsxError : public std::runtime_error {
public:
    enum class Kind {
        Damaged,        // not a zip, a missing or malformed part, values outside the grid
        WrongPassword,  // an encrypted file: decryption is not supported
        NotFound,       // the file does not exist
        NoPermission,   // the file may not be read
        Refused,        // a location this host does not open (a network URL)
        WriteFailed,    // the target could not be written
    };
    XlsxError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// A fault inside one part, before the file name is known to the thrower;
// the package reader adds the file name when it passes it on.
[[noreturn]] inline void fail(const std::string& what)
{
    throw XlsxError(XlsxError::Kind::Damaged, what);
}

}  // namespace xl::xlsx
