// Password-protected workbooks through the host: files encrypted by another tool
// (corpus/encrypted, made by tools/encrypted-fixtures), saves that encrypt, and damaged
// or hostile encrypted files.

#include "crypt/compound_file.h"

#include "xl/application.h"
#include "xl/constants.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include <automation/error.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace xl::crypt {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KELVOR_CORPUS_DIR) / "encrypted";
const std::string kPassword = "Grüße-2026";  // of both fixtures

class EncryptedWorkbook : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kelvor-encrypted-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The number of the error the call raised (0 for none), its text in `message`.
    int32_t errorOf(const std::function<void()>& f)
    {
        message.clear();
        try {
            f();
        } catch (const automation::AutomationError& e) {
            message = e.description();
            return e.number();
        }
        return 0;
    }
    WorkbookPtr open(const fs::path& file, const std::string& password = kPassword)
    {
        return app->Workbooks()->Open(file.string(), {}, false, password);
    }
    static double valueAt(const WorkbookPtr& wb, const std::string& a1)
    {
        return wb->Worksheets()->worksheet(1)->Range(a1)->Value2().toDouble();
    }
    static std::string bytesOf(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

    std::shared_ptr<Application> app = Application::create();
    fs::path dir;
    std::string message;
};

TEST_F(EncryptedWorkbook, OpensAnotherToolsFilesWithTheRightPasswordOnly)
{
    for (const char* name : {"agile.xlsx", "standard.xlsx"}) {
        SCOPED_TRACE(name);
        const fs::path file = kFixtures / name;
        for (const std::string& wrong : {std::string(), std::string("grüße-2026"), std::string("Grusse-2026")}) {
            EXPECT_EQ(errorOf([&] { open(file, wrong); }), err::WrongPassword) << message;
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            if (!wrong.empty()) {
                EXPECT_EQ(message.find(wrong), std::string::npos) << message;
            }
            EXPECT_EQ(app->Workbooks()->Count(), 0);
        }
        auto wb = open(file);
        EXPECT_EQ(valueAt(wb, "A1"), 5);
        EXPECT_EQ(valueAt(wb, "A3"), 11);
        EXPECT_TRUE(wb->HasPassword());
        wb->Close(false);
    }
    // A password given for a plain file is not needed and not kept.
    auto plain = open(kFixtures / "plain.xlsx");
    EXPECT_FALSE(plain->HasPassword());
}

TEST_F(EncryptedWorkbook, SavesEncryptedWithThePasswordItWasOpenedWithOrGiven)
{
    fs::copy_file(kFixtures / "standard.xlsx", dir / "Book.xlsx");
    auto wb = open(dir / "Book.xlsx");
    wb->Worksheets()->worksheet(1)->Range("A1")->setValue(automation::Variant(7.0));
    wb->Save();
    wb->SaveCopyAs((dir / "Copy.xlsx").string());
    wb->SaveAs((dir / "Renamed.xlsx").string());
    wb->SaveAs((dir / "Other.xlsx").string(), std::string("another one"));
    wb->Close(false);
    for (const char* name : {"Book.xlsx", "Copy.xlsx", "Renamed.xlsx", "Other.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string bytes = bytesOf(dir / name);
        EXPECT_TRUE(isCompoundFile(bytes));
        EXPECT_EQ(bytes.find("worksheets/sheet1.xml"), std::string::npos);  // nothing of the package in the clear
        const std::string password = std::string(name) == "Other.xlsx" ? "another one" : kPassword;
        EXPECT_EQ(errorOf([&] { open(dir / name, ""); }), err::WrongPassword);
        EXPECT_EQ(errorOf([&] { open(dir / name, password + "x"); }), err::WrongPassword);
        auto again = open(dir / name, password);
        EXPECT_EQ(valueAt(again, "A1"), 7);
        EXPECT_EQ(valueAt(again, "A3"), 13);
        again->Close(false);
    }

    // A new book given a password; an empty one takes it away again.
    auto book = app->Workbooks()->Add();
    book->Worksheets()->worksheet(1)->Range("B2")->setValue(automation::Variant(42.0));
    EXPECT_FALSE(book->HasPassword());
    book->SaveAs((dir / "New.xlsx").string(), std::string("p"));
    EXPECT_TRUE(book->HasPassword());
    book->SaveAs((dir / "Open.xlsx").string(), std::string());
    EXPECT_FALSE(book->HasPassword());
    book->Close(false);
    EXPECT_TRUE(isCompoundFile(bytesOf(dir / "New.xlsx")));
    EXPECT_FALSE(isCompoundFile(bytesOf(dir / "Open.xlsx")));
    EXPECT_EQ(valueAt(open(dir / "New.xlsx", "p"), "B2"), 42);
    EXPECT_EQ(valueAt(open(dir / "Open.xlsx", ""), "B2"), 42);
    // Only the saved files are left: no temporary file beside them.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// A program's working copy of a book opened with a password is encrypted too, and the
// program, which holds no password, opens it while the book is open.
TEST_F(EncryptedWorkbook, ACopyOfAnOpenEncryptedBookOpensWithoutThePasswordWhileTheBookIsOpen)
{
    auto wb = open(kFixtures / "agile.xlsx");
    wb->SaveCopyAs((dir / "Copy1.xlsx").string());
    wb->SaveCopyAs((dir / "Copy2.xlsx").string());
    auto copy = app->Workbooks()->Open((dir / "Copy1.xlsx").string(), {}, true);
    EXPECT_EQ(valueAt(copy, "A3"), 11);
    EXPECT_TRUE(copy->HasPassword());
    copy->Close(false);
    wb->Close(false);
    EXPECT_EQ(errorOf([&] { open(dir / "Copy1.xlsx", ""); }), err::WrongPassword);
    EXPECT_EQ(errorOf([&] { open(dir / "Copy2.xlsx", ""); }), err::WrongPassword);
    EXPECT_EQ(valueAt(open(dir / "Copy2.xlsx"), "A1"), 5);
}

// A copy of the agile fixture with one of its streams changed.
std::string alteredAgile(const std::function<void(std::string& info, std::string& package)>& change)
{
    std::ifstream in(kFixtures / "agile.xlsx", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    CompoundFileReader cf(bytes);
    std::string info = *cf.read("EncryptionInfo", 1 << 20), package = *cf.read("EncryptedPackage", bytes.size());
    change(info, package);
    return writeCompoundFile({{"EncryptionInfo", info}, {"EncryptedPackage", package}});
}

std::function<void(std::string&, std::string&)> replaceInInfo(const std::string& from, const std::string& to)
{
    return [=](std::string& info, std::string&) { info.replace(info.find(from), from.size(), to); };
}

// The compound file with its directory's root leading to no stream (the streams' own
// entries still there).
std::string rootWithoutStreams(std::string bytes)
{
    const std::string root("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20);
    const auto at = bytes.find(root);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        bytes.replace(at + 76, 4, 4, '\xFF');  // the root's child: none
    return bytes;
}

TEST_F(EncryptedWorkbook, DamagedOrUnknownEncryptionIsRefusedNamingTheFile)
{
    const std::string agile = bytesOf(kFixtures / "agile.xlsx"), standard = bytesOf(kFixtures / "standard.xlsx");
    // The standard header: the flags word at 12, the cipher at 20, the key size at 28.
    auto standardWith = [&](std::size_t at, uint32_t v) {
        std::string b = standard;
        CompoundFileReader cf(b);
        std::string info = *cf.read("EncryptionInfo", 1 << 20);
        for (int i = 0; i < 4; ++i)
            info[at + i] = char(v >> (8 * i));
        return writeCompoundFile({{"EncryptionInfo", info}, {"EncryptedPackage", *cf.read("EncryptedPackage", b.size())}});
    };
    const struct {
        const char* what;
        std::string bytes;
        int32_t number;
        const char* says;
    } cases[] = {
        {"damaged compound file", agile.substr(0, 600), automation::err::ApplicationDefined, "compound file"},
        {"compound file directory damaged", rootWithoutStreams(agile), automation::err::ApplicationDefined,
         "is damaged"},
        {"compound file header overwritten", agile.substr(0, 8) + std::string(512, '\x01') + agile.substr(520),
         automation::err::ApplicationDefined, "compound file"},
        // The whole file cut short: its streams are listed but their blocks are gone.
        {"file cut in half", agile.substr(0, agile.size() / 2), automation::err::ApplicationDefined, "is damaged"},
        {"file cut short", agile.substr(0, agile.size() - 100), automation::err::ApplicationDefined, "is damaged"},
        {"truncated package stream", alteredAgile([](std::string&, std::string& p) { p.resize(p.size() / 2); }),
         automation::err::ApplicationDefined, "cut short"},
        {"truncated descriptor", alteredAgile([](std::string& i, std::string&) { i.resize(200); }),
         automation::err::ApplicationDefined, "not XML"},
        {"no package stream", writeCompoundFile({{"EncryptionInfo", "x"}}), automation::err::ApplicationDefined,
         "without its EncryptedPackage"},
        {"unknown cipher", alteredAgile(replaceInInfo("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"DES\"")),
         automation::err::ApplicationDefined, "cipher this program does not know"},
        {"unknown hash", alteredAgile(replaceInInfo("hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"MD5\"")),
         automation::err::ApplicationDefined, "hash this program does not know"},
        {"key size mismatch", alteredAgile(replaceInInfo("keyBits=\"256\"", "keyBits=\"128\"")),
         automation::err::ApplicationDefined, "key sizes do not agree"},
        {"key size not AES", alteredAgile(replaceInInfo("keyBits=\"256\"", "keyBits=\"100\"")),
         automation::err::ApplicationDefined, "does not fit AES"},
        {"verifier mismatch",
         alteredAgile([](std::string& i, std::string&) {
             const auto at = i.find("encryptedVerifierHashValue=\"") + 28;
             i[at] = i[at] == 'A' ? 'B' : 'A';
         }),
         err::WrongPassword, "does not open it"},
        {"failed integrity", alteredAgile([](std::string&, std::string& p) { p[p.size() / 2] ^= 1; }),
         automation::err::ApplicationDefined, "integrity"},
        {"standard: unknown cipher", standardWith(20, 0x6801), automation::err::ApplicationDefined,
         "cipher this program does not know"},
        {"standard: not AES", standardWith(12, 0x04), automation::err::ApplicationDefined, "not AES"},
        {"standard: key size mismatch", standardWith(28, 256), automation::err::ApplicationDefined, "key size"},
        {"standard: unknown hash", standardWith(24, 0x800C), automation::err::ApplicationDefined, "hash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "Bad.xlsx";
        write(file, c.bytes);
        ::testing::internal::CaptureStderr();  // the reading library's own warnings stay off it
        EXPECT_EQ(errorOf([&] { open(file); }), c.number) << message;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(message.find("older binary"), std::string::npos) << message;
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
        EXPECT_EQ(app->Workbooks()->Count(), 0);
    }
}

// The other tool opens what this program saved. Needs node and the tool's package
// (cd tools/encrypted-fixtures && npm install); skipped without them.
TEST_F(EncryptedWorkbook, AnotherToolOpensTheFilesThisProgramEncrypts)
{
    const fs::path tool = fs::path(KELVOR_SOURCE_DIR) / "tools/encrypted-fixtures";
    if (std::system("node --version > /dev/null 2>&1") != 0 || !fs::exists(tool / "node_modules/officecrypto-tool"))
        GTEST_SKIP() << "node or officecrypto-tool is not installed (npm install in tools/encrypted-fixtures)";
    auto wb = open(kFixtures / "plain.xlsx", "");
    wb->SaveAs((dir / "Ours.xlsx").string(), kPassword);
    wb->Close(false);
    auto check = [&](const std::string& password) {
        const std::string command = "node '" + (tool / "check.js").string() + "' '" + (dir / "Ours.xlsx").string() + "'";
        std::FILE* p = ::popen(command.c_str(), "w");
        std::fputs(password.c_str(), p);  // on standard input, not the command line
        return ::pclose(p);
    };
    EXPECT_EQ(check(kPassword), 0);
    EXPECT_NE(check("wrong"), 0);
}

}  // namespace
}  // namespace xl::crypt
