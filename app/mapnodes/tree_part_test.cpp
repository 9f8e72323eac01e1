#include "app/mapnodes/map_nodes_test_support.h"

#include "engine/model/model_types.h"

#include <xl/names.h>

using kapp::TreePart;
using kapp::testing::MapNodesTest;
namespace colour = kapp::nodecolour;

namespace {

class TreePartTest : public MapNodesTest {};

TEST_F(TreePartTest, APlaceholderGivesTheFixedAnswersAndKeepsItsNodesText)
{
    auto start = readPart("A1");
    map->add("", "Root", start);
    auto heading = map->add("Root", "hdZeros", nullptr, "Zeros");

    EXPECT_TRUE(heading->IsPlaceHolder());
    EXPECT_FALSE(heading->ModelPart_Exists());
    EXPECT_EQ(heading->ModelPart_UniqueKey(), "hdZeros");
    EXPECT_TRUE(heading->ModelPart_IsUnknown());
    EXPECT_TRUE(heading->ModelPart_IsConstant());
    EXPECT_TRUE(heading->ModelPart_ResultsSet());
    EXPECT_EQ(heading->ModelPart_WorkBookName(), "");
    EXPECT_EQ(heading->ModelPart_ObjectType(), "");
    EXPECT_EQ(heading->ModelPart_Formula(), "");
    EXPECT_EQ(heading->ModelPart_SelectItem(), klv::klvNotSelectableObject);
    EXPECT_EQ(heading->ModelPart_DirectPrecedents(), nullptr);
    EXPECT_EQ(heading->ModelPart_UnderlyingObject(), nullptr);
    EXPECT_EQ(heading->ModelPart_ExcelApplication(), nullptr);
    heading->ModelPart_SetResultsValues();
    heading->ModelPart_ForceResultsRecalc();
    EXPECT_EQ(heading->IntelligentDrillingStatus(), 0);

    EXPECT_EQ(heading->StandardText(), "Zeros");
    EXPECT_EQ(heading->HighlightOnlyText(), "");
    EXPECT_EQ(heading->NormalColour(), colour::Grey);
    EXPECT_EQ(heading->HighlightColour(), colour::Black);

    // Highlighted it shows black and bold; composing leaves it as it is.
    auto* node = heading->AssociatedNode();
    heading->setHighlighted(true);
    EXPECT_EQ(node->ForeColour(), colour::Black);
    EXPECT_TRUE(node->Bold());
    heading->setHighlighted(false);
    heading->RecalculateText();
    EXPECT_EQ(node->Text(), "Zeros");
    EXPECT_EQ(node->ForeColour(), colour::Grey);
    EXPECT_FALSE(node->Bold());

    answer({"ButtonOK"});
    EXPECT_FALSE(heading->GoSource());
    EXPECT_EQ(shown, (std::vector<std::string>{"You cannot go there."}));
}

TEST_F(TreePartTest, AnItemIsAnsweredByTheItemItself)
{
    sheet->Range("A2")->setFormula("=A1*2");
    auto item = readPart("A2");
    auto root = map->add("", "Root", item);
    EXPECT_FALSE(root->IsPlaceHolder());
    EXPECT_EQ(root->AssociatedCell(), item);
    EXPECT_TRUE(root->ModelPart_Exists());
    EXPECT_EQ(root->ModelPart_UniqueKey(), item->UniqueKey());
    EXPECT_FALSE(root->ModelPart_IsUnknown());
    EXPECT_FALSE(root->ModelPart_IsConstant());
    EXPECT_EQ(root->ModelPart_ObjectType(), "Range");
    EXPECT_EQ(root->ModelPart_WorkBookName(), book->Name());
    EXPECT_EQ(root->ModelPart_Formula(), "=A1*2");
    EXPECT_EQ(root->ModelPart_ExcelApplication(), app);
    EXPECT_TRUE(root->ModelPart_ResultsSet());
    root->ModelPart_ForceResultsRecalc();
    EXPECT_FALSE(root->ModelPart_ResultsSet());

    // A changed formula is noted and leaves the text as it was.
    const std::string before = map->text("Root");
    sheet->Range("A2")->setFormula("=A1*3");
    item->Formula();
    EXPECT_TRUE(root->FormulaChanged());
    EXPECT_EQ(map->text("Root"), before);
}

TEST_F(TreePartTest, ChildrenAndParentFollowTheTree)
{
    auto a1 = readPart("A1");
    auto root = map->add("", "Root", a1);
    auto r2 = map->add("Root", "R2", a1);
    auto r3 = map->add("Root", "R3", a1);
    auto r4 = map->add("Root", "R4", a1);
    auto leaf = map->add("R3", "R3N1", a1);

    EXPECT_FALSE(r2->Children().has_value());  // Nothing, not an empty list
    EXPECT_FALSE(r2->HasChildren());
    auto children = root->Children();
    ASSERT_TRUE(children.has_value());
    EXPECT_EQ(*children, (std::vector<kapp::TreePartRef>{r2, r3, r4}));
    EXPECT_TRUE(root->HasChildren());

    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(leaf->Parent(), r3);
    EXPECT_EQ(r4->Parent(), root);

    r3->setNode_Expanded(true);
    EXPECT_TRUE(r3->AssociatedNode()->Expanded());
    r3->setNode_Expanded(false);
    EXPECT_FALSE(r3->AssociatedNode()->Expanded());
}

TEST_F(TreePartTest, GoingToAnItemThatCannotBeSelectedSaysSo)
{
    book->Names()->Add("Rate", "=Sheet1!$B$1");
    auto name = klv::ModelPart::make(book->Names()->Item("Rate"), "Name");
    auto closed = klv::ModelPart::make(nullptr, "Range", "A1");
    closed->setWorkBookPath("/nowhere");
    closed->setWorkBookName("Closed.xlsx");
    closed->setWorkSheetName("Sheet1");

    auto root = map->add("", "Root", readPart("A1"));
    auto r2 = map->add("Root", "R2", name);
    auto r3 = map->add("Root", "R3", closed);
    answer({"ButtonOK", "ButtonOK"});
    EXPECT_FALSE(r2->GoSource());
    EXPECT_FALSE(r3->GoSource());
    EXPECT_EQ(shown, (std::vector<std::string>{"You cannot go there.", "You cannot go there."}));
    sheet->Range("C3")->Select();
    EXPECT_TRUE(root->GoSource());
    EXPECT_EQ(app->ActiveCell()->Address(), "$A$1");
    EXPECT_EQ(shown.size(), 2u);
}

// Going to a cell in a hidden row, by the unhide option and the user's answer.
TEST_F(TreePartTest, GoingToAHiddenCellAsksOrUnhidesAsSet)
{
    struct Case {
        bool alwaysUnhide;
        const char* answer;  // to message 31, when asked
        bool went;
    } cases[] = {
        {false, "ButtonYes", true},
        {false, "ButtonNo", false},
        {false, "ButtonCancel", false},
        {true, nullptr, true},
    };
    const std::string question = "The cell B9 is hidden so you cannot go to it. Do you want to unhide it?";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "AlwaysUnhide");
        map = std::make_unique<kapp::testing::TestMap>();
        shown.clear();
        sheet->Range("B9")->EntireRow()->setHidden(true);
        settings->setAlwaysUnhide(c.alwaysUnhide);
        map->add("", "Root", readPart("A1"));
        auto part = map->add("Root", "R2", readPart("B9"));
        answer(c.answer ? std::vector<const char*>{c.answer} : std::vector<const char*>{});
        EXPECT_EQ(part->GoSource(), c.went);
        // A declined unhide is not answered with the password message.
        EXPECT_EQ(shown, c.answer ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(sheet->Range("B9")->EntireRow()->Hidden().toBool(), !c.went);
    }
}

TEST_F(TreePartTest, AHiddenCellOnAProtectedSheetCannotBeUnhidden)
{
    sheet->Range("B9")->EntireRow()->setHidden(true);
    sheet->Protect("secret");
    settings->setAlwaysUnhide(true);
    map->add("", "Root", readPart("A1"));
    auto part = map->add("Root", "R2", readPart("B9"));
    answer({"ButtonOK"});
    EXPECT_FALSE(part->GoSource());
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Kelvor could not unhide the cell (because a password is required)."}));
}

// Every node that shows the item is asked; the answer given last decides.
TEST_F(TreePartTest, AnItemShownTwiceIsAskedTwiceAndTheLastAnswerStands)
{
    for (auto answers : {std::vector<const char*>{"ButtonNo", "ButtonYes"},
                         std::vector<const char*>{"ButtonYes", "ButtonNo"}}) {
        map = std::make_unique<kapp::testing::TestMap>();
        shown.clear();
        sheet->Range("B9")->EntireRow()->setHidden(true);
        auto shared = readPart("B9");
        map->add("", "Root", readPart("A1"));
        auto first = map->add("Root", "R2", shared);
        map->add("Root", "R3", shared);
        answer(answers);
        const bool went = first->GoSource();
        EXPECT_EQ(shown.size(), 2u);
        EXPECT_EQ(went, std::string(answers.back()) == "ButtonYes");
    }
}

}  // namespace
