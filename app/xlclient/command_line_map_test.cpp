// The maps the command line prints: walked from the drill's result without the map
// window, to any depth, with an item met again printed once more with the number of its
// first node instead of its precedents; plain text and JSON as they are written.

#include "app/xlclient/command_line.h"
#include "app/xlclient/command_line_request.h"
#include "app/xlclient/request_map.h"
#include "app/xlclient/request_map_walk.h"

#include "app/localisation/localisation.h"
#include "app/localisation/test_support.h"
#include "app/mapnodes/input_heading.h"
#include "app/settings/settings.h"
#include "app/settings/settings_test_support.h"

#include "engine/drill/drill_down.h"
#include "engine/model/drill_options.h"

#include "engine/model/main_module.h"
#include "engine/model/model_part.h"
#include "engine/model/model_types.h"

#include <xl/xl.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "test_run_share.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <sys/resource.h>

namespace kapp {
namespace {

struct Ran {
    int status;
    std::string out, err;
};

Ran run(const QStringList& args)
{
    testing::ensureApplication();
    std::ostringstream out, err;
    const int status = runCommandLineRequest(parseCommandLine(args), out, err, std::make_shared<testing::MemoryStore>());
    return {status, out.str(), err.str()};
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A chain of `cells` formulas down column A and on down column B of sheet "Chain", each
// adding 1 to the one before, from the number in A1: drilled from its last cell, the map
// is `cells` levels deep.
void makeChainBook(const std::filesystem::path& path, int32_t cells)
{
    const int32_t rows = cells / 2;
    auto app = xl::Application::create();
    auto book = app->Workbooks()->addEmpty(path.filename().string(), path.parent_path().string());
    {
        auto ld = book->loader();
        const int32_t s = ld.addWorksheet("Chain");
        for (int32_t c = 1; c <= 2; ++c) {
            for (int32_t r = 1; r <= rows; ++r) {
                const double value = (c - 1) * rows + r;
                if (c == 1 && r == 1)
                    ld.setNumber(s, 1, 1, 1);
                else if (r == 1)
                    ld.setFormula(s, 1, 2, "A" + std::to_string(rows) + "+1", value);
                else if (r == 2)
                    ld.setSharedFormulaMaster(s, 2, c, c, std::string(c == 1 ? "A1" : "B1") + "+1", value);
                else
                    ld.setSharedFormula(s, r, c, c, value);
            }
        }
        ld.finish();
    }
    book->SaveAs(path.string());
}

// The chain of 200,000 levels, made once for the run's tests that read it.
constexpr int32_t kDeepChain = 200'000;
QString deepChainBook()
{
    const auto path = kelvor::testing::sharedFile("chain-200000.xlsx",
                                                  [](const std::filesystem::path& p) { makeChainBook(p, kDeepChain); });
    return QString::fromStdString(path.string());
}

TEST(CommandLineMap, AChainOfTwoHundredThousandLevelsPrintsAsTextAndJson)
{
    constexpr int32_t cells = kDeepChain;
    const QString book = deepChainBook();
    const QString last = QStringLiteral("Chain!B%1").arg(cells / 2);

    const Ran text = run({"--drill", last, book});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto lines = linesOf(text.out);
    ASSERT_EQ(lines.size(), std::size_t(cells));
    EXPECT_EQ(lines[0].rfind("[B100000] = 200000", 0), 0u) << lines[0];
    // Two spaces per level up to the cap, then as far and the level as a number.
    EXPECT_EQ(lines[kIndentCap], std::string(2 * kIndentCap, ' ') + lines[kIndentCap].substr(2 * kIndentCap));
    EXPECT_EQ(lines[kIndentCap + 1].rfind(std::string(2 * kIndentCap, ' ') + "level 33: [B99967]", 0), 0u)
        << lines[kIndentCap + 1];
    EXPECT_EQ(lines.back().rfind(std::string(2 * kIndentCap, ' ') + "level 199999: [A1] = 1", 0), 0u) << lines.back();

    const Ran json = run({"--drill", last, book, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray nodes = doc["nodes"].toArray();
    ASSERT_EQ(nodes.size(), cells);
    EXPECT_TRUE(nodes[0].toObject()["parent"].isNull());
    const QJsonObject end = nodes.last().toObject();
    EXPECT_EQ(end["id"].toInteger(), cells);
    EXPECT_EQ(end["parent"].toInteger(), cells - 1);
    EXPECT_EQ(end["depth"].toInteger(), cells - 1);
    EXPECT_TRUE(end["text"].toString().startsWith("[A1] = 1")) << end["text"].toString().toStdString();
}

// The program itself on a stack of 1 MB: nothing on the way recurses once per level.
TEST(CommandLineMap, TheDeepChainNeedsNoDeepStack)
{
    QTemporaryDir dir;
    constexpr int32_t cells = kDeepChain;
    const QString book = deepChainBook();
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
        const rlimit small{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_STACK, &small);
    });
    p.start(QString::fromStdString(KELVORAPP_PATH), {"--drill", QStringLiteral("Chain!B%1").arg(cells / 2), book, "--json"});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(out.count("\"id\": "), cells);
    EXPECT_TRUE(out.contains(QByteArray("\"depth\": ") + QByteArray::number(cells - 1)));
}

// Each row's two cells both depend on both cells of the row above: the paths to the first
// row double with every row, the items grow by two.
TEST(CommandLineMap, AnItemMetAgainIsPrintedWithTheNumberOfItsFirstNode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.xlsx");
    constexpr int32_t rows = 60;
    {
        auto app = xl::Application::create();
        auto book = app->Workbooks()->Add();
        auto sheet = book->Worksheets()->worksheet(1);
        sheet->Range("A1")->setValue(1.0);
        sheet->Range("B1")->setValue(1.0);
        for (int32_t r = 2; r <= rows; ++r) {
            const std::string above = std::to_string(r - 1);
            sheet->Range("A" + std::to_string(r))->setFormula("=A" + above + "+B" + above);
            sheet->Range("B" + std::to_string(r))->setFormula("=A" + above + "-B" + above);
        }
        book->SaveAs(path.toStdString());
    }
    const Ran text = run({"--drill", QStringLiteral("Sheet1!A%1").arg(rows), path});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto lines = linesOf(text.out);
    // The root and, below each formula once, its two precedents: the output grows with the
    // items, not with the paths to row 1.
    EXPECT_EQ(lines.size(), std::size_t(1 + 2 * (1 + 2 * (rows - 2))));
    // A59 with its precedents, then B59 with A58 met again (line 3 shows it in full).
    EXPECT_EQ(lines[1].rfind("  [A59]", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("    [A58]", 0), 0u) << lines[2];
    const auto b59 = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("  [B59]", 0) == 0; });
    ASSERT_NE(b59, lines.end());
    EXPECT_EQ(b59[1].rfind("    [A58]", 0), 0u) << b59[1];
    EXPECT_NE(b59[1].find("(precedents as on line 3)"), std::string::npos) << b59[1];

    const Ran json = run({"--drill", QStringLiteral("Sheet1!A%1").arg(rows), path, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonArray nodes = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["nodes"].toArray();
    ASSERT_EQ(nodes.size(), qsizetype(lines.size()));
    const QJsonObject again = nodes[int(b59 - lines.begin()) + 1].toObject();
    EXPECT_EQ(again["same_as"].toInteger(), 3);
    EXPECT_FALSE(nodes[2].toObject().contains("same_as"));
}

// A drill map's node is printed from its item's texts as read, keeping no record of them
// on the item (a million-node map would hold one per node): the texts are those the
// map window shows, which keeps them.
TEST(CommandLineMap, ADrillMapsItemsKeepNoRecordOfTheTextsPrinted)
{
    testing::ensureApplication();
    auto app = xl::Application::create();
    klv::MainModule::setExcelApplication(app);
    auto book = app->Workbooks()->Add();
    auto sheet = book->Worksheets()->worksheet(1);
    sheet->Range("A1")->setValue(std::string("Price"));
    sheet->Range("B1")->setValue(2.5);
    sheet->Range("B2")->setFormula("=B1*4");
    sheet->Range("B3")->setFormula("=B2+B1");
    auto dd = std::make_shared<klv::DrillDown>();
    dd->setDrillOptions(std::make_shared<klv::DrillOptions>());
    dd->setStartUnderlyingObject(sheet->Range("B3"));
    dd->setMaximumDepth(0);
    dd->DrillHere();
    struct Recorder : MapPrinter {
        std::vector<std::string> texts;
        void node(const PrintedNode& n) override { texts.emplace_back(n.text); }
        void finish() override {}
    };
    Settings options(std::make_shared<testing::MemoryStore>());
    Localisation texts;
    Recorder printed;
    RequestMapWalk(options, texts, printed).drillMap(dd->StartModelPart());
    ASSERT_EQ(printed.texts.size(), 4u) << ::testing::PrintToString(printed.texts);
    std::vector<klv::ModelPartRef> items{dd->StartModelPart()};
    for (std::size_t i = 0; i < items.size(); ++i)
        if (const auto below = items[i]->DirectPrecedents())
            for (const klv::ModelPartRef& p : *below)
                items.push_back(p);
    ASSERT_EQ(items.size(), 4u);
    for (const klv::ModelPartRef& item : items)
        EXPECT_FALSE(item->ResultsSet()) << item->AddressShort();
    for (const klv::ModelPartRef& item : items)
        item->SetResultsValues();
    Recorder kept;
    RequestMapWalk(options, texts, kept).drillMap(dd->StartModelPart());
    EXPECT_EQ(printed.texts, kept.texts);
    klv::MainModule::setExcelApplication(nullptr);
}

// An output that takes nothing (a full disk) ends the request with a failure.
TEST(CommandLineMap, AnOutputThatFailsIsNoSuccess)
{
    struct Full : std::streambuf {
        int_type overflow(int_type) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    } full;
    std::ostream out(&full);
    std::ostringstream err;
    testing::ensureApplication();
    const QString example = QString::fromStdString(std::string(KELVOR_SOURCE_DIR) + "/examples/sales.xlsx");
    for (const char* json : {"", "--json"}) {
        QStringList args{"--drill", "Result", example};
        if (*json)
            args << json;
        out.clear();
        EXPECT_EQ(runCommandLineRequest(parseCommandLine(args), out, err, std::make_shared<testing::MemoryStore>()), 1);
        EXPECT_NE(err.str().find("the map could not be written"), std::string::npos) << err.str();
    }
}

// The heading of the inputs map (printed or in the window) each kind of input goes under.
TEST(CommandLineMap, InputsGoUnderTheHeadingsOfTheirKinds)
{
    testing::ensureApplication();
    auto app = xl::Application::create();
    klv::MainModule::setExcelApplication(app);
    auto sheet = app->Workbooks()->Add()->Worksheets()->worksheet(1);
    sheet->Range("A1")->setValue(5.0);
    sheet->Range("A2")->setValue(0.0);
    sheet->Range("A3")->setValue(automation::Variant(automation::Date{45000.0}));
    sheet->Range("A4")->setValue(std::string("text"));
    sheet->Range("A5")->setFormula("=1/0");
    sheet->Range("A6")->setFormula("=A1*1");
    sheet->Range("A7")->setFormula("=A1*7");
    sheet->Range("A8")->setValue(std::string("0"));
    struct Case {
        const char* a1;
        int32_t constant;
        const char *heading, *headingIgnoringZeroOrOne;
    };
    const Case cases[] = {
        {"A1", klv::klvNoConstantInFormula, "hdGeneral", "hdGeneral"},
        {"A2", klv::klvNoConstantInFormula, "hdZeros", "hdZeros"},
        {"A3", klv::klvNoConstantInFormula, "hdDates", "hdDates"},
        {"A4", klv::klvNoConstantInFormula, "hdGeneral", "hdGeneral"},
        {"A5", klv::klvNoConstantInFormula, "hdGeneral", "hdGeneral"},  // an error
        {"A6", klv::klvFormulaContainsConstZeroOrOne, "hdWarnings", "hdGeneral"},
        {"A7", klv::klvFormulaContainsConstant, "hdWarnings", "hdWarnings"},
        {"A8", klv::klvNoConstantInFormula, "hdZeros", "hdZeros"},  // "0" is put in as the number
        {"A9", klv::klvNoConstantInFormula, "hdBlanks", "hdBlanks"},
    };
    for (const Case& c : cases) {
        auto item = klv::ModelPart::make(sheet->Range(c.a1), "Range");
        item->setFormulaContainsConstant(c.constant);
        // Sorted by a glance at the cell (as the map window sorts), then by its results.
        for (bool resultsSet : {false, true}) {
            if (resultsSet)
                item->SetResultsValues();
            EXPECT_EQ(item->ResultsSet(), resultsSet) << c.a1;
            EXPECT_STREQ(kInputHeadings[inputHeadingOf(*item, false)].key, c.heading) << c.a1 << resultsSet;
            EXPECT_STREQ(kInputHeadings[inputHeadingOf(*item, true)].key, c.headingIgnoringZeroOrOne)
                << c.a1 << " ignoring 0 and 1" << resultsSet;
        }
    }
    klv::MainModule::setExcelApplication(nullptr);
}

// A printed inputs map gives each heading once, in the headings' order, with its inputs
// below it in the order they were found, whatever order the kinds come in.
TEST(CommandLineMap, EachHeadingComesOnceWithItsInputsInTheOrderFound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kinds.xlsx");
    {
        auto app = xl::Application::create();
        auto book = app->Workbooks()->Add();
        auto sheet = book->Worksheets()->worksheet(1);
        sheet->Range("A1")->setValue(5.0);
        sheet->Range("A2")->setValue(0.0);
        sheet->Range("A3")->setFormula("=2*3");
        sheet->Range("A4")->setValue(7.0);
        sheet->Range("A6")->setValue(automation::Variant(automation::Date{45000.0}));
        sheet->Range("A7")->setValue(0.0);
        sheet->Range("A8")->setValue(8.0);
        sheet->Range("B1")->setFormula("=A1+A2+A3+A4+A5+A6+A7+A8");
        book->SaveAs(path.toStdString());
    }
    const Ran ran = run({"--inputs", "Sheet1!B1", path, "--json"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const QJsonArray nodes = QJsonDocument::fromJson(QByteArray::fromStdString(ran.out)).object()["nodes"].toArray();
    // Each input's address under its heading, headings in the order printed.
    std::vector<std::pair<std::string, std::vector<std::string>>> printed;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QJsonObject node = nodes[i].toObject();
        EXPECT_EQ(node["id"].toInt(), i + 1);
        const std::string text = node["text"].toString().toStdString();
        if (node["depth"].toInt() == 1) {
            printed.push_back({text, {}});
        } else if (node["depth"].toInt() == 2) {
            ASSERT_FALSE(printed.empty());
            EXPECT_EQ(nodes[node["parent"].toInt() - 1].toObject()["text"].toString().toStdString(), printed.back().first);
            printed.back().second.push_back(text.substr(text.find('[') + 1, text.find(']') - text.find('[') - 1));
        }
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"General", {"A1", "A4", "A8"}}, {"Blanks", {"A5"}},    {"Zeros", {"A2", "A7"}},
        {"Dates", {"A6"}},                {"Warnings", {"A3"}},
    };
    EXPECT_EQ(printed, expected) << ran.out;
}

// An item's cell and value as JSON fields: the address as AddressShort gives it (from the
// cell's place, or as kept by an item known by another cell), a number in its shortest
// form that reads back the same.
TEST(CommandLineMap, JsonItemsCarryTheirCellAndValue)
{
    testing::ensureApplication();
    auto app = xl::Application::create();
    klv::MainModule::setExcelApplication(app);
    auto sheet = app->Workbooks()->Add()->Worksheets()->worksheet(1);
    struct Case {
        const char* cell;
        double value;
        const char* json;
    };
    const Case cases[] = {
        {"B2", 100022, R"("cell": "B2", "value": 100022,)"},
        {"B3", 100000, R"("cell": "B3", "value": 1e+05,)"},
        {"Z4", 120, R"("cell": "Z4", "value": 120,)"},
        {"AA5", -7, R"("cell": "AA5", "value": -7,)"},
        {"AZ6", 0, R"("cell": "AZ6", "value": 0,)"},
        {"BA7", -0.0, R"("cell": "BA7", "value": -0,)"},
        {"ZZ8", 0.5, R"("cell": "ZZ8", "value": 0.5,)"},
        {"AAA9", 999999999999999, R"("cell": "AAA9", "value": 999999999999999,)"},
        {"XFD10", 1e15, R"("cell": "XFD10", "value": 1e+15,)"},
        {"B1048576", 1234567890123456789.0, R"("cell": "B1048576", "value": 1234567890123456768,)"},
        {"B12", -100, R"("cell": "B12", "value": -100,)"},
        {"B13", 1.0 / 3, R"("cell": "B13", "value": 0.3333333333333333,)"},
    };
    std::vector<klv::ModelPartRef> items;
    for (const Case& c : cases) {
        sheet->Range(c.cell)->setValue(c.value);
        items.push_back(klv::ModelPart::make(sheet->Range(c.cell), "Range"));
    }
    // An item known by its cell and then made again of another range keeps that cell as
    // its key, and the range's address.
    const auto moved = klv::ModelPart::make(sheet->Range("C3"), "Range");
    moved->fixIdentity();
    moved->Create(sheet->Range("D4:D5"), "Range");
    ASSERT_TRUE(moved->cellKey());
    items.push_back(moved);
    std::ostringstream json;
    {
        auto printer = jsonMapPrinter(json, "drill", "Sheet1!B2", "a.xlsx");
        for (std::size_t i = 0; i < items.size(); ++i)
            printer->node({i + 1, 0, 0, "", 0, items[i].get()});
        printer->finish();
    }
    const auto lines = linesOf(json.str());
    ASSERT_EQ(lines.size(), items.size() + 3) << json.str();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NE(lines[i + 2].find(cases[i].json), std::string::npos) << lines[i + 2];
    EXPECT_NE(lines[std::size(cases) + 2].find(R"("cell": "D4:D5", "value": null,)"), std::string::npos)
        << lines[std::size(cases) + 2];
    klv::MainModule::setExcelApplication(nullptr);
}

// A map of many nodes is written on a thread of its own, batch by batch: every node comes
// out once, in order, each item with its own book, sheet, cell and value, also where a run
// of cells on one sheet goes on from one batch into the next.
TEST(CommandLineMap, AJsonMapOfManyNodesIsWrittenWholeAndInOrder)
{
    testing::ensureApplication();
    auto app = xl::Application::create();
    klv::MainModule::setExcelApplication(app);
    auto book = app->Workbooks()->Add();
    auto first = book->Worksheets()->worksheet(1);
    book->Worksheets()->Add()->setName("Two \"2\"");
    auto second = book->Worksheets()->worksheet("Two \"2\"");
    // Runs of cells on one sheet and the other, a heading now and then, a text value and a
    // node printed before.
    constexpr int kNodes = 20'000;
    std::vector<klv::ModelPartRef> items;
    std::vector<std::string> sheetOf, cellOf;
    for (int i = 0; i < kNodes; ++i) {
        if (i % 2'500 == 1'000) {
            items.push_back(nullptr);
            sheetOf.emplace_back();
            cellOf.emplace_back();
            continue;
        }
        const bool onFirst = (i / 6'000) % 2 == 0;
        const auto sheet = onFirst ? first : second;
        const std::string cell = "C" + std::to_string(i + 1);
        if (i % 1'000 == 7)
            sheet->Range(cell)->setValue(std::string("t") + std::to_string(i));
        else
            sheet->Range(cell)->setValue(double(i));
        items.push_back(klv::ModelPart::make(sheet->Range(cell), "Range"));
        sheetOf.push_back(sheet->Name());
        cellOf.push_back(cell);
    }
    std::ostringstream json;
    {
        auto printer = jsonMapPrinter(json, "drill", "Sheet1!C1", "a.xlsx");
        for (int i = 0; i < kNodes; ++i) {
            const std::string text = "node " + std::to_string(i);
            printer->node({uint64_t(i) + 1, uint64_t(i), uint32_t(i % 40), text, i % 3 == 2 ? uint64_t(i) : 0,
                           items[i].get()});
        }
        printer->finish();
    }
    QJsonParseError error;
    const QJsonArray nodes =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.str()), &error).object()["nodes"].toArray();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_EQ(nodes.size(), kNodes);
    for (int i = 0; i < kNodes; ++i) {
        const QJsonObject node = nodes[i].toObject();
        SCOPED_TRACE(i);
        ASSERT_EQ(node["id"].toInteger(), i + 1);
        ASSERT_EQ(node["text"].toString().toStdString(), "node " + std::to_string(i));
        ASSERT_EQ(node["depth"].toInteger(), i % 40);
        ASSERT_EQ(node["same_as"].toInteger(), i % 3 == 2 ? i : 0);
        if (!items[i]) {
            ASSERT_EQ(node["kind"].toString(), "heading");
            continue;
        }
        ASSERT_EQ(node["kind"].toString(), "item");
        ASSERT_EQ(node["book"].toString().toStdString(), book->Name());
        ASSERT_EQ(node["sheet"].toString().toStdString(), sheetOf[i]);
        ASSERT_EQ(node["cell"].toString().toStdString(), cellOf[i]);
        if (i % 1'000 == 7)
            ASSERT_EQ(node["value"].toString().toStdString(), "t" + std::to_string(i));
        else
            ASSERT_EQ(node["value"].toInteger(), i);
    }
    klv::MainModule::setExcelApplication(nullptr);
}

TEST(CommandLineMap, PrintersWriteTheNodesAsTheyCome)
{
    const PrintedNode nodes[] = {
        {1, 0, 0, "Result [B2] = 5 ", 0},
        {2, 1, 1, "Tab\there \"quoted\" \\ \x01", 0},
        {3, 1, 1, "Again", 2},
        {4, 3, 40, "Deep", 0},
        {5, 1, 1, "'\u00dcbersicht'!B2 = Caf\u00e9 \u20ac", 0},
    };
    std::ostringstream text;
    {
        auto printer = textMapPrinter(text);
        for (const auto& n : nodes)
            printer->node(n);
        printer->finish();
    }
    EXPECT_EQ(text.str(), "Result [B2] = 5 \n"
                          "  Tab\there \"quoted\" \\ \x01\n"
                          "  Again  (precedents as on line 2)\n" +
                              std::string(2 * kIndentCap, ' ') + "level 40: Deep\n" +
                              "  '\u00dcbersicht'!B2 = Caf\u00e9 \u20ac\n");
    std::ostringstream json;
    {
        auto printer = jsonMapPrinter(json, "drill", "Sheet \"1\"!A1", "Caf\u00e9/a.xlsx");
        for (const auto& n : nodes)
            printer->node(n);
        printer->finish();
    }
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.str()), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.str();
    EXPECT_EQ(doc["request"].toString(), "drill");
    EXPECT_EQ(doc["reference"].toString(), "Sheet \"1\"!A1");
    EXPECT_EQ(doc["file"].toString(), QString::fromUtf8("Caf\u00e9/a.xlsx"));
    const QJsonArray read = doc["nodes"].toArray();
    ASSERT_EQ(read.size(), 5);
    EXPECT_EQ(read[1].toObject()["text"].toString(), QString("Tab\there \"quoted\" \\ \x01"));
    EXPECT_EQ(read[2].toObject()["same_as"].toInteger(), 2);
    EXPECT_EQ(read[3].toObject()["depth"].toInteger(), 40);
    EXPECT_EQ(read[3].toObject()["parent"].toInteger(), 3);
    // Text outside ASCII is written as it is, in UTF-8, not escaped byte by byte.
    EXPECT_EQ(read[4].toObject()["text"].toString(), QString::fromUtf8("'\u00dcbersicht'!B2 = Caf\u00e9 \u20ac"));
    const std::string written = json.str();
    EXPECT_NE(written.find("\"'\u00dcbersicht'!B2 = Caf\u00e9 \u20ac\""), std::string::npos) << written;
    // One line per node: the output does not grow with the depth.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 5 + 3);
}

}  // namespace
}  // namespace kapp

namespace kapp {
namespace {

// A name holding bytes that are no UTF-8 (a file's, a damaged book's) prints as JSON that
// reads, each stray byte a replacement character.
TEST(CommandLineMap, JsonTextsAreValidWhateverTheNamesHold)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Sh\xFF\xFE" "et \"1\"\t\x01 é", "Sh\uFFFD\uFFFDet \"1\"\t\x01 é"},
        // A stray byte after a well-formed character beyond ASCII.
        {"Café \xFF \"x\"", "Café \uFFFD \"x\""},
    };
    for (const auto& [name, read] : cases) {
        std::string json;
        appendJsonString(json, name);
        QJsonParseError error;
        const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
        EXPECT_EQ(doc.array()[0].toString(), QString::fromUtf8(read));
    }
}

}  // namespace
}  // namespace kapp
