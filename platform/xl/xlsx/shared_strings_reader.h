#pragma once
// Streams the shared strings part through expat: the part is never held whole, and
// one string's text is bounded (read_limits.h).

#include <string>
#include <unordered_map>
#include <vector>

namespace xl::xlsx {

class ZipPackage;

// Appends the part's strings to `strings`. Strings with formatting runs or phonetic
// text also go into `rich`: their plain text and their <si> element written out again,
// so that a save can keep the formatting. Throws XlsxError naming the part.
void readSharedStringsPart(const ZipPackage& pkg, const std::string& part, std::vector<std::string>& strings,
                           std::unordered_map<std::string, std::string>& rich);

}  // namespace xl::xlsx
