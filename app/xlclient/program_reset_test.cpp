// The "end" answer of either error report, in the windows as a person uses them: the
// request ends, the map closes, the engine and the program's state go, the program starts
// afresh on the same host, and the books stay open and as they were; the next request runs.
// And the next start after a processor fault offers the books saved as recovery copies.

#include "app/xlclient/client_test_support.h"
#include "app/xlclient/recovery_offer.h"

#include "engine/drill/drill_down.h"

#include <xl/range.h>

#include <QLabel>

namespace kapp {
namespace {

using namespace kapp::testing;
using C = ProgramClient::Command;

// A map window whose build can fail, registered as a loaded form as the real one is.
struct FailingMap : MapDouble {
    int failures = 0;
    void ShowTree(const klv::ModelPartRef& s) override
    {
        if (failures > 0) {
            --failures;
            throw automation::AutomationError(13, "Type mismatch");
        }
        MapDouble::ShowTree(s);
    }
};

class EndAnswer : public ClientTest {
protected:
    void beforeStart() override
    {
        setMapWindowAccess({[this] {
                                map.loaded = true;
                                registerLoadedForm(&map, [this] { map.Unload(); });
                                return &map;
                            },
                            [this]() -> MapBuilders* { return map.loaded ? &map : nullptr; }});
    }
    void afterEnd() override { forgetLoadedForm(&map); }

    // The next report dialog is answered "Don't report"; its caption and text are kept.
    void endAtTheNextReport()
    {
        boxes->then("cmdAction", "", [this] {
            QWidget* w = QApplication::activeModalWidget();
            titles.push_back(w->windowTitle());
            texts.push_back(w->findChild<QLabel*>("lblReport")->text());
        });
    }
    // A drill from the menu; true when its map was shown (and is closed again).
    bool drillRuns()
    {
        const bool enabled = client->action(C::DrillDown)->isEnabled();
        client->action(C::DrillDown)->trigger();
        const bool shown = enabled && waitFor([&] { return map.visible; });
        map.close();
        return shown;
    }
    // The program was started afresh: a new Application, the old one shut down.
    void expectFreshStart(const std::shared_ptr<Application>& before)
    {
        ASSERT_TRUE(waitFor([&] { return client->application() != before; }));
        EXPECT_FALSE(before->ExcelInstance());
        EXPECT_TRUE(client->started());
        EXPECT_FALSE(DDEvents::current());  // the engine released
        EXPECT_FALSE(map.visible);          // the map closed
        EXPECT_TRUE(client->action(C::DrillDown)->isEnabled());
        EXPECT_FALSE(client->application()->requestOpen());
        // The book and its window as they were, the person's change unsaved.
        ASSERT_TRUE(book->isOpen());
        EXPECT_TRUE(windows->windowOf(book));
        EXPECT_FALSE(book->Saved());
        EXPECT_EQ(change->Value().toString(), "kept");
    }

    FailingMap map;
    xl::RangePtr change;
    std::vector<QString> titles, texts;
};

TEST_F(EndAnswer, EachReportsEndLeavesTheBooksOpenAndTheProgramReadyForTheNextRequest)
{
    auto* w = select("Summary", 2, 2);
    ASSERT_TRUE(w);
    change = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Item("Summary"))->Range("H40");
    change->setValue(automation::Variant(std::string("kept")));
    ASSERT_FALSE(book->Saved());

    // The program's report: the map fails to build.
    map.failures = 1;
    endAtTheNextReport();
    auto before = client->application();
    client->action(C::DrillDown)->trigger();
    expectFreshStart(before);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "Kelvor: unexpected error");
    EXPECT_TRUE(texts[0].contains("Kelvor's analysis has ended; your workbooks are still open.")) << texts[0].toStdString();
    select("Summary", 2, 2);
    EXPECT_TRUE(drillRuns());

    // The engine's report: a failure inside the drill.
    ASSERT_TRUE(DDEvents::current());
    auto failing = DDEvents::current()->engine()->BeforeGetPrecedents.connect(
        [](klv::ModelPartRef&, bool&) { throw automation::AutomationError(5, "Invalid procedure call"); });
    endAtTheNextReport();
    before = client->application();
    client->action(C::DrillDown)->trigger();
    expectFreshStart(before);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], "Kelvor Engine: unexpected error");
    EXPECT_EQ(texts[1], texts[0]);  // one wording
    select("Summary", 2, 2);
    EXPECT_TRUE(drillRuns());
}

TEST_F(EndAnswer, TheNextStartOffersTheRecoveredBooks)
{
    // What a run that ended after a fault leaves: a recovery copy and its line.
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    trk::setRecoveryHost(windows->application());
    xl::WorkbookPtr changed = windows->application()->Workbooks()->Add();
    std::dynamic_pointer_cast<xl::Worksheet>(changed->Worksheets()->Item(1))->Range("A1")->setValue(automation::Variant(7.0));
    ASSERT_EQ(trk::saveRecoveryCopies(), 1);
    trk::setRecoveryHost(nullptr);
    const std::string name = changed->Name();
    changed->Close(false);

    std::vector<trk::RecoveredBook> books = trk::takeRecoveredBooks();
    ASSERT_EQ(books.size(), 1u);
    QString asked;
    EXPECT_EQ(offerRecoveredBooks(*windows, books, [&](const QString& q) { asked = q; return true; }), 1);
    EXPECT_TRUE(asked.contains(QString::fromStdString(name + ", saved as " + name + " (recovered).xlsx")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QString::fromStdString(trk::recoveryFolder())));
    auto reopened = windows->application()->Workbooks()->Item(name + " (recovered).xlsx");
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(windows->windowOf(reopened));
    // Declined: nothing opens; none to offer: nothing is asked.
    EXPECT_EQ(offerRecoveredBooks(*windows, books, [](const QString&) { return false; }), 0);
    bool askedAgain = false;
    EXPECT_EQ(offerRecoveredBooks(*windows, trk::takeRecoveredBooks(), [&](const QString&) { return askedAgain = true; }), 0);
    EXPECT_FALSE(askedAgain);
}

// After a processor fault the next start says so plainly, the error in words, the books
// recovered and their folder; with none recovered it still tells, without a question.
TEST_F(EndAnswer, TheNextStartSaysThatKelvorEndedAfterAFault)
{
    const trk::FaultEnding fault{"65535", "Exception: Memory Access Fault"};
    QString told;
    bool question = true;
    auto ask = [&](const QString& text, bool asks) {
        told = text;
        question = asks;
        return true;
    };
    EXPECT_EQ(tellLastEnding(*windows, fault, {}, ask), 0);
    EXPECT_FALSE(question);
    EXPECT_TRUE(told.startsWith("Kelvor closed unexpectedly the last time it ran, after a fault in the program "
                                "(a memory access fault).")) << told.toStdString();
    EXPECT_FALSE(told.contains("65535") || told.contains("Exception")) << told.toStdString();
    EXPECT_TRUE(told.contains("No workbook was saved as a recovery copy.")) << told.toStdString();

    const std::vector<trk::RecoveredBook> books{{"/data/Kelvor/recovery/Plan (recovered).xlsx", "/home/p/Plan.xlsx"}};
    EXPECT_EQ(tellLastEnding(*windows, trk::FaultEnding{}, books, [&](const QString& text, bool asks) {
                  told = text;
                  question = asks;
                  return false;
              }),
              0);
    EXPECT_TRUE(question);
    EXPECT_TRUE(told.startsWith("Kelvor closed unexpectedly the last time it ran, after a fault in the program. "
                                "These workbooks"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("/home/p/Plan.xlsx, saved as Plan (recovered).xlsx")) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(trk::recoveryFolder()))) << told.toStdString();

    // A run that ended as it should: nothing is told.
    bool toldAgain = false;
    EXPECT_EQ(tellLastEnding(*windows, std::nullopt, {}, [&](const QString&, bool) { return toldAgain = true; }), 0);
    EXPECT_FALSE(toldAgain);
}

}  // namespace
}  // namespace kapp
