/*
 * Keeps every user option in memory and moves the stored ones to and from an OptionStore through
 * one table, storedOptions. Each row pairs a key and a factory text with one lambda that formats
 * the field and one that converts, range-tests and assigns it. The constructor calls
 * ReadAllSettings; an empty Open_Linked_Books value sends it to SetDefaults, which sets the fields
 * and writes them all through StoreAllSettings. Reading repairs each bad value with its factory
 * text and writes it back. Every write ends in flushStore, which records the first failure and
 * hands it at most once to the callback given to setStoreWarning.
 */
#include "app/settings/settings.h"

#include "app/errortrap/app_trap.h"
#include "app/settings/option_store.h"

#include <automation/error.h>
#include <automation/text.h>
#include <automation/variant.h>

#include <functional>

TRK_MODULE("Settings")

namespace kapp {

using automation::Variant;

namespace {

// The error number every refusal carries, both from a property setter and from a stored number
// that fails its reading test; the tests check for this number.
constexpr int32_t Refused = automation::hresult(0x80040004);

std::string numberText(int32_t v) { return std::to_string(v); }
// Booleans are written as "True" and "False", the same texts the factory defaults in storedOptions
// use, so a first run and a later StoreAllSettings write identical text.
std::string boolText(bool v) { return v ? "True" : "False"; }
// The reading conversions: a text that does not convert raises.
int32_t textNumber(const std::string& s) { return Variant(s).toLong(); }
bool textBool(const std::string& s) { return Variant(s).toBool(); }

// The range test of the Cell* and MaxItems setters; unlike the reading tests below it has no upper
// bound.
bool is_non_negative(int32_t v) { return v >= 0; }

// Kept in the same store as the options but outside storedOptions, so StoreAllSettings and
// ReadAllSettings never touch it.
constexpr const char* MapPlaceKey = "Map_Place";

}  // namespace

// One row of the table. The two lambdas are the only code that knows which field a key maps to, so
// a new stored option needs a row here and its key in the reading order in ReadAllSettings.
struct Settings::StoredOption {
    const char* key;       // as written
    const char* factory;   // the factory default's text
    const char* fallback;  // read when the key is missing; null: the reading fails
    // Formats the current field value as the text written under key.
    std::function<std::string(const Settings&)> text;
    // Converts the text and stores it; a text that does not convert, or a number its
    // property would refuse, raises.
    std::function<void(Settings&, const std::string&)> take;
};

namespace {
// Converts, then tests, and throws Refused before the caller assigns anything, so a refused text
// leaves the field unchanged. For example, "-7" read for Max_Items converts to -7, itemsLimit
// rejects it, and ReadAllSettings then takes the factory "500".
int32_t acceptedNumber(const std::string& text, bool (*accepted)(int32_t))
{
    const int32_t v = textNumber(text);
    if (!accepted(v))
        throw automation::AutomationError(Refused);
    return v;
}
// The reading test for three-way choices; "3" stored for Highlight_Expanded or "9" for
// Max_Items_Option fails it.
bool zeroToTwo(int32_t v) { return v >= 0 && v <= 2; }
// A stored value is taken only as its control in the Options dialog would take it.
bool depthChoice(int32_t v) { return v >= -1 && v <= Settings::MaxDepthNumber; }
// A stored Max_Items of 0, or of more than 999999, fails here, although setMaxItems accepts 0 and
// larger values; such a value can be held and written, but the next start replaces it with 500.
bool itemsLimit(int32_t v) { return v >= 1 && v <= Settings::MaxItemsNumber; }
}  // namespace

// Each macro builds one StoredOption row; the lambdas capture nothing and can reach the private
// fields because the macros are expanded inside the member function storedOptions.
#define NUMBER_OPTION(key, field, factory, fallback, accepted)                                 \
    StoredOption{key, factory, fallback, [](const Settings& s) { return numberText(s.field); }, \
                 [](Settings& s, const std::string& t) { s.field = acceptedNumber(t, accepted); }}
#define BOOL_OPTION(key, field, factory, fallback)                                          \
    StoredOption{key, factory, fallback, [](const Settings& s) { return boolText(s.field); }, \
                 [](Settings& s, const std::string& t) { s.field = textBool(t); }}
// Drill rows have no fallback, so a missing key fails to read. Conversion is checked here but the
// range is left to the DrillOptions setter, and an exception from that setter is treated like any
// other unreadable value.
#define DRILL_NUMBER(key, member, factory)                                                                         \
    StoredOption{key, factory, nullptr,                                                                            \
                 [](const Settings& s) { return numberText(s.IntelligentDrillSettings_->member()); },               \
                 [](Settings& s, const std::string& t) { s.IntelligentDrillSettings_->set##member(textNumber(t)); }}
#define DRILL_BOOL(key, member, factory)                                                                       \
    StoredOption{key, factory, nullptr,                                                                        \
                 [](const Settings& s) { return boolText(s.IntelligentDrillSettings_->member()); },             \
                 [](Settings& s, const std::string& t) { s.IntelligentDrillSettings_->set##member(textBool(t)); }}

// The stored options in the order in which they are written.
const std::vector<Settings::StoredOption>& Settings::storedOptions()
{
    // Built once on first use and shared by every Settings object. Its order is the order
    // StoreAllSettings writes, which differs from the reading order in ReadAllSettings. Five rows
    // have a fallback; for Ignore_Constants_If_Zero_Or_One the fallback differs from the factory
    // text, so a missing key reads True while a first run writes False.
    static const std::vector<StoredOption> options{
        NUMBER_OPTION("drill_depth", DrillDepth_, "-1", nullptr, depthChoice),
        NUMBER_OPTION("Open_Linked_Books", OpenLinkedFiles_, "2", nullptr, zeroToTwo),
        BOOL_OPTION("Ask_Passwords", AskPasswords_, "True", nullptr),
        NUMBER_OPTION("Max_Items_Option", MaxItemsOption_, "0", nullptr, zeroToTwo),
        NUMBER_OPTION("Max_Items", MaxItems_, "500", nullptr, itemsLimit),
        BOOL_OPTION("Warn_Max_Items", WarnMaxItemsLimitOff_, "True", nullptr),
        NUMBER_OPTION("cell_location", CellLocation_, "1", nullptr, zeroToTwo),
        NUMBER_OPTION("cell_name", CellName_, "1", nullptr, zeroToTwo),
        NUMBER_OPTION("cell_formula", CellFormula_, "2", nullptr, zeroToTwo),
        NUMBER_OPTION("cell_value", CellValue_, "1", nullptr, zeroToTwo),
        BOOL_OPTION("Auto_Refresh", AutoRefreshResults_, "True", nullptr),
        BOOL_OPTION("Show_Full_Path", DisplayPath_, "False", nullptr),
        NUMBER_OPTION("Highlight_Expanded", HighLightExpanded_, "2", "2", zeroToTwo),
        DRILL_BOOL("show_blanks", ShowBlanks, "True"),
        DRILL_BOOL("show_zeros", ShowZeros, "True"),
        DRILL_BOOL("show_dates", ShowDates, "True"),
        DRILL_NUMBER("if_settings", ParseIf, "0"),
        DRILL_NUMBER("indirect_settings", ParseIndirect, "4"),
        DRILL_NUMBER("offset_settings", ParseOffset, "4"),
        DRILL_NUMBER("match_settings", ParseMatch, "0"),
        DRILL_NUMBER("index_settings", ParseIndex, "0"),
        DRILL_NUMBER("lookup_settings", ParseLookup, "0"),
        DRILL_NUMBER("sumif_settings", ParseSumif, "0"),
        BOOL_OPTION("Always_Unhide", AlwaysUnhide_, "False", nullptr),
        BOOL_OPTION("Show_Tracer_Arrows", ShowTracerArrows_, "False", nullptr),
        BOOL_OPTION("Show_on_Worksheet_Menu", ShowOnWorksheetMenu_, "True", nullptr),
        BOOL_OPTION("Show_on_Tools_Menu", ShowOnToolsMenu_, "False", nullptr),
        BOOL_OPTION("Show_on_Shortcut_Menu", ShowOnShortcutMenu_, "True", nullptr),
        BOOL_OPTION("AlwaysOnTop", AlwaysOnTop_, "True", "True"),
        BOOL_OPTION("Show_Status_Bar", ShowStatusBar_, "True", "True"),
        BOOL_OPTION("Ignore_Constants_If_Zero_Or_One", IgnoreConstantsIfZeroOrOne_, "False", "True"),
        BOOL_OPTION("Make_Working_Copy", MakeWorkingCopy_, "True", "True"),
    };
    return options;
}

#undef NUMBER_OPTION
#undef BOOL_OPTION
#undef DRILL_NUMBER
#undef DRILL_BOOL

Settings::Settings(std::shared_ptr<OptionStore> store) : store_(std::move(store))
{
    // A null store selects IniOptionStore, the per-user settings file.
    if (!store_)
        store_ = std::make_shared<IniOptionStore>();
    // Created before ReadAllSettings because the drill rows' lambdas dereference it; reading then
    // fills this object rather than replacing it.
    IntelligentDrillSettings_ = std::make_shared<klv::DrillOptions>();
    ReadAllSettings();
}

Settings::~Settings() = default;

void Settings::StoreAllSettings()
{
    APP_PROC("StoreAllSettings");
    // Writes every row in table order and flushes once at the end rather than after each key.
    for (const StoredOption& o : storedOptions())
        TRK(store_->write(o.key, o.text(*this)));
    TRK(flushStore());
}

void Settings::flushStore()
{
    try {
        store_->flush();
    } catch (const automation::AutomationError& e) {
        // Only the first failure's description is kept, so a later failure neither replaces it nor
        // causes a second warning.
        if (storeProblem_.empty())
            storeProblem_ = e.description();
        // With no callback yet, as during the constructor, the problem is only recorded;
        // setStoreWarning delivers it later.
        if (storeWarning_ && !storeWarned_) {
            storeWarned_ = true;
            storeWarning_(storeProblem_);
        }
    }
}

void Settings::setStoreWarning(std::function<void(const std::string&)> warn)
{
    storeWarning_ = std::move(warn);
    // Delivers a problem recorded before the callback existed, such as a failed flush during
    // construction. storeWarned_ is shared with flushStore, so each object warns at most once,
    // whichever path comes first.
    if (storeWarning_ && !storeProblem_.empty() && !storeWarned_) {
        storeWarned_ = true;
        storeWarning_(storeProblem_);
    }
}

std::string Settings::mapPlace() const
{
    std::string place;
    // Any error from the store is swallowed and leaves place empty, the same value as a missing
    // key.
    trk::ignoreErrors([&] { place = store_->read(MapPlaceKey, ""); });
    return place;
}

void Settings::rememberMapPlace(const std::string& place)
{
    // Written and flushed at once, outside flushStore, so a failure here neither records a problem
    // nor raises a warning.
    trk::ignoreErrors([&] {
        store_->write(MapPlaceKey, place);
        store_->flush();
    });
}

void Settings::ReadAllSettings()
{
    APP_PROC("ReadAllSettings");
    // A missing or empty marker means the first run.
    std::string marker;
    // Open_Linked_Books serves as the marker because SetDefaults always writes it; an empty value
    // in an existing file also counts as a first run.
    TRK(marker = store_->read("Open_Linked_Books", ""));
    if (marker.empty()) {
        // SetDefaults writes every row, so no reading follows.
        TRK(SetDefaults());
        return;
    }
    // The reading order, with the keys spelled as they are asked for.
    static const char* const order[] = {
        "Open_Linked_Books", "Ask_Passwords", "drill_depth", "Max_Items", "Max_Items_Option", "Warn_Max_Items",
        "cell_location", "cell_name", "cell_formula", "cell_value", "Auto_Refresh", "Highlight_Expanded",
        "Show_Full_Path", "show_blanks", "show_zeros", "show_dates", "if_settings", "indirect_settings",
        "offset_settings", "match_settings", "index_settings", "lookup_settings", "sumif_settings",
        "Show_on_Worksheet_Menu", "Show_on_Tools_Menu", "show_on_shortcut_menu", "Always_unhide",
        "Show_Tracer_Arrows", "AlwaysOnTop", "Show_Status_Bar", "Ignore_Constants_If_Zero_Or_One",
        "Make_Working_Copy",
    };
    for (const char* key : order) {
        // Finds the row by case-insensitive comparison. Every key in order matches exactly one
        // row, for example "show_on_shortcut_menu" matches "Show_on_Shortcut_Menu", so option is
        // set when the loop ends.
        const StoredOption* option = nullptr;
        for (const StoredOption& o : storedOptions())
            if (automation::equalsNoCase(o.key, key))
                option = &o;
        std::string text;
        // Reads the key as spelled in order, asking for the fallback when the row has one and
        // otherwise for "". For cell_value, which has no fallback, a missing key reads "" and ends
        // with "1" written back.
        TRK(text = store_->read(key, option->fallback ? option->fallback : ""));
        // A value that is missing, does not convert or is refused takes its factory
        // default, which is written back, so that the program still starts.
        if (trk::ignoreErrors([&] { option->take(*this, text); }) != 0) {
            // The factory text is written under the row's own spelling and flushed straight away,
            // one flush for each repaired value.
            TRK(option->take(*this, option->factory));
            TRK(store_->write(option->key, option->factory));
            TRK(flushStore());
        }
    }
}

void Settings::SetDefaults()
{
    APP_PROC("SetDefaults");
    // AccessInternet_ and WarnRowColumnLabels_ have no stored row, so they are true only after a
    // first run; a later start leaves them at the member default false. MaxItemsOption_ and
    // CloseLinked_ are not set here and keep their member defaults.
    TRK(OpenLinkedFiles_ = klvOpenLinkedFilesAsk);
    TRK(AskPasswords_ = true);
    TRK(AccessInternet_ = true);
    TRK(WarnRowColumnLabels_ = true);
    TRK(DrillDepth_ = -1);
    TRK(CellLocation_ = klvAlwaysDisplayInResults);
    TRK(CellName_ = klvAlwaysDisplayInResults);
    TRK(CellFormula_ = klvDisplayInResultsWhenHighlighted);
    TRK(CellValue_ = klvAlwaysDisplayInResults);
    TRK(AutoRefreshResults_ = true);
    TRK(HighLightExpanded_ = klvHighlightAllExpanded);
    TRK(IntelligentDrillSettings_->setShowBlanks(true));
    TRK(IntelligentDrillSettings_->setShowZeros(true));
    TRK(IntelligentDrillSettings_->setShowDates(true));
    TRK(IntelligentDrillSettings_->setParseIf(klv::klvDrillAll));
    TRK(IntelligentDrillSettings_->setParseIndirect(klv::klvDrillIndirectApparent));
    TRK(IntelligentDrillSettings_->setParseOffset(klv::klvDrillIndirectApparent));
    TRK(IntelligentDrillSettings_->setParseMatch(klv::klvDrillAll));
    TRK(IntelligentDrillSettings_->setParseIndex(klv::klvDrillAll));
    TRK(IntelligentDrillSettings_->setParseLookup(klv::klvDrillAll));
    TRK(IntelligentDrillSettings_->setParseSumif(klv::klvDrillAll));
    TRK(ShowOnWorksheetMenu_ = true);
    TRK(ShowOnToolsMenu_ = false);
    TRK(ShowOnShortcutMenu_ = true);
    TRK(AlwaysUnhide_ = false);
    TRK(DisplayPath_ = false);
    TRK(ShowTracerArrows_ = false);
    TRK(AlwaysOnTop_ = true);
    TRK(ShowStatusBar_ = true);
    TRK(IgnoreConstantsIfZeroOrOne_ = false);
    TRK(MaxItems_ = 500);
    TRK(WarnMaxItemsLimitOff_ = true);
    TRK(MakeWorkingCopy_ = true);
    // Writes every row, so the marker becomes "2" and the next start reads the options instead of
    // resetting them.
    TRK(StoreAllSettings());
}

// Property procedures: every one traced and trapped under its own name.
#define READ_PROPERTY(Type, Name) \
    Type Settings::Name() const { return APP_GET(#Name "[Get]", Name##_); }
// PLAIN_PROPERTY assigns without a range test, so setOpenLinkedFiles takes any number although
// reading accepts only 0 to 2.
#define PLAIN_PROPERTY(Type, Name)                  \
    READ_PROPERTY(Type, Name)                       \
    void Settings::set##Name(Type v)                \
    {                                               \
        APP_PROC(#Name "[Let]");                    \
        TRK(Name##_ = v);                           \
    }
// A refusal reaches the caller: it is raised past this procedure's own error tail.
#define CHECKED_PROPERTY(Name, accepted)            \
    READ_PROPERTY(int32_t, Name)                    \
    void Settings::set##Name(int32_t v)             \
    {                                               \
        APP_PROC(#Name "[Let]");                    \
        if (!(accepted))                            \
            TRK_REFUSE(Refused);                    \
        TRK(Name##_ = v);                           \
    }

// These are the setters' ranges; the reading tests in storedOptions are narrower. For example,
// setDrillDepth accepts 150, while a stored "150" is replaced by -1.
CHECKED_PROPERTY(DrillDepth, v >= -1)
CHECKED_PROPERTY(CellLocation, is_non_negative(v))
CHECKED_PROPERTY(CellName, is_non_negative(v))
CHECKED_PROPERTY(CellValue, is_non_negative(v))
CHECKED_PROPERTY(CellFormula, is_non_negative(v))
CHECKED_PROPERTY(HighLightExpanded, v >= 0 && v <= 2)
CHECKED_PROPERTY(MaxItems, is_non_negative(v))
CHECKED_PROPERTY(MaxItemsOption, v >= 0 && v <= 2)
PLAIN_PROPERTY(int32_t, OpenLinkedFiles)
PLAIN_PROPERTY(bool, ShowStatusBar)
PLAIN_PROPERTY(bool, AlwaysOnTop)
PLAIN_PROPERTY(bool, DisplayPath)
PLAIN_PROPERTY(bool, CloseLinked)
PLAIN_PROPERTY(bool, ShowTracerArrows)
PLAIN_PROPERTY(bool, WarnRowColumnLabels)
PLAIN_PROPERTY(bool, AskPasswords)
PLAIN_PROPERTY(bool, AccessInternet)
PLAIN_PROPERTY(bool, ShowOnWorksheetMenu)
PLAIN_PROPERTY(bool, ShowOnToolsMenu)
PLAIN_PROPERTY(bool, ShowOnShortcutMenu)
PLAIN_PROPERTY(bool, AlwaysUnhide)
PLAIN_PROPERTY(bool, AutoRefreshResults)
PLAIN_PROPERTY(bool, IgnoreConstantsIfZeroOrOne)
READ_PROPERTY(std::shared_ptr<klv::DrillOptions>, IntelligentDrillSettings)

void Settings::setIntelligentDrillSettings(std::shared_ptr<klv::DrillOptions> v)
{
    // Refusing null keeps the current object, so holders of the earlier pointer still share it
    // with this Settings.
    APP_PROC("IntelligentDrillSettings[Set]");
    // Every user of the store expects an object here.
    if (!v)
        TRK_REFUSE(Refused);
    TRK(IntelligentDrillSettings_ = std::move(v));
}

}  // namespace kapp
