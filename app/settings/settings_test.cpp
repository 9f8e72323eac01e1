/*
 * Checks Settings against two stores: an in-memory MemoryStore whose writes list records each key
 * and text in order, and the default per-user ini file, redirected into a temporary folder. The
 * fixtures turn any error report into a test failure, so every repair of a damaged value must
 * happen silently. The cases cover first-run defaults and their write order, setter refusals,
 * sharing of the drill-options object, case-insensitive keys with fallbacks, repair and write-back
 * of unreadable or out-of-range values, and a file that is garbage or cannot be written.
 */
#include "app/settings/settings.h"

#include "app/errortrap/app_trap.h"
#include "app/localisation/test_support.h"
#include "app/settings/option_store.h"
#include "app/settings/settings_test_support.h"

#include <automation/error.h>
#include <automation/text.h>

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using kapp::Settings;
using kapp::testing::MemoryStore;

namespace {

// The exact key and text sequence StoreAllSettings produces, in storedOptions order. The file
// tests also use it as a healthy section and change one key at a time.
const std::vector<std::pair<std::string, std::string>> FactoryWrites{
    {"drill_depth", "-1"},
    {"Open_Linked_Books", "2"},
    {"Ask_Passwords", "True"},
    {"Max_Items_Option", "0"},
    {"Max_Items", "500"},
    {"Warn_Max_Items", "True"},
    {"cell_location", "1"},
    {"cell_name", "1"},
    {"cell_formula", "2"},
    {"cell_value", "1"},
    {"Auto_Refresh", "True"},
    {"Show_Full_Path", "False"},
    {"Highlight_Expanded", "2"},
    {"show_blanks", "True"},
    {"show_zeros", "True"},
    {"show_dates", "True"},
    {"if_settings", "0"},
    {"indirect_settings", "4"},
    {"offset_settings", "4"},
    {"match_settings", "0"},
    {"index_settings", "0"},
    {"lookup_settings", "0"},
    {"sumif_settings", "0"},
    {"Always_Unhide", "False"},
    {"Show_Tracer_Arrows", "False"},
    {"Show_on_Worksheet_Menu", "True"},
    {"Show_on_Tools_Menu", "False"},
    {"Show_on_Shortcut_Menu", "True"},
    {"AlwaysOnTop", "True"},
    {"Show_Status_Bar", "True"},
    {"Ignore_Constants_If_Zero_Or_One", "False"},
    {"Make_Working_Copy", "True"},
};

// Fails the test when anything reaches the error report.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kapp::testing::ensureApplication();
        // The trap's handler is global, so the previous one is saved here and put back in TearDown
        // for the next test.
        saved_ = trk::appTrap().handleError;
        trk::appTrap().handleError = [](int32_t n, const std::string& d, const std::string&, const std::string& m,
                                        const std::string& p, int32_t) -> int32_t {
            ADD_FAILURE() << "error report: " << n << " " << d << " in " << m << "." << p;
            return 0;  // leave the procedure
        };
    }
    void TearDown() override { trk::appTrap().handleError = saved_; }

private:
    trk::HandleErrorFn saved_;
};

TEST_F(SettingsTest, FirstRunStoresFactoryDefaultsInOrderAndSwitchesOnItsOwnOptions)
{
    auto store = std::make_shared<MemoryStore>();
    // An empty MemoryStore has no marker, so the constructor runs SetDefaults and writes the whole
    // table.
    Settings first(store);
    EXPECT_EQ(store->writes, FactoryWrites);
    EXPECT_TRUE(first.AccessInternet());
    EXPECT_TRUE(first.WarnRowColumnLabels());
    EXPECT_FALSE(first.CloseLinked());
    EXPECT_EQ(first.MaxItemsOption(), kapp::klvStopAtMaxItems);

    // A later start reads the same values back and writes nothing.
    store->writes.clear();
    // The marker is now "2" and every value passes its reading test, so nothing is repaired and
    // nothing is written.
    Settings later(store);
    EXPECT_TRUE(store->writes.empty());
    EXPECT_EQ(later.DrillDepth(), -1);
    EXPECT_EQ(later.OpenLinkedFiles(), 2);
    EXPECT_EQ(later.MaxItems(), 500);
    EXPECT_EQ(later.CellFormula(), 2);
    EXPECT_EQ(later.HighLightExpanded(), 2);
    EXPECT_EQ(later.IntelligentDrillSettings()->ParseIndirect(), 4);
    EXPECT_TRUE(later.MakeWorkingCopy());
    // Not stored, so the second object keeps the member default false rather than the first run's
    // true.
    EXPECT_FALSE(later.AccessInternet());
    EXPECT_FALSE(later.WarnRowColumnLabels());
    EXPECT_FALSE(later.CloseLinked());
    // Writing back what was read reproduces the first run's sequence exactly.
    later.StoreAllSettings();
    EXPECT_EQ(store->writes, FactoryWrites);
}

TEST_F(SettingsTest, OutOfRangeAssignmentsAreRefusedToTheCaller)
{
    auto store = std::make_shared<MemoryStore>();
    Settings s(store);
    using Set = void (Settings::*)(int32_t);
    using Get = int32_t (Settings::*)() const;
    // Each case lists values the setter must take and values it must refuse. A refused value must
    // throw 0x80040004 and leave the value from the last accepted assignment.
    struct Case {
        const char* name;
        Set set;
        Get get;
        std::vector<int32_t> accepted, refused;
    };
    // MaxItems takes 1000000 and OpenLinkedFiles takes both 7 and -3, because the setters' tests
    // are looser than the reading tests.
    const Case cases[] = {
        {"DrillDepth", &Settings::setDrillDepth, &Settings::DrillDepth, {-1, 0, 7}, {-2, -100}},
        {"HighLightExpanded", &Settings::setHighLightExpanded, &Settings::HighLightExpanded, {0, 1, 2}, {-1, 3}},
        {"MaxItemsOption", &Settings::setMaxItemsOption, &Settings::MaxItemsOption, {0, 1, 2}, {-1, 3}},
        {"MaxItems", &Settings::setMaxItems, &Settings::MaxItems, {0, 1000000}, {-1}},
        {"CellLocation", &Settings::setCellLocation, &Settings::CellLocation, {0, 5}, {-1}},
        {"CellName", &Settings::setCellName, &Settings::CellName, {0, 5}, {-1}},
        {"CellValue", &Settings::setCellValue, &Settings::CellValue, {0, 5}, {-1}},
        {"CellFormula", &Settings::setCellFormula, &Settings::CellFormula, {0, 3}, {-1}},
        {"OpenLinkedFiles", &Settings::setOpenLinkedFiles, &Settings::OpenLinkedFiles, {7, -3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t v : c.accepted) {
            (s.*c.set)(v);
            EXPECT_EQ((s.*c.get)(), v);
        }
        // The value left by the last accepted assignment, for example 7 for DrillDepth, which
        // every refusal must preserve.
        int32_t kept = (s.*c.get)();
        for (int32_t v : c.refused) {
            try {
                (s.*c.set)(v);
                ADD_FAILURE() << v << " accepted";
            } catch (const automation::AutomationError& e) {
                EXPECT_EQ(static_cast<uint32_t>(e.number()), 0x80040004u);
            }
            EXPECT_EQ((s.*c.get)(), kept);
        }
    }
}

TEST_F(SettingsTest, SharedOptionsObjectChangesAreSeenByEveryHolderAndStored)
{
    auto store = std::make_shared<MemoryStore>();
    Settings s(store);
    std::shared_ptr<klv::DrillOptions> engine = s.IntelligentDrillSettings();
    // The getter hands out the same pointer each time, not a copy.
    EXPECT_EQ(engine, s.IntelligentDrillSettings());
    // Every user of the store expects an object: an empty reference is refused.
    EXPECT_THROW(s.setIntelligentDrillSettings(nullptr), automation::AutomationError);
    EXPECT_EQ(engine, s.IntelligentDrillSettings());

    // Changes made through the engine's pointer show through the getter, and StoreAllSettings
    // writes them, because the drill rows read the shared object.
    engine->ShowMinimal();
    EXPECT_EQ(s.IntelligentDrillSettings()->ParseMatch(), klv::klvDrillMatchCondition);
    EXPECT_FALSE(s.IntelligentDrillSettings()->ShowBlanks());
    engine->ShowAll();  // what find inputs and trace error do
    store->writes.clear();
    s.StoreAllSettings();
    std::map<std::string, std::string> written(store->writes.begin(), store->writes.end());
    EXPECT_EQ(written["indirect_settings"], "5");
    EXPECT_EQ(written["offset_settings"], "5");
    EXPECT_EQ(written["show_blanks"], "True");
    EXPECT_EQ(written["match_settings"], "0");
}

// ---- The settings file ---------------------------------------------------------------

class SettingsFileTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // QSettings places user-scope ini files under this folder, so the default store's file
        // lands at file() inside the temporary directory, which is removed with dir_.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    std::string file() const { return dir_.path().toStdString() + "/Kelvor/Kelvor.ini"; }
    // Writes the section as given (keys and texts exactly as listed).
    void writeFile(const std::vector<std::pair<std::string, std::string>>& values)
    {
        QSettings ini(QString::fromStdString(file()), QSettings::IniFormat);
        // clear() drops every existing key, so the section holds only the listed pairs.
        ini.clear();
        for (const auto& [k, v] : values)
            ini.setValue(QString::fromStdString("Interface/" + k), QString::fromStdString(v));
    }
    std::string stored(const std::string& key)
    {
        QSettings ini(QString::fromStdString(file()), QSettings::IniFormat);
        return ini.value(QString::fromStdString("Interface/" + key)).toString().toStdString();
    }

private:
    QTemporaryDir dir_;
};

TEST_F(SettingsFileTest, FirstRunWritesTheSectionAndLaterStartsReadItBack)
{
    {
        // Constructing alone writes and flushes the file; the scope ends the first object before
        // the second one reads.
        Settings first;
    }
    for (const auto& [k, v] : FactoryWrites)
        EXPECT_EQ(stored(k), v) << k;
    Settings later;
    EXPECT_EQ(later.DrillDepth(), -1);
    EXPECT_EQ(later.MaxItems(), 500);
    EXPECT_TRUE(later.ShowOnShortcutMenu());
    EXPECT_FALSE(later.AccessInternet());
}

TEST_F(SettingsFileTest, KeysAreFoundWithoutRegardToCaseAndMissingKeysTakeTheirFallbacks)
{
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [k, v] : FactoryWrites)
        values.push_back({automation::toUpper(k), v});
    // Five keys have a fall-back text when missing.
    std::erase_if(values, [](const auto& kv) {
        return kv.first == "HIGHLIGHT_EXPANDED" || kv.first == "ALWAYSONTOP" || kv.first == "SHOW_STATUS_BAR" ||
               kv.first == "IGNORE_CONSTANTS_IF_ZERO_OR_ONE" || kv.first == "MAKE_WORKING_COPY";
    });
    for (auto& [k, v] : values) {
        if (k == "DRILL_DEPTH") v = "-1";
        if (k == "SHOW_ON_TOOLS_MENU") v = "True";
        if (k == "SHOW_STATUS_BAR") v = "False";
    }
    writeFile(values);
    Settings s;
    EXPECT_EQ(s.DrillDepth(), -1);
    EXPECT_TRUE(s.ShowOnToolsMenu());
    EXPECT_EQ(s.HighLightExpanded(), 2);
    EXPECT_TRUE(s.AlwaysOnTop());
    EXPECT_TRUE(s.ShowStatusBar());
    EXPECT_TRUE(s.IgnoreConstantsIfZeroOrOne());
    EXPECT_TRUE(s.MakeWorkingCopy());

    // Writing keeps the spelling the file already has.
    s.setDrillDepth(3);
    s.StoreAllSettings();
    EXPECT_EQ(stored("DRILL_DEPTH"), "3");
    EXPECT_EQ(stored("drill_depth"), "");
    EXPECT_EQ(stored("Highlight_Expanded"), "2");
}

TEST_F(SettingsFileTest, AnUnreadableValueTakesItsFactoryDefaultWhichIsWrittenBack)
{
    std::vector<std::pair<std::string, std::string>> values = FactoryWrites;
    for (auto& [k, v] : values) {
        // Each change fails in a different way: no number, a value the DrillOptions setter
        // refuses, no boolean, and 4, outside zeroToTwo. cell_value is removed and has no
        // fallback.
        if (k == "Max_Items") v = "abc";
        if (k == "if_settings") v = "3";      // refused by the options object
        if (k == "Ask_Passwords") v = "maybe";
        if (k == "cell_name") v = "4";
        if (k == "Show_Full_Path") v = "True";
    }
    std::erase_if(values, [](const auto& kv) { return kv.first == "cell_value"; });
    writeFile(values);

    Settings s;  // starts, with no error report
    EXPECT_EQ(s.MaxItems(), 500);
    EXPECT_EQ(s.IntelligentDrillSettings()->ParseIf(), 0);
    EXPECT_TRUE(s.AskPasswords());
    EXPECT_EQ(s.CellValue(), 1);
    EXPECT_EQ(s.CellName(), 1);         // a choice the dialog does not offer
    EXPECT_TRUE(s.DisplayPath());       // readable values are kept
    EXPECT_EQ(stored("Max_Items"), "500");
    EXPECT_EQ(stored("if_settings"), "0");
    EXPECT_EQ(stored("Ask_Passwords"), "True");
    EXPECT_EQ(stored("cell_value"), "1");
}

// A number its property would refuse, or its control in the Options dialog would not
// take (an item limit of 0 that would turn the limit off, numbers longer than their
// boxes), is damaged too: mended, not shown and then refused or cut.
TEST_F(SettingsFileTest, ANumberOutsideItsRangeTakesItsFactoryDefaultWhichIsWrittenBack)
{
    using Damaged = std::map<std::string, std::pair<std::string, std::string>>;
    for (const Damaged& damaged : {
             Damaged{{"Max_Items", {"-7", "500"}},     {"drill_depth", {"-5", "-1"}},
                     {"Max_Items_Option", {"9", "0"}}, {"Highlight_Expanded", {"3", "2"}},
                     {"cell_formula", {"-1", "2"}},    {"cell_location", {"-2", "1"}}},
             Damaged{{"Max_Items", {"0", "500"}},   {"drill_depth", {"150", "-1"}},  {"cell_value", {"3", "1"}},
                     {"cell_name", {"7", "1"}},     {"Open_Linked_Books", {"5", "2"}}},
             Damaged{{"Max_Items", {"5000000", "500"}}, {"drill_depth", {"100", "-1"}}},
         }) {
        std::vector<std::pair<std::string, std::string>> values = FactoryWrites;
        for (auto& [k, v] : values)
            if (auto d = damaged.find(k); d != damaged.end())
                v = d->second.first;
        writeFile(values);
        Settings s;  // no error report
        EXPECT_EQ(s.MaxItems(), 500);
        EXPECT_EQ(s.DrillDepth(), -1);
        EXPECT_EQ(s.MaxItemsOption(), 0);
        EXPECT_EQ(s.HighLightExpanded(), 2);
        EXPECT_EQ(s.CellFormula(), 2);
        EXPECT_EQ(s.CellLocation(), 1);
        EXPECT_EQ(s.CellValue(), 1);
        EXPECT_EQ(s.CellName(), 1);
        EXPECT_EQ(s.OpenLinkedFiles(), 2);
        for (const auto& [k, v] : damaged)
            EXPECT_EQ(stored(k), v.second) << k << " stored as " << v.first;
    }
}

// The largest numbers the boxes take are kept as they are.
TEST_F(SettingsFileTest, TheLargestNumbersTheBoxesTakeAreKept)
{
    // The upper ends of itemsLimit and depthChoice, one below the values the previous test shows
    // are replaced.
    std::vector<std::pair<std::string, std::string>> values = FactoryWrites;
    for (auto& [k, v] : values)
        if (k == "Max_Items")
            v = "999999";
        else if (k == "drill_depth")
            v = "99";
    writeFile(values);
    Settings s;
    EXPECT_EQ(s.MaxItems(), 999999);
    EXPECT_EQ(s.DrillDepth(), 99);
}

// A file of garbage reads as a first run and is written afresh; a file that cannot be
// written (a folder in its place) leaves the options in memory with one warning, never
// an error report.
TEST_F(SettingsFileTest, ADamagedOrUnwritableFileStartsWithTheFactoryOptions)
{
    std::filesystem::create_directories(std::filesystem::path(file()).parent_path());
    {
        std::ofstream garbage(file(), std::ios::binary);
        // The constructor treats this file as a first run and rewrites it, so the flush succeeds
        // and no warning comes.
        garbage << "\x01\xff[[[Interface\n=\x00\x02 Max_Items\n\xfe\xfd\n";
    }
    {
        Settings s;
        int warnings = 0;
        s.setStoreWarning([&](const std::string&) { ++warnings; });
        EXPECT_EQ(s.MaxItems(), 500);
        EXPECT_EQ(warnings, 0);
    }
    EXPECT_EQ(stored("Max_Items"), "500");

    std::filesystem::remove(file());
    // A folder at the file's path makes the flush in SetDefaults fail during construction, before
    // any callback exists, so the problem waits for setStoreWarning.
    std::filesystem::create_directory(file());
    Settings s;
    EXPECT_EQ(s.MaxItems(), 500);
    EXPECT_TRUE(s.ShowOnWorksheetMenu());
    std::vector<std::string> warnings;
    // Setting the callback delivers the recorded problem once, and its text contains the file
    // path.
    s.setStoreWarning([&](const std::string& problem) { warnings.push_back(problem); });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file()), std::string::npos) << warnings[0];
    s.setMaxItems(40);
    s.StoreAllSettings();  // as the options dialog's OK does: kept in memory, no second warning
    EXPECT_EQ(s.MaxItems(), 40);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(SettingsFileTest, AnEmptyMarkerMakesTheNextStartAFirstRun)
{
    std::vector<std::pair<std::string, std::string>> values = FactoryWrites;
    for (auto& [k, v] : values) {
        // An empty marker makes this a first run, so the readable 77 is overwritten by the factory
        // 500 and AccessInternet is switched on.
        if (k == "Open_Linked_Books") v = "";
        if (k == "Max_Items") v = "77";
    }
    writeFile(values);
    Settings s;
    EXPECT_EQ(s.MaxItems(), 500);
    EXPECT_TRUE(s.AccessInternet());
    EXPECT_EQ(stored("Max_Items"), "500");
    EXPECT_EQ(stored("Open_Linked_Books"), "2");
}

}  // namespace
