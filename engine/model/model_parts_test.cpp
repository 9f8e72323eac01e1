#include "engine/model/model_part_graph.h"
#include "engine/model/model_parts.h"
#include "engine/model/model_test_support.h"

#include <gtest/gtest.h>

using namespace klv;
using klv::test::ReportRecorder;
using klv::test::unresolvedPart;

namespace {

std::shared_ptr<ModelPart> part(const std::string& address, const std::string& book = "Book.xlsx")
{
    return unresolvedPart("/data", book, "Sheet1", address);
}

std::vector<std::string> addresses(const ModelParts& parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.push_back(p->AddressShort());
    return out;
}

}  // namespace

TEST(ModelPartsTest, KeysIgnoreCaseAndDuplicatesArePassedOver)
{
    ReportRecorder trap;
    auto parts = std::make_shared<ModelParts>();
    int raised = 0;
    parts->BeforeItemAdded.connect([&](std::shared_ptr<ModelPart>&) { ++raised; });

    auto first = part("A1");
    auto sameKeyOtherCase = part("a1", "BOOK.XLSX");
    auto other = part("B2");
    parts->AddExisting(first);
    parts->AddExisting(sameKeyOtherCase);
    parts->AddExisting(first);
    parts->AddExisting(other);

    EXPECT_EQ(raised, 4);
    ASSERT_EQ(parts->Count(), 2);
    EXPECT_EQ(parts->Item(1), first);
    EXPECT_EQ(parts->Item(2), other);
    EXPECT_EQ(sameKeyOtherCase->AddressShort(), "a1");  // the caller keeps the item it offered
    EXPECT_EQ(parts->Item("'/DATA/[book.xlsx]sheet1'!a1"), first);
    EXPECT_EQ(parts->Item(automation::Variant(first->UniqueKey())), first);
    EXPECT_EQ(parts->Item(automation::Variant(int32_t{2})), other);
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartsTest, MissingItemsAnswerNothing)
{
    ReportRecorder trap;
    ModelParts parts;
    parts.AddExisting(part("A1"));
    EXPECT_EQ(parts.Item("no such key"), nullptr);
    EXPECT_EQ(parts.Item(0), nullptr);
    EXPECT_EQ(parts.Item(2), nullptr);
    EXPECT_EQ(parts.Item(automation::Variant::null()), nullptr);
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartsTest, EventSinkMayReplaceTheItemAndAnEmptyReferenceAddsNothing)
{
    ReportRecorder trap;
    ModelParts parts;
    auto replacement = part("C3");
    parts.BeforeItemAdded.connect([&](std::shared_ptr<ModelPart>& item) {
        if (item && item->AddressShort() == "A1")
            item = replacement;
    });
    auto offered = part("A1");
    parts.AddExisting(offered);
    EXPECT_EQ(offered, replacement);
    std::shared_ptr<ModelPart> none;
    parts.AddExisting(none);
    EXPECT_EQ(addresses(parts), std::vector<std::string>{"C3"});
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartsTest, RemoveClosesTheGapAndAMissingKeyIsReported)
{
    ReportRecorder trap;
    ModelParts parts;
    auto a = part("A1"), b = part("B1"), c = part("C1");
    for (auto p : {a, b, c})
        parts.AddExisting(p);

    parts.Remove(automation::Variant(int32_t{1}));
    EXPECT_EQ(parts.Count(), 2);
    EXPECT_EQ(parts.Item(1), b);

    // Removed by key and added again: it moves to the end.
    parts.Remove(automation::Variant(b->UniqueKey()));
    parts.AddExisting(b);
    EXPECT_EQ(addresses(parts), (std::vector<std::string>{"C1", "B1"}));

    EXPECT_TRUE(trap.reports.empty());
    parts.Remove(automation::Variant("no such key"));
    parts.Remove(automation::Variant(int32_t{3}));
    ASSERT_EQ(trap.reports.size(), 2u);
    EXPECT_EQ(trap.reports[0].module, "ModelParts");
    EXPECT_EQ(trap.reports[0].procedure, "Remove");
    EXPECT_EQ(parts.Count(), 2);
}

// A long list (a block of cells) is indexed, and a walk empties it from the front: keys,
// order, duplicates and removals behave as they do in a short list.
TEST(ModelPartsTest, LongListsKeepKeysOrderAndRemovals)
{
    ReportRecorder trap;
    ModelParts parts;
    std::vector<std::shared_ptr<ModelPart>> cells;
    for (int i = 1; i <= 60; ++i)
        cells.push_back(part("A" + std::to_string(i)));
    for (auto p : cells)
        parts.AddExisting(p);
    parts.AddExisting(part("a7", "BOOK.xlsx"));  // present under another letter case
    ASSERT_EQ(parts.Count(), 60);
    EXPECT_EQ(parts.Item("'/data/[book.xlsx]SHEET1'!a42"), cells[41]);

    for (int i = 0; i < 40; ++i)  // from the front, as a walk does
        parts.Remove(automation::Variant(int32_t{1}));
    parts.Remove(automation::Variant(cells[49]->UniqueKey()));  // and from the middle
    EXPECT_EQ(parts.Count(), 19);
    EXPECT_EQ(parts.Item(1), cells[40]);
    EXPECT_EQ(parts.Item(10), cells[50]);
    EXPECT_EQ(parts.Item(cells[5]->UniqueKey()), nullptr);
    EXPECT_EQ(parts.Item(cells[49]->UniqueKey()), nullptr);

    parts.AddExisting(cells[5]);  // a removed key may come back, at the end
    EXPECT_EQ(parts.Item(20), cells[5]);
    EXPECT_EQ(parts.Item(cells[5]->UniqueKey()), cells[5]);
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartsTest, EnumerationToleratesRemovingTheItemJustYielded)
{
    ReportRecorder trap;
    auto parts = std::make_shared<ModelParts>();
    for (const char* a : {"A1", "B1", "C1", "D1"})
        parts->AddExisting(part(a));

    // Removing every item as it comes visits each once and leaves nothing.
    std::vector<std::string> seen;
    for (const auto& p : *parts) {
        seen.push_back(p->AddressShort());
        parts->Remove(automation::Variant(p->UniqueKey()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "B1", "C1", "D1"}));
    EXPECT_EQ(parts->Count(), 0);

    // The drill engine's replacement: remove the item yielded and append another under its key.
    for (const char* a : {"A1", "B1", "C1"})
        parts->AddExisting(part(a));
    seen.clear();
    bool replaced = false;
    auto e = parts->NewEnum();
    while (auto p = e.Next()) {
        seen.push_back(p->AddressShort());
        if (p->AddressShort() == "B1" && !replaced) {
            replaced = true;
            parts->Remove(automation::Variant(p->UniqueKey()));
            parts->AddExisting(part("B1"));
        }
        if (seen.size() > 10)
            break;
    }
    // The walk goes on after the replaced entry; the replacement, appended, is met once more.
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "B1", "C1", "B1"}));
    EXPECT_EQ(addresses(*parts), (std::vector<std::string>{"A1", "C1", "B1"}));
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartGraphTest, ACyclicResultIsFreedWhenItsOwnerGoes)
{
    ReportRecorder trap;
    std::weak_ptr<ModelPart> weakA, weakB;
    {
        auto graph = std::make_shared<ModelPartGraph>();
        auto a = part("A1"), b = part("B1");
        a->setDirectPrecedents(std::make_shared<ModelParts>());
        b->setDirectPrecedents(std::make_shared<ModelParts>());
        a->DirectPrecedents()->AddExisting(b);
        b->DirectPrecedents()->AddExisting(a);  // a circular reference
        b->setIntelligentDrillingUsed(true);
        b->setAllPrecedents(b->DirectPrecedents());
        graph->add(a);
        graph->add(b);
        weakA = a;
        weakB = b;
        auto holder = graph;  // the map holds the result too
        graph.reset();
        EXPECT_FALSE(weakA.expired());
        EXPECT_EQ(a->DirectPrecedents()->Item(1), b);  // links intact while the result is held
    }
    EXPECT_TRUE(weakA.expired());
    EXPECT_TRUE(weakB.expired());
}

TEST(ModelPartGraphTest, AnItemTakenOverByALaterResultKeepsItsPrecedents)
{
    ReportRecorder trap;
    auto a = part("A1"), b = part("B1");
    a->setDirectPrecedents(std::make_shared<ModelParts>());
    a->DirectPrecedents()->AddExisting(b);
    auto first = std::make_unique<ModelPartGraph>();
    first->add(a);
    auto second = std::make_unique<ModelPartGraph>();
    second->add(a);
    first.reset();
    ASSERT_NE(a->DirectPrecedents(), nullptr);
    second.reset();
    EXPECT_EQ(a->DirectPrecedents(), nullptr);
}

// A drill's result holds its items through the run's list of analysed items: an item
// the list lets go of during the run is still the result's, and the list's items move
// into the result when the run is over, unless a client still holds the list.
TEST(ModelPartGraphTest, AnAdoptedListsItemsAreReleasedWhereverTheyEnd)
{
    ReportRecorder trap;
    for (const bool clientHoldsList : {false, true}) {
        SCOPED_TRACE(clientHoldsList ? "list held" : "list let go");
        std::vector<std::weak_ptr<ModelPart>> weak;
        std::shared_ptr<ModelParts> held;
        {
            auto graph = std::make_shared<ModelPartGraph>();
            auto analysed = std::make_shared<ModelParts>();
            graph->adopt(analysed);
            std::vector<std::shared_ptr<ModelPart>> items;
            for (const char* a : {"A1", "B1", "C1"}) {
                items.push_back(part(a));
                items.back()->setDirectPrecedents(std::make_shared<ModelParts>());
                analysed->AddExisting(items.back());
                graph->claim(items.back());
                weak.push_back(items.back());
            }
            graph->claim(items[0]);  // claimed once
            // Each refers to the next, the last to the first: one cycle; and B1 to itself,
            // which only the release of B1 itself breaks.
            for (std::size_t i = 0; i < items.size(); ++i)
                items[i]->DirectPrecedents()->AddExisting(items[(i + 1) % items.size()]);
            items[1]->DirectPrecedents()->AddExisting(items[1]);
            analysed->Remove(automation::Variant(int32_t{2}));  // B1 leaves the list
            EXPECT_EQ(graph->size(), 3u);
            if (clientHoldsList)
                held = analysed;
            analysed.reset();
            items.clear();
            graph->settle();
            EXPECT_EQ(graph->size(), 3u);
            EXPECT_EQ(weak[1].lock()->DirectPrecedents()->Count(), 2);  // links intact while held
        }
        // The cycle is broken: what the client's list holds lives on without its links.
        EXPECT_TRUE(weak[1].expired());
        for (const std::size_t i : {0, 2}) {
            EXPECT_EQ(weak[i].expired(), !clientHoldsList) << i;
            if (auto item = weak[i].lock())
                EXPECT_EQ(item->DirectPrecedents(), nullptr) << i;
        }
        if (held) {
            EXPECT_EQ(addresses(*held), (std::vector<std::string>{"A1", "C1"}));
            held->Remove(automation::Variant(int32_t{1}));  // no graph to tell any more
        }
    }
    EXPECT_TRUE(trap.reports.empty());
}

// Cells of an open book are known by where they stand, whatever object or address text
// reached them; their key texts are built only when a text is looked up, and a cell
// still meets an unresolved item that carries its key text. Short lists are searched in
// place, long ones indexed: both behave alike.
class ModelPartsCellTest : public klv::test::HostTest, public ::testing::WithParamInterface<int> {};

TEST_P(ModelPartsCellTest, CellsAreKnownByPlace)
{
    const int n = GetParam();
    ModelParts parts;
    std::vector<std::shared_ptr<ModelPart>> cells;
    for (int i = 1; i <= n; ++i) {
        cells.push_back(rangePart("C" + std::to_string(i)));
        parts.AddExisting(cells.back());
    }
    auto block = rangePart("C1:C2");  // a block is no cell
    parts.AddExisting(block);
    parts.AddExisting(rangePart("$C$2"));
    ASSERT_EQ(parts.Count(), n + 1);
    EXPECT_TRUE(cells[2]->fixedKey().empty());
    EXPECT_EQ(parts.find(*rangePart("c3")), cells[2]);
    EXPECT_EQ(parts.find(*block), block);

    // The same cell as an item of a book that is not open, in either order.
    auto unresolvedC2 = unresolvedPart(book->Path(), book->Name(), sheet->Name(), "C2");
    parts.AddExisting(unresolvedC2);
    EXPECT_EQ(parts.Count(), n + 1);
    auto unresolvedD1 = unresolvedPart(book->Path(), book->Name(), sheet->Name(), "$D$1");
    parts.AddExisting(unresolvedD1);
    parts.AddExisting(rangePart("D1"));
    EXPECT_EQ(parts.Count(), n + 2);
    EXPECT_EQ(parts.find(*rangePart("D1")), unresolvedD1);

    // Looked up and removed by key text or by an item of the same cell.
    std::string key = cells[1]->UniqueKey();
    for (auto& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(parts.Item(key), cells[1]);
    parts.remove(*rangePart("C2"));
    EXPECT_EQ(parts.find(*cells[1]), nullptr);
    EXPECT_EQ(parts.Item(key), nullptr);
    parts.Remove(automation::Variant(cells[0]->UniqueKey()));
    EXPECT_EQ(parts.Count(), n);
    EXPECT_EQ(parts.Item(1), cells[2]);
    EXPECT_EQ(parts.find(*rangePart("C" + std::to_string(n))), cells.back());
    EXPECT_TRUE(trap.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, ModelPartsCellTest, ::testing::Values(3, 40));

// Items appended as known to be new are listed, looked up, removed and enumerated as
// AddExisting's are; with a sink the item it gives is looked up as AddExisting does.
TEST_P(ModelPartsCellTest, AppendNewListsAsAddExistingDoes)
{
    const int n = GetParam();
    std::vector<std::shared_ptr<ModelPart>> cells;
    auto parts = std::make_shared<ModelParts>();
    for (int i = 1; i <= n; ++i) {
        cells.push_back(rangePart("H" + std::to_string(i)));
        parts->appendNew(cells.back());
    }
    ASSERT_EQ(parts->Count(), n);
    EXPECT_EQ(parts->find(*rangePart("H" + std::to_string(n))), cells.back());
    EXPECT_EQ(parts->Item(cells[1]->UniqueKey()), cells[1]);
    parts->Remove(automation::Variant(int32_t{1}));
    EXPECT_EQ(parts->Item(1), cells[1]);
    EXPECT_EQ(parts->find(*cells[0]), nullptr);
    parts->AddExisting(rangePart("H2"));  // listed: passed over
    EXPECT_EQ(parts->Count(), n - 1);
    int listed = 0;
    for (const auto& p : *parts)
        EXPECT_EQ(p, cells[++listed]);

    auto sink = parts->BeforeItemAdded.connect([&](std::shared_ptr<ModelPart>& item) { item = cells[1]; });
    auto swapped = rangePart("J1");
    parts->appendNew(swapped);
    EXPECT_EQ(parts->Count(), n - 1);
    EXPECT_TRUE(trap.reports.empty());
}

// findOrAdd answers what find answers, and adds what AddExisting adds when find finds
// nothing, event included: a sink that swaps the item for one listed already adds nothing.
TEST_P(ModelPartsCellTest, FindOrAddIsFindThenAddExisting)
{
    const int n = GetParam();
    std::vector<std::shared_ptr<ModelPart>> cells;
    auto parts = std::make_shared<ModelParts>();
    for (int i = 1; i <= n; ++i) {
        cells.push_back(rangePart("E" + std::to_string(i)));
        parts->AddExisting(cells.back());
    }
    auto again = rangePart("E2");
    EXPECT_EQ(parts->findOrAdd(again), cells[1]);
    EXPECT_EQ(parts->Count(), n);
    std::shared_ptr<ModelPart> none;
    EXPECT_EQ(parts->findOrAdd(none), nullptr);
    EXPECT_EQ(parts->Count(), n);

    auto fresh = rangePart("F1");
    EXPECT_EQ(parts->findOrAdd(fresh), nullptr);
    ASSERT_EQ(parts->Count(), n + 1);
    EXPECT_EQ(parts->Item(n + 1), fresh);
    EXPECT_EQ(parts->find(*rangePart("F1")), fresh);

    std::vector<std::string> offered;
    auto sink = parts->BeforeItemAdded.connect([&](std::shared_ptr<ModelPart>& item) {
        offered.push_back(item->AddressShort());
        if (item->AddressShort() == "G1")
            item = cells[0];
    });
    auto swapped = rangePart("G1");
    EXPECT_EQ(parts->findOrAdd(swapped), nullptr);
    EXPECT_EQ(swapped, cells[0]);
    EXPECT_EQ(parts->Count(), n + 1);
    auto other = rangePart("G2");
    EXPECT_EQ(parts->findOrAdd(other), nullptr);
    EXPECT_EQ(parts->Count(), n + 2);
    EXPECT_EQ(parts->findOrAdd(again), cells[1]);  // found: no event
    EXPECT_EQ(offered, (std::vector<std::string>{"G1", "G2"}));
    EXPECT_TRUE(trap.reports.empty());
}

// The index keeps finding every item while items come and go in any order (probe
// chains close up behind a removal).
TEST_F(ModelPartsCellTest, IndexFindsWhatIsLeftAfterRemovals)
{
    std::vector<std::shared_ptr<ModelPart>> cells;
    CellIndex index;
    for (int r = 1; r <= 300; ++r) {
        cells.push_back(ModelPart::make(sheet->Cells(r, 1 + r % 3), "Range"));
        index.insert(cells.back().get());
    }
    std::vector<bool> present(cells.size(), true);
    for (std::size_t step = 0, i = 7; step < 200; ++step, i = (i * 31 + 17) % cells.size()) {
        if (present[i])
            index.erase(cells[i].get());
        else
            index.insert(cells[i].get());
        present[i] = !present[i];
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(index.find(cells[i]->cellKey()), present[i] ? cells[i].get() : nullptr) << i;
    EXPECT_EQ(index.size(), static_cast<std::size_t>(std::count(present.begin(), present.end(), true)));
}
