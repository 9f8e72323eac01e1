#include "xl/xlsx/xlsx_error.h"
#include "xl/xlsx/zip_package.h"
#include "xl/xlsx/zip_writer.h"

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

}  // namespace
}  // namespace xl::xlsx
