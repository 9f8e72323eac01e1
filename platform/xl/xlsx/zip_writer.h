#pragma once
// Writes a zip container to a temporary file beside the target and renames it over
// the target only when everything was written, so a failed save leaves the old file.

#include <cstdint>
#include <memory>
#include <string>

struct zip;

namespace xl::xlsx {

class ZipPackage;

class ZipWriter {
public:
    // Throws XlsxError (NoPermission) when the target is a read-only file.
    explicit ZipWriter(std::string target);
    ~ZipWriter();  // discards the temporary file unless commit() succeeded
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const std::string& name, std::string content);
    // Copies an entry's compressed bytes unchanged.
    void copy(const ZipPackage& from, uint64_t index, const std::string& name);
    // Closes the archive and moves it over the target; throws XlsxError on failure.
    void commit();

private:
    std::string target_;
    std::string temp_;
    zip* archive_ = nullptr;
    bool committed_ = false;
};

}  // namespace xl::xlsx
