#pragma once
// The one option store of kelvorapp: every user option as a property, the range tests
// of the numeric ones, the intelligent-drilling options object that the store shares
// with the engine, and the options' persistence in the per-user settings file.
// Assigning a property stores the value and does nothing else; each consumer reads the
// option when it acts. Only StoreAllSettings writes the settings file.

#include "engine/model/drill_options.h"

#include <automation/object.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kapp {

class OptionStore;

enum klvMaxItemsOptions : int32_t { klvStopAtMaxItems = 0, klvAskMaxItems = 1, klvIgnoreMaxItems = 2 };
enum klvOpenLinkedFiles : int32_t {
    klvOpenLinkedFilesAlways = 0,
    klvOpenLinkedFilesNever = 1,
    klvOpenLinkedFilesAsk = 2,
};
enum klvDisplayInResultsWindow : int32_t {
    klvNeverDisplayInResults = 0,
    klvAlwaysDisplayInResults = 1,
    klvDisplayInResultsWhenHighlighted = 2,
};
enum klvHighlightResults : int32_t { klvNoHighlight = 0, klvHighlightCurrentPath = 1, klvHighlightAllExpanded = 2 };

class Settings : public automation::Object {
public:
    // Creates the shared options object and reads the stored options; on the first run
    // (no stored options) stores the factory defaults. Without a store, the user's
    // settings file is used.
    explicit Settings(std::shared_ptr<OptionStore> store = nullptr);
    ~Settings() override;

    std::string TypeName() const override { return "Settings"; }

    // Writes every stored option, in a fixed order.
    void StoreAllSettings();

    // What the Options dialog's boxes take, and so what a stored value may be: a depth
    // of 1 to 99 levels (or -1, level by level, and 0, as far as possible), a limit of
    // 1 to 999,999 items.
    static constexpr int32_t MaxDepthNumber = 99, MaxItemsNumber = 999999;

    // Numeric options. An assignment outside the accepted range is refused to the
    // caller with 0x80040004 and the option keeps its value.
    int32_t DrillDepth() const;  // -1 step by step, 0 no limit, n levels
    void setDrillDepth(int32_t v);  // -1 or more
    int32_t CellLocation() const;
    void setCellLocation(int32_t v);  // 0 or more
    int32_t CellName() const;
    void setCellName(int32_t v);  // 0 or more
    int32_t CellValue() const;
    void setCellValue(int32_t v);  // 0 or more
    int32_t CellFormula() const;
    void setCellFormula(int32_t v);  // 0 or more
    int32_t HighLightExpanded() const;
    void setHighLightExpanded(int32_t v);  // 0 to 2
    int32_t MaxItems() const;
    void setMaxItems(int32_t v);  // 0 or more; 0 means no limit
    int32_t MaxItemsOption() const;
    void setMaxItemsOption(int32_t v);  // 0 to 2
    int32_t OpenLinkedFiles() const;
    void setOpenLinkedFiles(int32_t v);  // any value

    // The shared intelligent-drilling options: the object itself, never a copy.
    std::shared_ptr<klv::DrillOptions> IntelligentDrillSettings() const;
    void setIntelligentDrillSettings(std::shared_ptr<klv::DrillOptions> v);

    bool ShowStatusBar() const;
    void setShowStatusBar(bool v);
    bool AlwaysOnTop() const;
    void setAlwaysOnTop(bool v);
    bool DisplayPath() const;
    void setDisplayPath(bool v);
    bool CloseLinked() const;  // not stored
    void setCloseLinked(bool v);
    bool ShowTracerArrows() const;
    void setShowTracerArrows(bool v);
    bool WarnRowColumnLabels() const;  // not stored
    void setWarnRowColumnLabels(bool v);
    bool AskPasswords() const;
    void setAskPasswords(bool v);
    bool AccessInternet() const;  // not stored
    void setAccessInternet(bool v);
    bool ShowOnWorksheetMenu() const;
    void setShowOnWorksheetMenu(bool v);
    bool ShowOnToolsMenu() const;
    void setShowOnToolsMenu(bool v);
    bool ShowOnShortcutMenu() const;
    void setShowOnShortcutMenu(bool v);
    bool AlwaysUnhide() const;
    void setAlwaysUnhide(bool v);
    bool AutoRefreshResults() const;
    void setAutoRefreshResults(bool v);
    bool IgnoreConstantsIfZeroOrOne() const;
    void setIgnoreConstantsIfZeroOrOne(bool v);
    // Plain values: no test, no tracing.
    bool WarnMaxItemsLimitOff() const { return WarnMaxItemsLimitOff_; }
    void setWarnMaxItemsLimitOff(bool v) { WarnMaxItemsLimitOff_ = v; }
    bool MakeWorkingCopy() const { return MakeWorkingCopy_; }
    void setMakeWorkingCopy(bool v) { MakeWorkingCopy_ = v; }

    // Where the user last left the map window: its frame in screen coordinates as
    // "left,top,width,height", empty when none is kept. Not an option (Options neither
    // shows nor stores it): kept in the store at once, and a store that refuses it costs
    // only the place.
    std::string mapPlace() const;
    void rememberMapPlace(const std::string& place);

    // How a settings file that cannot be written is told, once per run: the options are
    // used but not kept, and the program goes on. A failure that came before the warning
    // was set (at start) is told as it is set.
    void setStoreWarning(std::function<void(const std::string& file)> warn);

    // One stored option: its key, its factory default and how it is read and written.
    struct StoredOption;

private:
    // Makes the writes permanent; a store that refuses them is warned of, never reported.
    void flushStore();
    void ReadAllSettings();
    void SetDefaults();
    static const std::vector<StoredOption>& storedOptions();

    std::shared_ptr<OptionStore> store_;
    std::string storeProblem_;  // the file that could not be written, when one could not
    bool storeWarned_ = false;
    std::function<void(const std::string&)> storeWarning_;

    bool MakeWorkingCopy_ = false;
    std::shared_ptr<klv::DrillOptions> IntelligentDrillSettings_;
    bool ShowStatusBar_ = false;
    bool AlwaysOnTop_ = false;
    bool DisplayPath_ = false;
    bool CloseLinked_ = false;
    bool ShowTracerArrows_ = false;
    bool WarnRowColumnLabels_ = false;
    int32_t OpenLinkedFiles_ = 0;
    bool AskPasswords_ = false;
    bool AccessInternet_ = false;
    bool ShowOnWorksheetMenu_ = false;
    bool ShowOnToolsMenu_ = false;
    bool ShowOnShortcutMenu_ = false;
    bool AlwaysUnhide_ = false;
    int32_t MaxItems_ = 0;
    int32_t MaxItemsOption_ = 0;
    bool WarnMaxItemsLimitOff_ = false;
    bool AutoRefreshResults_ = false;
    bool IgnoreConstantsIfZeroOrOne_ = false;
    int32_t HighLightExpanded_ = 0;
    int32_t DrillDepth_ = 0;
    int32_t CellLocation_ = 0;
    int32_t CellName_ = 0;
    int32_t CellFormula_ = 0;
    int32_t CellValue_ = 0;
};

}  // namespace kapp
