#include "engine/model/model_part.h"
#include "engine/model/model_test_support.h"

#include <xl/worksheet.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace klv;
using klv::test::HostTest;
using klv::test::unresolvedPart;

namespace {

// Items of one sheet share where they stand: a sheet renamed between two of them, and
// the book closed after, must leave each with the names it was made with.
TEST_F(HostTest, ItemsKeepTheNamesTheyWereMadeWith)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("klv_home_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto wb = app->Workbooks()->Add();
    auto ws = wb->Worksheets()->worksheet(1);
    ws->Range("A1:A3")->setValue(automation::Variant(1.0));
    wb->SaveAs((dir / "Home.xlsx").string());
    auto a1 = ModelPart::make(ws->Range("A1"), "Range");
    auto a2 = ModelPart::make(ws->Range("A2"), "Range");
    ws->setName("Renamed");
    auto a3 = ModelPart::make(ws->Range("A3"), "Range");
    wb->Close(false);

    struct Case {
        std::shared_ptr<ModelPart> part;
        const char* sheet;
        const char* address;
    } cases[] = {{a1, "Sheet1", "A1"}, {a2, "Sheet1", "A2"}, {a3, "Renamed", "A3"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.part->WorkSheetName(), c.sheet);
        EXPECT_EQ(c.part->WorkBookName(), "Home.xlsx");
        EXPECT_EQ(c.part->WorkBookPath(), dir.string());
        EXPECT_EQ(c.part->WorkBookFullName(), (dir / "Home.xlsx").string());
        EXPECT_EQ(c.part->AddressLong(klvaddressPath),
                  "'" + dir.string() + "/[Home.xlsx]" + c.sheet + "'!" + c.address);
        EXPECT_TRUE(c.part->LocalFile());
    }
    fs::remove_all(dir);

    // Unresolved items given the same texts, then one of them another sheet.
    auto u1 = unresolvedPart("https://host/data", "Prices.xlsx", "Sheet1", "A1");
    auto u2 = unresolvedPart("https://host/data", "Prices.xlsx", "Sheet1", "A2");
    u2->setWorkSheetName("Other");
    EXPECT_EQ(u1->WorkSheetName(), "Sheet1");
    EXPECT_EQ(u2->WorkSheetName(), "Other");
    EXPECT_FALSE(u1->LocalFile());
    EXPECT_EQ(u2->AddressLong(klvaddressPath), "'https://host/data/[Prices.xlsx]Other'!A2");
    EXPECT_TRUE(trap.reports.empty());
}

// A cell bound by its place gives its address as the host writes it, in every column width.
TEST_F(HostTest, AddressesOfCellsBoundByTheirPlace)
{
    for (const char* address : {"A1", "Z9", "AA10", "AZ3", "BA1", "ZZ7", "AAA1", "XFD1048576"}) {
        auto p = rangePart(address);
        EXPECT_EQ(p->AddressShort(), address);
        EXPECT_EQ(p->AddressLong(klvaddressSheet), std::string("'Sheet1'!") + address);
    }
    EXPECT_TRUE(trap.reports.empty());
}

}  // namespace
