#include "crypt/file_error.h"
#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace xl::xlsx {
namespace {

// A zip archive with the given entries, as bytes.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    const auto path = std::filesystem::temp_directory_path() / ("xlsx_zip_test_" + std::to_string(::getpid()) + ".zip");
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, data] : entries) {
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, name.c_str(), s, 0);
    }
    zip_close(z);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    std::filesystem::remove(path);
    return b.str();
}

// Sets the uncompressed size of every entry, in the local headers and the central directory.
void patchStatedSize(std::string& zipBytes, uint32_t size)
{
    for (std::size_t i = 0; i + 4 <= zipBytes.size(); ++i) {
        if (std::memcmp(&zipBytes[i], "PK\x03\x04", 4) == 0 && i + 26 <= zipBytes.size())
            std::memcpy(&zipBytes[i + 22], &size, 4);
        else if (std::memcmp(&zipBytes[i], "PK\x01\x02", 4) == 0 && i + 28 <= zipBytes.size())
            std::memcpy(&zipBytes[i + 24], &size, 4);
    }
}

XlsxError::Kind kindOf(const std::function<void()>& f, std::string* message = nullptr)
{
    try {
        f();
    } catch (const XlsxError& e) {
        if (message)
            *message = e.what();
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    return XlsxError::Kind::Refused;
}

TEST(ZipPackage, ReadsEntriesByCaseInsensitivePartName)
{
    ZipPackage pkg(makeZip({{"xl/workbook.xml", "<workbook/>"}, {"[Content_Types].xml", "<Types/>"}}), "book.xlsx");
    EXPECT_EQ(pkg.read("/XL/Workbook.xml"), "<workbook/>");
    EXPECT_TRUE(pkg.contains("[content_types].xml"));
    EXPECT_FALSE(pkg.contains("xl/styles.xml"));
}

TEST(ZipPackage, RefusesDamagedAndHostileFilesNamingThem)
{
    std::string msg;
    EXPECT_EQ(kindOf([] { ZipPackage("this is plain text, no zip", "notes.xlsx"); }, &msg), XlsxError::Kind::Damaged);
    EXPECT_NE(msg.find("notes.xlsx"), std::string::npos);

    std::string truncated = makeZip({{"a.xml", std::string(5000, 'x')}});
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(kindOf([&] { ZipPackage(truncated, "cut.xlsx"); }), XlsxError::Kind::Damaged);

    // An encrypted workbook is a compound document holding the encrypted package; any
    // other compound document is an older binary workbook.
    std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound += std::string(512, '\0');
    EXPECT_EQ(kindOf([&] { ZipPackage(compound, "old.xls"); }, &msg), XlsxError::Kind::Damaged);
    EXPECT_NE(msg.find("older binary"), std::string::npos) << msg;
    for (char c : std::string("EncryptedPackage")) {
        compound += c;
        compound += '\0';
    }
    EXPECT_EQ(kindOf([&] { ZipPackage(compound, "secret.xlsx"); }, &msg), XlsxError::Kind::WrongPassword);

    // An entry that decompresses to more than it states.
    std::string bomb = makeZip({{"xl/sheet.xml", std::string(1 << 20, 'a')}});
    patchStatedSize(bomb, 1000);
    ZipPackage lying(bomb, "bomb.xlsx");
    EXPECT_EQ(kindOf([&] { lying.read("xl/sheet.xml"); }, &msg), XlsxError::Kind::Damaged);
    EXPECT_NE(msg.find("more than its stated size"), std::string::npos) << msg;

    // An entry that claims far more than deflate can give from its compressed size.
    std::string claim = makeZip({{"xl/sheet.xml", std::string(1 << 16, 'a')}});
    patchStatedSize(claim, 2000000000u);
    EXPECT_EQ(kindOf([&] { ZipPackage(claim, "claim.xlsx"); }), XlsxError::Kind::Damaged);

    // The total is bounded.
    ZipLimits small;
    small.maxTotalSize = 100;
    EXPECT_EQ(kindOf([&] { ZipPackage(makeZip({{"a", std::string(80, 'a')}, {"b", std::string(80, 'b')}}), "big.xlsx", small); }),
              XlsxError::Kind::Damaged);
}

// What one workbook may inflate to is bounded by the machine's memory, and the message says so.
TEST(ZipPackage, RefusesAWorkbookLargerThanItsBudget)
{
    EXPECT_GE(inflateBudget(), 256ull << 20);
    EXPECT_LE(inflateBudget(), 4ull << 30);
    ZipLimits limits;
    limits.maxTotalSize = 3 << 20;
    const std::string bomb = makeZip({{"xl/worksheets/sheet1.xml", std::string(5 << 20, ' ')}, {"a.xml", "<a/>"}});
    EXPECT_LT(bomb.size(), 30000u);
    std::string msg;
    EXPECT_EQ(kindOf([&] { ZipPackage(bomb, "bomb.xlsx", limits); }, &msg), XlsxError::Kind::Damaged);
    EXPECT_EQ(msg, "'bomb.xlsx': decompresses to 6 MB, more than the 3 MB one workbook may take on this machine "
                   "(half its available memory)");
}

// A large part that inflates far more than real ones (a bomb of repeated text that deflate
// could give) is refused by name before a byte of it is inflated; a large part that
// compresses as real ones do is read.
TEST(ZipPackage, RefusesALargePartThatInflatesOverAHundredTimes)
{
    ZipLimits limits;
    limits.largePart = 1 << 20;
    std::string msg;
    const std::string bomb = makeZip({{"xl/worksheets/sheet1.xml", std::string(3 << 20, 'x')}, {"a.xml", "<a/>"}});
    EXPECT_EQ(kindOf([&] { ZipPackage(bomb, "bomb.xlsx", limits); }, &msg), XlsxError::Kind::Damaged);
    EXPECT_EQ(msg.rfind("'bomb.xlsx': part 'xl/worksheets/sheet1.xml' inflates to 3 MB, more than 100 times its "
                        "compressed size (", 0), 0u) << msg;
    std::string cells;
    for (uint32_t i = 0, x = 12345; cells.size() < (3u << 20); ++i) {
        x = x * 1103515245u + 12345u;
        cells += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(x >> 8) + "</v></c>";
    }
    ZipPackage real(makeZip({{"xl/worksheets/sheet1.xml", cells}}), "real.xlsx", limits);
    EXPECT_EQ(real.read("xl/worksheets/sheet1.xml").size(), cells.size());
}

// Every workbook of the corpus stays below the ratio, in every part whatever its size.
TEST(ZipPackage, CorpusPartsInflateLessThanAHundredTimes)
{
    ZipLimits limits;
    limits.largePart = 0;
    int checked = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(KELVOR_CORPUS_DIR)) {
        if (f.path().extension() != ".xlsx" || f.path().string().find("/encrypted/") != std::string::npos)
            continue;
        const std::string bytes = ZipPackage::readFile(f.path());
        if (bytes.rfind("PK", 0) != 0)
            continue;  // the corpus's damaged files
        try {
            ZipPackage pkg(bytes, f.path().string(), limits);
            ++checked;
        } catch (const XlsxError& e) {
            EXPECT_EQ(std::string(e.what()).find("times its compressed size"), std::string::npos) << e.what();
        }
    }
    EXPECT_GT(checked, 500);
}

// An entry whose name climbs out of the package would be carried into every saved copy.
TEST(ZipPackage, RefusesEntriesThatLeaveThePackage)
{
    for (const char* name : {"../../x", "xl/../../evil.xml", "..\\x", "./../x", "xl/./../../x"}) {
        std::string msg;
        EXPECT_EQ(kindOf([&] { ZipPackage(makeZip({{"xl/workbook.xml", "<w/>"}, {name, "x"}}), "book.xlsx"); }, &msg),
                  XlsxError::Kind::Damaged)
            << name;
        EXPECT_EQ(msg, std::string("'book.xlsx': holds an entry named '") + name + "', which points outside the package");
    }
    ZipPackage inside(makeZip({{"xl/../x.xml", "x"}, {"a..b/c.xml", "y"}}), "book.xlsx");
    EXPECT_EQ(inside.entries().size(), 2u);
}

TEST(ZipPackage, MissingFileIsNotFound)
{
    EXPECT_EQ(kindOf([] { ZipPackage::openFile("/nonexistent/folder/book.xlsx"); }), XlsxError::Kind::NotFound);
}

TEST(XmlPart, RefusesDocumentTypesAndMalformedXml)
{
    pugi::xml_document doc;
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
        "<workbook>&lol2;</workbook>";
    std::string msg;
    EXPECT_EQ(kindOf([&] { parseXml(doc, laughs, "xl/workbook.xml"); }, &msg), XlsxError::Kind::Damaged);
    EXPECT_NE(msg.find("xl/workbook.xml"), std::string::npos);
    EXPECT_EQ(kindOf([&] { parseXml(doc, "<workbook><sheets></workbook>", "xl/workbook.xml"); }), XlsxError::Kind::Damaged);
    EXPECT_NO_THROW(parseXml(doc, "<x:workbook xmlns:x=\"u\"><x:sheets/></x:workbook>", "w"));
    EXPECT_TRUE(child(doc.document_element(), "sheets"));
}

// Characters XML does not allow are written as the format's escapes, so every written
// part parses, and read back as they were.
TEST(XmlPart, EscapesWhatXmlCannotHold)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a\x01" "b", "a_x0001_b"},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", "_xFFFE_|_xFFFF_"},
        {"\xED\xA0\x80", "_xD800_"},
        {"\xEF\xBC\x81 \xED\x9F\xBF", "\xEF\xBC\x81 \xED\x9F\xBF"},  // U+FF01 and U+D7FF are allowed
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(escaped(text), written);
        EXPECT_EQ(unescapeOoxml(escaped(text)), text);
    }
}

}  // namespace
}  // namespace xl::xlsx
