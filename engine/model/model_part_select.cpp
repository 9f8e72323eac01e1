// ModelPart: selecting the item in its window (unhiding, scrolling it into view).

#include "engine/model/model_part.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part_support.h"

#include <xl/application.h>
#include <xl/chart.h>
#include <xl/chart_area.h>
#include <xl/chart_object.h>
#include <xl/chart_objects.h>
#include <xl/name.h>
#include <xl/pane.h>
#include <xl/range.h>
#include <xl/series.h>
#include <xl/sheets.h>
#include <xl/window.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

TRK_MODULE("ModelPart")

namespace klv {

using namespace modelpart;
using automation::ObjectRef;
using automation::objectAs;
using automation::Variant;

namespace {

bool rangeHidden(const xl::RangePtr& r)
{
    if (!r)
        raise(automation::err::NoObject);
    auto isTrue = [](const Variant& v) { return v.isBool() && v.boolean(); };
    return isTrue(r->EntireRow()->Hidden()) || isTrue(r->EntireColumn()->Hidden()) ||
           r->Worksheet()->Visible() != xl::xlSheetVisible;
}

}  // namespace

int32_t ModelPart::SelectItem()
{
    int32_t result = klvSelectOK;
    KLV_FUNC("SelectItem", result);
    TRK(check_still_exists());
    if (!home_->workbook)
        TRK(result = klvBookNotOpen);
    else if (IsUnknown_)
        TRK(result = klvNotSelectableObject);
    else if (kind_ == Kind::Range || kind_ == Kind::Pivot)
        TRK(result = select_range());
    else if (kind_ == Kind::Series)
        TRK(result = select_series());
    else
        TRK(result = klvNotSelectableObject);
    return result;
}

int32_t ModelPart::select_range()
{
    int32_t result = klvSelectOK;
    KLV_FUNC("select_range", result);
    bool hidden = false;
    TRK(hidden = rangeHidden(requireRange()));
    if (hidden) {
        bool unhide = false;
        std::string password;
        ObjectRef container;
        // The item's sheet, by its name, or the range's own when it was renamed.
        trk::ignoreErrors([&] { container = home_->workbook->Sheets()->Item(home_->sheet.str()); });
        if (!container)
            trk::ignoreErrors([&] { container = requireRange()->Worksheet(); });
        TRK(keepObject());
        TRK(tell(&Events::AskToUnhide, rareForWrite().UnderlyingObject, rare().AddressShortLocal, container, unhide,
                 password));
        if (!unhide) {
            result = klvItemHidden;
            return result;
        }
        xl::RangePtr r = range();
        if (!r) {
            result = klvNotSelectableObject;
            return result;
        }
        if (!password.empty())
            trk::ignoreErrors([&] {
                xl::SheetPtr s;
                trk::ignoreErrors([&] { s = home_->workbook->Sheets()->Item(home_->sheet.str()); });
                if (!s)
                    s = r->Worksheet();
                s->Unprotect(password);
            });
        trk::ignoreErrors([&] { r->Worksheet()->setVisible(int32_t(xl::xlSheetVisible)); });
        trk::ignoreErrors([&] { r->EntireColumn()->setHidden(false); });
        trk::ignoreErrors([&] { r->EntireRow()->setHidden(false); });
        TRK(hidden = rangeHidden(r));
        if (hidden) {
            result = klvCouldNotUnhide;
            return result;
        }
    }
    bool centred = false;
    TRK(centred = centre_range_in_window(requireRange()));
    TRK(result = centred ? klvSelectOK : klvNotSelectableObject);
    return result;
}

bool ModelPart::centre_range_in_window(const xl::RangePtr& r)
{
    xl::ApplicationPtr app = MainModule::ExcelApplication();
    if (!app && r)
        trk::ignoreErrors([&] { app = r->Application(); });
    if (!app || !r)
        return false;
    HostSwitchesOff off(app);
    return trk::ignoreErrors([&] {
               app->Goto(Variant(ObjectRef(r)), true);
               auto window = app->ActiveWindow();
               auto pane = window->ActivePane();
               auto visible = pane->VisibleRange();
               const double rows = static_cast<double>(visible->Rows()->Count());
               const double cols = static_cast<double>(visible->Columns()->Count());
               const double top = automation::roundHalfEven(visible->Row() - rows / 2);
               const double left = automation::roundHalfEven(visible->Column() - cols / 2);
               window->setScrollColumn(static_cast<int32_t>(std::clamp(left, 1.0, double(xl::kMaxColumns))));
               window->setScrollRow(static_cast<int32_t>(std::clamp(top, 1.0, double(xl::kMaxRows))));
               if (!app->Intersect(r, pane->VisibleRange())) {
                   app->Goto(Variant(ObjectRef(r)), true);
                   pane->SmallScroll(0, 1, 0, 1);
                   if (!app->Intersect(r, pane->VisibleRange()))
                       app->Goto(Variant(ObjectRef(r)), true);
               }
           }) == 0;
}

int32_t ModelPart::select_series()
{
    int32_t result = klvSelectOK;
    KLV_FUNC("select_series", result);
    auto series = keptSeries();
    if (!series) {
        result = klvNotSelectableObject;
        return result;
    }
    ObjectRef sheetRef;
    // The sheet by its name; when it was renamed, the sheet that holds the series now.
    trk::ignoreErrors([&] { sheetRef = home_->workbook->Sheets()->Item(home_->sheet.str()); });
    if (!sheetRef)
        trk::ignoreErrors([&] {
            auto chart = series->Parent();
            if (auto co = objectAs<xl::ChartObject>(chart->Parent()))
                sheetRef = co->Parent();
            else
                sheetRef = chart;
        });
    auto sheet = objectAs<xl::Sheet>(sheetRef);
    if (!sheet || !series) {
        result = klvNotSelectableObject;
        return result;
    }
    int32_t visible = xl::xlSheetVisible;
    TRK(visible = sheet->Visible());
    if (visible != xl::xlSheetVisible) {
        bool unhide = false;
        std::string password;  // not used for a sheet
        std::string sheetName;
        TRK(sheetName = sheet->Name());
        // One sheet variable passed twice: a handler that assigns either changes the sheet.
        TRK(tell(&Events::AskToUnhide, sheetRef, sheetName, sheetRef, unhide, password));
        if (!unhide) {
            result = klvItemHidden;
            return result;
        }
        sheet = objectAs<xl::Sheet>(sheetRef);
        if (!sheet) {
            result = klvNotSelectableObject;
            return result;
        }
        trk::ignoreErrors([&] { sheet->setVisible(int32_t(xl::xlSheetVisible)); });
        TRK(visible = sheet->Visible());
        if (visible != xl::xlSheetVisible) {
            result = klvCouldNotUnhide;
            return result;
        }
    }
    // A chart object renamed or removed meanwhile gives a defined answer, not a report.
    int32_t failed = trk::ignoreErrors([&] {
        sheet->Select();
        sheet->Activate();
        if (!rare().EmbeddedChartName.empty()) {
            xl::ChartObjectPtr co;
            if (auto ws = sheet->workbook()->Sheets()->worksheet(sheet->Index()))
                trk::ignoreErrors([&] { co = ws->ChartObjects(Variant(rare().EmbeddedChartName)); });
            if (!co)
                co = objectAs<xl::ChartObject>(series->Parent()->Parent());
            co->Activate();
            series->Application()->ActiveChart()->ChartArea()->Select();
        }
        series->Select();
    });
    result = failed == 0 ? klvSelectOK : klvNotSelectableObject;
    return result;
}

}  // namespace klv
