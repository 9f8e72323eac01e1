// composeNodeText gives the texts and colours the map's own nodes show, for every choice
// of the display options, in a drill-down map and in an inputs map.

#include "app/mapnodes/map_nodes_test_support.h"
#include "app/mapnodes/node_text.h"

namespace {

using kapp::testing::MapNodesTest;

class NodeTextTest : public MapNodesTest {};

TEST_F(NodeTextTest, TheSameTextsAsTheMapsNodes)
{
    for (const char* a : {"B1", "B2"})
        sheet->Range(a)->setValue(25.0);
    sheet->Range("A3")->setValue(std::string("Total"));
    sheet->Range("B3")->setFormula("=SUM(B1:B2)");
    sheet->Range("B4")->setFormula("=1/0");
    sheet->Range("B5")->setFormula("=B3*2+B4");
    auto other = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Add());
    other->setName("Other");
    other->Range("C1")->setFormula("=Sheet1!B3+1");
    auto start = readPart("B5");
    auto total = readPart("B3");
    auto input = readPart("B1");
    input->CheckedForPrecedents();
    auto error = readPart("B4");
    auto onOther = klv::ModelPart::make(other->Range("C1"), "Range");
    onOther->SetResultsValues();
    auto elsewhere = klv::ModelPart::make(nullptr, "Range", "A1");
    elsewhere->setWorkBookPath("/data/other");
    elsewhere->setWorkBookName("Prices.xlsx");
    elsewhere->setWorkSheetName("Sheet1");
    total->setIntelligentDrillingUsed(true);

    struct Node {
        const char *parentKey, *key;
        klv::ModelPartRef item, parentItem;
    };
    const Node nodes[] = {
        {"", "Root", start, start},       {"Root", "R2", total, start},         {"R2", "R3", input, total},
        {"Root", "R4", error, start},     {"Root", "R5", onOther, start},       {"R5", "R6", input, onOther},
        {"Root", "R7", elsewhere, start},
    };
    for (const auto& n : nodes)
        map->add(n.parentKey, n.key, n.item);
    const int32_t choices[] = {kapp::klvNeverDisplayInResults, kapp::klvAlwaysDisplayInResults,
                               kapp::klvDisplayInResultsWhenHighlighted};
    for (bool inputsOnly : {false, true}) {
        map->inputsOnly = inputsOnly;
        for (int32_t name : choices)
            for (int32_t location : choices)
                for (int32_t value : choices)
                    for (int32_t formula : choices)
                        for (bool path : {false, true}) {
                            show(name, location, value, formula);
                            settings->setDisplayPath(path);
                            for (const auto& n : nodes) {
                                SCOPED_TRACE(std::string(n.key) + (inputsOnly ? " inputs " : " ") +
                                             std::to_string(name) + std::to_string(location) +
                                             std::to_string(value) + std::to_string(formula) + (path ? " path" : ""));
                                const auto& reference = inputsOnly ? *start : *n.parentItem;
                                const kapp::NodeText t = kapp::composeNodeText(*n.item, reference, *settings,
                                                                               *kapp::globals().AppTexts);
                                auto part = map->Parts().Item(n.key);
                                part->setHighlighted(false);
                                part->RecalculateText();
                                EXPECT_EQ(map->text(n.key), t.standard);
                                part->setHighlighted(true);
                                EXPECT_EQ(map->text(n.key), t.standard + t.highlightOnly);
                                EXPECT_EQ(part->NormalColour(), t.colour);
                            }
                        }
    }
}

}  // namespace
