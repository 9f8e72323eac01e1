#include "engine/model/model_part.h"
#include "engine/model/model_test_support.h"

#include <xl/worksheet.h>

#include <gtest/gtest.h>

using namespace klv;
using automation::Variant;
using klv::test::HostTest;

namespace {

// The display text is read when first asked for, under the number format of that moment;
// once read it is the item's until the results are set again or a check finds a change.
TEST_F(HostTest, TheDisplayTextIsReadWhenFirstAskedFor)
{
    cell("A1")->setValue(Variant(1234.5));
    auto p = rangePart("A1");
    cell("A1")->setNumberFormat("#,##0.00");
    EXPECT_EQ(p->Text(), "1,234.50");

    // A format changed after the text was read: the check finds it and asks for new results.
    p->SetResultsValues();
    cell("A1")->setNumberFormat("0.0");
    EXPECT_EQ(p->Text(), "1,234.50");
    p->CheckForChanges();
    EXPECT_FALSE(p->ResultsSet());
    EXPECT_EQ(p->Text(), "1234.5");

    // An item whose sheet went before its text was asked for shows none, quietly.
    auto gone = addSheet();
    gone->Range("B2")->setValue(Variant(7.0));
    auto q = ModelPart::make(gone->Range("B2"), "Range");
    app->setDisplayAlerts(false);
    gone->Delete();
    EXPECT_EQ(q->Text(), "");
    EXPECT_EQ(q->value().toDouble(), 7.0);  // read when it was made
    EXPECT_TRUE(trap.reports.empty());
}

}  // namespace
