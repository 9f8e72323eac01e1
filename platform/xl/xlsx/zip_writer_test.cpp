#include "crypt/file_error.h"
#include "xlsx/zip_package.h"
#include "xlsx/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace xl::xlsx {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    return b.str();
}

TEST(ZipWriter, ReplacesTheTargetOnlyWhenCommitted)
{
    const fs::path dir = fs::temp_directory_path() / ("xlsx_writer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "book.xlsx";
    std::ofstream(target) << "previous";

    {
        ZipWriter w(target.string());
        w.add("a.xml", "<a/>");
        // Abandoned, as a save that fails part-way is.
    }
    EXPECT_EQ(slurp(target), "previous");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file left

    {
        ZipWriter w(target.string());
        w.add("a.xml", "<a/>");
        w.commit();
    }
    ZipPackage pkg(slurp(target), "book.xlsx");
    EXPECT_EQ(pkg.read("a.xml"), "<a/>");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_THROW(ZipWriter((dir / "no/such/folder/book.xlsx").string()).commit(), XlsxError);
    fs::remove_all(dir);
}

// A read-only file is refused as such, not replaced by the rename; the mode decides, as
// the superuser could write into it.
TEST(ZipWriter, RefusesAReadOnlyTarget)
{
    const fs::path dir = fs::temp_directory_path() / ("xlsx_writer_ro_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "locked.xlsx";
    std::ofstream(target) << "previous";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        ZipWriter w(target.string());
        ADD_FAILURE() << "no error";
    } catch (const XlsxError& e) {
        EXPECT_EQ(e.kind(), XlsxError::Kind::NoPermission);
        EXPECT_EQ(std::string(e.what()), "'" + target.string() + "' cannot be saved: the file is read-only");
    }
    EXPECT_EQ(slurp(target), "previous");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace xl::xlsx
