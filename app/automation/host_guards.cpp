// The host's two application events while this object holds the host: the close
// guard and the recalculation mark of the map.

#include "app/automation/application.h"
#include "app/automation/map_builders.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/localisation.h"
#include "app/localisation/messages.h"
#include "app/settings/settings.h"

#include <xl/application.h>
#include <xl/workbook.h>

#include "engine/model/linked_books.h"
#include "engine/model/main_module.h"

#include <automation/text.h>

#include <QTime>

#include <filesystem>

namespace fs = std::filesystem;

TRK_MODULE("Application")

namespace kapp {

namespace {
// The clock of the recalculation stamp; tests put their own.
std::function<int32_t()>& secondOfMinute()
{
    static std::function<int32_t()> clock = [] { return QTime::currentTime().second(); };
    return clock;
}
}  // namespace

void setRecalcClock(std::function<int32_t()> clock)
{
    secondOfMinute() = clock ? std::move(clock) : [] { return QTime::currentTime().second(); };
}

void Application::connectHost(const xl::ApplicationPtr& excel)
{
    beforeCloseConnection_.disconnect();
    calculateConnection_.disconnect();
    excel_instance_ = excel;
    if (!excel)
        return;
    // The host holds the handlers; they reach this object only while it lives. The host
    // raises them from its own code, so nothing may leave them (the "end" answer of a
    // report raised in them included).
    std::weak_ptr<Application> self = std::static_pointer_cast<Application>(shared_from_this());
    beforeCloseConnection_ = excel->WorkbookBeforeClose.connect([self](xl::WorkbookPtr Wb, bool& Cancel) {
        if (auto app = self.lock())
            trk::appGuard(trk_module_, "excel_instance_WorkbookBeforeClose",
                          [&] { app->excel_instance_WorkbookBeforeClose(Wb, Cancel); });
    });
    calculateConnection_ = excel->SheetCalculate.connect([self](automation::ObjectRef Sh) {
        if (auto app = self.lock())
            trk::appGuard(trk_module_, "excel_instance_SheetCalculate", [&] { app->excel_instance_SheetCalculate(Sh); });
    });
}

// During a request the engine closes, unsaved, a linked book it has just opened and
// found circular, recording the refusal first: that close is the program's own, and
// the book must not stay open for later references to resolve into.
static bool closedByEngine(const xl::WorkbookPtr& Wb)
{
    std::shared_ptr<klv::LinkedBooks> refused = klv::MainModule::BooksNotOpened();
    if (!refused)
        return false;
    const std::string name = Wb->Name();
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::path(Wb->Path()), ec);
    for (const auto& entry : *refused) {
        const klv::LinkedBookRef& record = entry.item;
        if (record->WhyNotOpened() != klv::klvWNOCircularReference || !automation::equalsNoCase(record->Name(), name))
            continue;
        std::error_code ec2;
        if (fs::weakly_canonical(fs::path(record->Path()), ec2) == folder)
            return true;
    }
    return false;
}

// A map whose window is not loaded is not shown; asking does not load it.
static MapBuilders* shownMap()
{
    MapBuilders* map = loadedMapWindow();
    return map && map->Visible() ? map : nullptr;
}

void Application::excel_instance_WorkbookBeforeClose(const xl::WorkbookPtr& Wb, bool& Cancel)
{
    APP_PROC("excel_instance_WorkbookBeforeClose");
    bool working = false;
    TRK(working = Working_);
    bool ownClose = false;
    TRK(ownClose = closingReplacedCopy_ || (working && closedByEngine(Wb)));
    if (ownClose)
        return;
    if (working) {
        // Once its map is shown the request waits for nothing but the map's closing, and
        // the refusal says so rather than that the program is working.
        bool mapShown = false;
        TRK(mapShown = phase_ == RequestPhase::Shown && shownMap());
        std::shared_ptr<Localisation> texts = globals().AppTexts;
        TRK(texts->MsgBoxLocal(mapShown ? msg::CannotCloseWhileMapShown : msg::CannotCloseWhileWorking, 32));
        TRK(Cancel = true);
        return;
    }
    MapBuilders* map = nullptr;
    TRK(map = shownMap());
    if (!map)
        return;
    std::string name, bookName;
    TRK(bookName = Wb->Name());
    std::vector<std::string> nodeBooks;
    TRK(nodeBooks = map->NodeWorkBookNames());
    for (const std::string& nodeBook : nodeBooks)
        if (nodeBook == bookName)
            name = bookName;
    if (!name.empty()) {
        std::shared_ptr<Localisation> texts = globals().AppTexts;
        TRK(texts->MsgBoxLocal(msg::BookReferencedByMap, 32, automation::Variant(name)));
        TRK(Cancel = true);
    }
}

void Application::excel_instance_SheetCalculate(const automation::ObjectRef& /*Sh*/)
{
    APP_PROC("excel_instance_SheetCalculate");
    MapBuilders* map = nullptr;
    TRK(map = shownMap());
    if (!map)
        return;
    bool autoRefresh = false;
    TRK(autoRefresh = globals().AppSettings->AutoRefreshResults());
    if (autoRefresh) {
        TRK_IF(!map->Timer1().isActive()) TRK(map->Timer1().start(1000));
        TRK(map->setLastRecalcSecond(secondOfMinute()()));
    } else {
        TRK(map->setNeedsRefresh(true));
    }
}

}  // namespace kapp
