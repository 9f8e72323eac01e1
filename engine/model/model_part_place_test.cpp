#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"
#include "engine/model/model_test_support.h"

#include <xl/cell_place.h>
#include <xl/worksheet.h>

#include <gtest/gtest.h>

using namespace klv;
using automation::Variant;
using klv::test::HostTest;

namespace {

// An item made from a cell's place is the item made from the cell's one-cell range: the
// same names, value, text, formula and identity, for every kind of cell content.
TEST_F(HostTest, AnItemFromAPlaceIsTheItemOfItsRange)
{
    auto data = addSheet();
    data->setName("My Data");
    data->Range("A1")->setValue(Variant(12.5));
    data->Range("B2")->setValue(Variant("label"));
    data->Range("C3")->setFormula(Variant("=A1*2"));
    data->Range("D4")->setFormula(Variant("=1/0"));
    data->Range("E5")->setValue(Variant(automation::Date{45000}));
    data->Range("AB1")->setValue(Variant(true));
    for (const char* address : {"A1", "B2", "C3", "D4", "E5", "AB1", "Z99"}) {
        SCOPED_TRACE(address);
        auto range = data->Range(address);
        auto byRange = ModelPart::make(range, "Range");
        auto byPlace = ModelPart::make(xl::CellPlace::of(*range));
        EXPECT_EQ(byPlace->ObjectType(), byRange->ObjectType());
        EXPECT_EQ(byPlace->IsUnknown(), byRange->IsUnknown());
        EXPECT_EQ(byPlace->AddressShort(), byRange->AddressShort());
        EXPECT_EQ(byPlace->AddressLong(klvaddressPath), byRange->AddressLong(klvaddressPath));
        EXPECT_EQ(byPlace->WorkSheetName(), "My Data");
        EXPECT_EQ(byPlace->WorkBookName(), byRange->WorkBookName());
        EXPECT_EQ(byPlace->Workbook(), byRange->Workbook());
        EXPECT_EQ(byPlace->value(), byRange->value());
        EXPECT_EQ(byPlace->HasError(), byRange->HasError());
        EXPECT_EQ(byPlace->Text(), byRange->Text());
        EXPECT_EQ(byPlace->Formula(), byRange->Formula());
        EXPECT_EQ(byPlace->CheckedForPrecedents(), byRange->CheckedForPrecedents());
        EXPECT_EQ(byPlace->cellKey(), byRange->cellKey());
        EXPECT_EQ(byPlace->UniqueKey(), byRange->UniqueKey());

        // One cell, so one item of a list, whichever way it was met.
        ModelParts list;
        list.AddExisting(byRange);
        EXPECT_EQ(list.find(*byPlace), byRange);
    }
    EXPECT_TRUE(trap.reports.empty());
}

}  // namespace
