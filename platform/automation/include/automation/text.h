#pragma once
// Text helpers for UTF-8 strings: case mapping and comparison without regard to
// case, as the automation platform compares collection keys and names.

#include <cstddef>
#include <string>
#include <string_view>

namespace automation {

std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);
// Case-folded form used as a lookup key: equal for texts that differ only in case.
std::string foldCase(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
// Negative, zero or positive, comparing folded texts.
int compareNoCase(std::string_view a, std::string_view b);

// Number of characters (code points) in a UTF-8 text.
std::size_t charCount(std::string_view s);

// The length of the well-formed UTF-8 at the start of `s` (no overlong forms, surrogates
// or code points past U+10FFFF): s.size() when all of it is.
std::size_t validUtf8Prefix(std::string_view s);
// The text with each byte that is not part of well-formed UTF-8 replaced by U+FFFD, for
// showing a text that came from outside (a file's name, a part of a damaged file).
std::string toValidUtf8(std::string_view s);

struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
};
struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return equalsNoCase(a, b); }
};

}  // namespace automation
