#include "engine/model/main_module.h"
#include "engine/model/model_test_support.h"

#include <xl/loader.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace klv;
using klv::test::ReportRecorder;

TEST(MainModuleTest, SeparatorsGiveOneSeparatorBetweenFolderAndName)
{
    ReportRecorder trap;
    struct Case {
        const char* path;
        bool local;
        const char* trimmed;
        const char* added;
    } cases[] = {
        {"", true, "", "/"},
        {"", false, "", "/"},
        {"/data", true, "/data", "/data/"},
        {"/data/", true, "/data/", "/data/"},
        {"/data\\", true, "/data", "/data\\/"},  // only TrimSeparator drops the stray separator
        {"/data//", true, "/data//", "/data//"},  // one character at most, and only the last
        {"https://host/dir", false, "https://host/dir", "https://host/dir/"},
        {"https://host/dir/", false, "https://host/dir/", "https://host/dir/"},
        {"https://host/dir\\", false, "https://host/dir", "https://host/dir\\/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainModule::TrimSeparator(c.path, c.local), c.trimmed) << c.path;
        EXPECT_EQ(MainModule::AddSeparator(c.path, c.local), c.added) << c.path;
    }
}

TEST(MainModuleTest, ApostrophesOfQuotedNames)
{
    ReportRecorder trap;
    struct Case {
        const char* stored;
        const char* inFormula;
    } cases[] = {{"O'Brien", "O''Brien"}, {"Sales", "Sales"}, {"a''b", "a''''b"}, {"", ""}, {"'", "''"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MainModule::doubleApostrophes(c.stored), c.inFormula);
        EXPECT_EQ(MainModule::undoubleApostrophes(c.inFormula), c.stored);
    }
}

TEST(MainModuleTest, UrlsAndExistingPaths)
{
    ReportRecorder trap;
    struct Case {
        const char* path;
        bool url;
    } cases[] = {
        {"https://host/book.xlsx", true}, {"ftp://host/dir", true},  {"file:///tmp", true},
        {"C:\\Data", false},              {"C:/Data", false},        {"/home/user", false},
        {"\\\\host\\share", false},       {"relative/path", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainModule::IsURL(c.path), c.url) << c.path;

    auto dir = std::filesystem::temp_directory_path() / "kelvor_model_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "book.xlsx") << "x";
    EXPECT_TRUE(MainModule::FileExists((dir / "book.xlsx").string()));
    EXPECT_TRUE(MainModule::FileExists(dir.string()));  // a folder counts
    EXPECT_FALSE(MainModule::FileExists((dir / "none.xlsx").string()));
    EXPECT_FALSE(MainModule::FileExists("\\\\host\\share\\book.xlsx"));
    EXPECT_FALSE(MainModule::FileExists("https://host/book.xlsx"));
    EXPECT_FALSE(MainModule::FileExists(""));
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(trap.reports.empty());
}

TEST(MainModuleTest, ANewDrillEngineReplacesTheListsForEverybody)
{
    klv::test::TestDrill first;
    auto opened = MainModule::BooksOpened();
    auto b = std::make_shared<LinkedBook>();
    b->setName("A.xlsx");
    opened->AddExisting(b);
    klv::test::TestDrill second;
    EXPECT_NE(MainModule::BooksOpened(), opened);
    EXPECT_EQ(MainModule::BooksOpened()->Count(), 0);
    EXPECT_EQ(MainModule::BooksNotOpened()->Count(), 0);
    EXPECT_EQ(opened->Count(), 1);  // lives on with whoever still holds it
}

TEST(MainModuleTest, PivotTableLookupTakesTheLastTableThatHoldsTheCell)
{
    ReportRecorder trap;
    auto app = xl::Application::create();
    auto wb = app->Workbooks()->Add();
    {
        auto loader = wb->loader();
        int32_t data = loader.addWorksheet("Data");
        for (int32_t r = 1; r <= 5; ++r)
            loader.setNumber(data, r, 1, r);
        int32_t report = loader.addWorksheet("Report");
        loader.addPivotTable(report, "First", {3, 1, 8, 3}, {1, 1, 8, 3}, "Data", {1, 1, 5, 1});
        loader.addPivotTable(report, "Second", {6, 2, 10, 4}, {6, 2, 10, 4}, "Data", {1, 1, 3, 1});
        loader.addPivotTable(report, "Outside", {12, 1, 14, 2}, {12, 1, 14, 2}, "'[Other.xlsx]Sheet1'!R1C1:R5C2");
        loader.finish();
    }
    auto report = wb->Worksheets()->worksheet("Report");
    EXPECT_EQ(MainModule::inpivottable(report->Range("A1")), "Data!R1C1:R5C1");  // page fields count
    EXPECT_EQ(MainModule::inpivottable(report->Range("C7")), "Data!R1C1:R3C1");  // in both: the later
    EXPECT_EQ(MainModule::inpivottable(report->Range("E1")), "");
    // A table fed from another book: its source text, not a failure.
    EXPECT_EQ(MainModule::inpivottable(report->Range("A13")), "'[Other.xlsx]Sheet1'!R1C1:R5C2");
    EXPECT_EQ(MainModule::inpivottable(wb->Worksheets()->worksheet("Data")->Range("A1")), "");

    // A cell of the table reads the table's source as its formula: no "=", so a constant.
    MainModule::setExcelApplication(app);
    auto item = ModelPart::make(report->Range("C7"), "Pivot Table");
    EXPECT_EQ(item->ObjectType(), "Pivot Table");
    EXPECT_EQ(item->AddressShort(), "C7");
    EXPECT_EQ(item->Formula(), "Data!R1C1:R3C1");
    EXPECT_TRUE(item->CheckedForPrecedents());
    EXPECT_TRUE(item->IsConstant());
    MainModule::setExcelApplication(nullptr);
    EXPECT_TRUE(trap.reports.empty());
}
