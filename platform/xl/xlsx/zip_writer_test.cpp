#include "crypt/file_error.h"
#include "xlsx/zip_package.h"
#include "xlsx/zip_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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


// A link is saved through: the file it points to is replaced (atomically, beside it), the
// link stays a link, also along a chain of relative links and to a file not there yet.
TEST(ZipWriter, SavesThroughASymbolicLink)
{
    const fs::path dir = fs::temp_directory_path() / ("xlsx_writer_link_" + std::to_string(::getpid()));
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real/book.xlsx") << "previous";
    fs::create_symlink("real/book.xlsx", dir / "link1.xlsx");
    fs::create_symlink("link1.xlsx", dir / "link2.xlsx");
    fs::create_symlink(dir / "real/new.xlsx", dir / "dangling.xlsx");
    const std::pair<const char*, const char*> cases[] = {
        {"link1.xlsx", "real/book.xlsx"}, {"link2.xlsx", "real/book.xlsx"}, {"dangling.xlsx", "real/new.xlsx"}};
    for (const auto& [link, file] : cases) {
        ZipWriter w((dir / link).string());
        w.add("a.xml", std::string("<a>") + link + "</a>");
        w.commit();
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        EXPECT_EQ(ZipPackage(slurp(dir / file), file).read("a.xml"), std::string("<a>") + link + "</a>");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 2);  // no temporary left
    fs::remove_all(dir);
}

// A folder, a named pipe or a device is no place for a workbook: refused by name, left as it was.
TEST(ZipWriter, RefusesWhatIsNotAFile)
{
    const fs::path dir = fs::temp_directory_path() / ("xlsx_writer_kind_" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder.xlsx");
    ASSERT_EQ(::mkfifo((dir / "pipe.xlsx").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe.xlsx", dir / "to-pipe.xlsx");
    const std::pair<std::string, const char*> cases[] = {{(dir / "folder.xlsx").string(), "it is a folder"},
                                                         {(dir / "pipe.xlsx").string(), "it is a named pipe, not a file"},
                                                         {(dir / "to-pipe.xlsx").string(), "it is a named pipe, not a file"},
                                                         {"/dev/null", "it is a device, not a file"}};
    for (const auto& [target, why] : cases) {
        try {
            ZipWriter w(target);
            ADD_FAILURE() << target;
        } catch (const XlsxError& e) {
            EXPECT_EQ(e.kind(), XlsxError::Kind::WriteFailed);
            EXPECT_EQ(std::string(e.what()), "'" + target + "' cannot be saved: " + why);
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.xlsx"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.xlsx"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace xl::xlsx
