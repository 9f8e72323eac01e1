#pragma once
// A zip container read from memory, with bounds against damaged and hostile files:
// every entry must decompress to exactly the size its directory states, no entry may
// claim more than deflate can produce from its compressed size, and the total that
// the whole file decompresses to is capped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

namespace xl::xlsx {

// What one workbook may decompress to: half the memory the machine has available now,
// at least 256 MiB and at most 4 GiB.
uint64_t inflateBudget();

// Limits; the defaults suit real workbooks with room to spare.
struct ZipLimits {
    uint64_t maxTotalSize = inflateBudget();  // sum of the stated sizes of all entries
    uint64_t maxEntrySize = 2ull << 30;
    uint64_t maxEntries = 100000;
    // deflate cannot expand more than about 1032 : 1; more than this is a lie.
    uint64_t maxRatio = 1100;
    // A part this large that inflates more than `maxLargeRatio` times is a bomb of
    // repeated text: real parts of that size compress about 5 to 20 times.
    uint64_t largePart = 100ull << 20;
    uint64_t maxLargeRatio = 100;
};

class ZipPackage {
public:
    struct Entry {
        std::string name;      // as stored in the archive
        uint64_t size = 0;     // uncompressed, as the directory states it
        uint64_t compressedSize = 0;
        uint64_t index = 0;    // libzip's index
    };

    // Takes the whole file's bytes. Throws XlsxError (naming `displayName`) when the
    // bytes are no zip archive or its directory breaks the limits.
    ZipPackage(std::string bytes, std::string displayName, ZipLimits limits = {});
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Reads the file at `path`; throws XlsxError for a missing or unreadable file.
    static std::unique_ptr<ZipPackage> openFile(const std::string& path, ZipLimits limits = {});
    // The whole file's bytes, with the same errors.
    static std::string readFile(const std::string& path);

    const std::string& displayName() const { return displayName_; }
    const std::vector<Entry>& entries() const { return entries_; }
    // Part names compare without regard to case, with or without the leading "/".
    const Entry* find(std::string_view partName) const;
    bool contains(std::string_view partName) const { return find(partName) != nullptr; }

    // The entry's bytes; throws XlsxError when it is missing, damaged or larger than it says.
    std::string read(std::string_view partName) const;
    // Hands the entry's bytes to `sink` in pieces, with the same checks.
    void stream(std::string_view partName, const std::function<void(const char*, std::size_t)>& sink) const;

    // The archive, for copying entries unchanged into a new one.
    zip* handle() const { return archive_; }

private:
    void streamEntry(const Entry& e, const std::function<void(const char*, std::size_t)>& sink) const;

    std::string bytes_;
    std::string displayName_;
    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> byName_;  // folded name -> entries_ index
};

// The name under which a part is looked up: without a leading "/", lower case ASCII.
std::string foldPartName(std::string_view partName);

}  // namespace xl::xlsx
