// DrillDown: the three runs and their depth-first walks, duplicates, the item limit,
// the circular-reference refusal and the removal of labels in formulas.

#include "engine/drill/drill_down.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"

#include <xl/application.h>
#include <xl/range.h>
#include <xl/sheets.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

#include <QCoreApplication>

#include <sys/sysinfo.h>

#include <algorithm>
#include <limits>
#include <vector>

TRK_MODULE("DrillDown")

namespace klv {

// Marks a run in progress for its whole length, however it ends. The graph of the
// previous run stays alive until this run is over, so that the items this run meets
// again (the start item's earlier precedents) pass to the new result with their lists.
class DrillDown::RunScope {
public:
    explicit RunScope(DrillDown& dd) : dd_(dd), previous_(dd.result_) { dd_.running_ = true; }
    ~RunScope() { dd_.running_ = false; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    DrillDown& dd_;
    std::shared_ptr<ModelPartGraph> previous_;
};

namespace {

// The item's own precedent list as it stands now, to walk while the list changes.
std::vector<ModelPartRef> snapshot(const ModelParts& list)
{
    std::vector<ModelPartRef> items;
    items.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        items.push_back(list.at(i));
    return items;
}

}  // namespace

// ---- Runs ---------------------------------------------------------------------------------

void DrillDown::DrillHere()
{
    KLV_PROC("DrillHere");
    if (running_)
        TRK_REFUSE(engine_error::Invalid);
    RunScope run(*this);
    TRK(set_up());
    bool circular = false;
    TRK(RefuseCircularReferences_ = MaximumDepth_ == 0);
    TRK(circular = RefuseCircularReferences_ && contains_circular_reference(StartWorkbook_));
    if (circular)
        TRK_REFUSE(engine_error::CircularReference);
    TRK(drill_this_cell(StartModelPart_));
    TRK(PartsAnalysed_ = nullptr);
}

void DrillDown::FindInputs()
{
    KLV_PROC("FindInputs");
    if (running_)
        TRK_REFUSE(engine_error::Invalid);
    RunScope run(*this);
    TRK(set_up());
    bool circular = false;
    TRK(RefuseCircularReferences_ = true);
    TRK(circular = contains_circular_reference(StartWorkbook_));
    if (circular)
        TRK_REFUSE(engine_error::CircularReference);
    TRK(InputCells_ = std::make_shared<ModelParts>());
    TRK(drill_to_inputs(StartModelPart_));
    TRK(PartsAnalysed_ = nullptr);
}

void DrillDown::TraceError()
{
    KLV_PROC("TraceError");
    if (running_)
        TRK_REFUSE(engine_error::Invalid);
    RunScope run(*this);
    TRK(set_up());
    bool circular = false;
    TRK(RefuseCircularReferences_ = true);
    TRK(circular = contains_circular_reference(StartWorkbook_));
    if (circular)
        TRK_REFUSE(engine_error::CircularReference);
    TRK(ErrorCells_ = std::make_shared<ModelParts>());
    TRK(drill_to_errors(StartModelPart_));
    TRK(PartsAnalysed_ = nullptr);
}

void DrillDown::set_up()
{
    KLV_PROC("set_up");
    TRK(PartsAnalysed_ = std::make_shared<ModelParts>(); ExceededMaxItems_ = false);
    TRK(InputCells_ = nullptr; ErrorCells_ = nullptr);
    TRK(result_ = std::make_shared<ModelPartGraph>());
    TRK(lastYield_ = {});
    TRK(remove_row_and_column_labels(StartWorkbook_));
}

// ---- The walks -----------------------------------------------------------------------------

void DrillDown::drill_this_cell(ModelPartRef& item)
{
    KLV_PROC("drill_this_cell");
    bool pushed = false;
    std::shared_ptr<ModelParts> list;
    TRK(yield_point());
    TRK(CurrentDepth_++);
    TRK(pushed = item->ObjectType() == "Range"; if (pushed) clsParser_->AddParentRange(item));
    // The start item, and every item this run has not met yet, is read afresh.
    TRK(if (!PartsAnalysed_->Item(item->UniqueKey())) item->setCheckedForPrecedents(false));
    TRK(find_precedents_if_necessary(item));
    TRK(list = item->DirectPrecedents());
    if (list) {
        for (ModelPartRef child : snapshot(*list)) {
            bool seen = false;
            TRK(seen = already_seen(child->UniqueKey(), child, *list));
            const bool atLimit = (MaximumDepth_ != 0 && CurrentDepth_ >= MaximumDepth_) || ExceededMaxItems_;
            if (atLimit)
                continue;
            TRK(if (!seen && !child->IsUnknown()) drill_this_cell(child));
        }
        TRK(if (list->Count() == 0) item->setDirectPrecedents(nullptr));
    }
    TRK(if (pushed) clsParser_->RemoveParentRange());
    TRK(CurrentDepth_--);
}

void DrillDown::drill_to_inputs(ModelPartRef& item)
{
    KLV_PROC("drill_to_inputs");
    bool pushed = false;
    std::shared_ptr<ModelParts> list;
    TRK(yield_point());
    TRK(pushed = item->ObjectType() == "Range"; if (pushed) clsParser_->AddParentRange(item));
    TRK(find_precedents_if_necessary(item));
    TRK(list = item->DirectPrecedents());
    if (!list) {
        trk::ignoreErrors([&] { InputCells_->AddExisting(item); });
    } else {
        int32_t constant = klvNoConstantInFormula;
        TRK(constant = item->FormulaContainsConstant());
        if (constant == klvFormulaContainsConstant ||
            (constant == klvFormulaContainsConstZeroOrOne && !IgnoreConstantIfZeroOrOne_))
            trk::ignoreErrors([&] { InputCells_->AddExisting(item); });
        for (ModelPartRef child : snapshot(*list)) {
            bool seen = false;
            TRK(seen = already_seen(child->UniqueKey(), child, *list));
            if (seen || ExceededMaxItems_)
                continue;
            if (child->IsUnknown())
                trk::ignoreErrors([&] { InputCells_->AddExisting(child); });
            else
                TRK(drill_to_inputs(child));
        }
    }
    TRK(if (pushed) clsParser_->RemoveParentRange());
}

void DrillDown::drill_to_errors(ModelPartRef& item)
{
    KLV_PROC("drill_to_errors");
    bool pushed = false;
    std::shared_ptr<ModelParts> list;
    bool errorBelow = false;
    TRK(yield_point());
    TRK(pushed = item->ObjectType() == "Range"; if (pushed) clsParser_->AddParentRange(item));
    TRK(find_precedents_if_necessary(item));
    TRK(list = item->DirectPrecedents());
    TRK(if (list) for (const auto& child : *list) if (child->HasError()) { errorBelow = true; break; });
    if (!errorBelow) {
        // No precedent carries the error: it starts here.
        trk::ignoreErrors([&] { ErrorCells_->AddExisting(item); });
    } else {
        for (ModelPartRef child : snapshot(*list)) {
            bool seen = false;
            TRK(seen = already_seen(child->UniqueKey(), child, *list));
            if (seen || ExceededMaxItems_)
                continue;
            if (child->IsUnknown())
                trk::ignoreErrors([&] { ErrorCells_->AddExisting(child); });
            else if (child->HasError())
                TRK(drill_to_errors(child));
        }
    }
    TRK(if (pushed) clsParser_->RemoveParentRange());
}

// ---- One item's precedents, duplicates and the item limit ------------------------------------

void DrillDown::find_precedents_if_necessary(ModelPartRef& item)
{
    KLV_PROC("find_precedents_if_necessary");
    bool checked = false;
    TRK(checked = item->CheckedForPrecedents());
    if (!checked) {
        bool Cancel = false;
        TRK(BeforeGetPrecedents.raise(item, Cancel));
        if (Cancel)
            TRK(item->setCheckedForPrecedents(true));
        else
            TRK(clsParser_->Parse(item));
    }
    TRK(yield_point());
}

bool DrillDown::already_seen(const std::string& key, ModelPartRef& item, ModelParts& list)
{
    bool result = false;
    KLV_FUNC("already_seen", result);
    ModelPartRef first;
    trk::ignoreErrors([&] { first = PartsAnalysed_->Item(key); });
    if (!first) {
        TRK(PartsAnalysed_->AddExisting(item));
        TRK(result_->add(item));
        TRK(check_max_items(PartsAnalysed_->Count()));
        return result;
    }
    if (first != item) {
        // The first instance takes the duplicate's place, at the end of the list.
        TRK(list.Remove(automation::Variant(key)));
        TRK(list.AddExisting(first));
        TRK(first->CheckForChanges());
        TRK(item = first);
    }
    TRK(result = true);
    return result;
}

void DrillDown::check_max_items(int32_t count)
{
    KLV_PROC("check_max_items");
    if (MaxItems_ == 0 || ExceededMaxItems_ || count < MaxItemsThreshold_)
        return;
    int32_t reading = 0;
    TRK(ExceededMaxItems_ = true);
    TRK(reading = free_memory());
    const int64_t used = int64_t(MemoryAtCreation_) - reading;
    const int32_t memoryUsed = static_cast<int32_t>(
        std::clamp<int64_t>(used, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // StopNow is the flag itself: a sink that clears it lets the run go on.
    TRK(MaxItemsExceeded.raise(MaxItems_, count, ExceededMaxItems_, memoryUsed));
    if (!ExceededMaxItems_) {
        const int64_t next = int64_t(MaxItemsThreshold_) + MaxItems_;
        TRK(MaxItemsThreshold_ = static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max())));
    }
}

// Lets the client and the host go on while a long walk runs. Pending messages are
// processed at the first step of a run and then at most every few milliseconds:
// enough to keep a window responsive without costing the walk its speed.
void DrillDown::yield_point()
{
    const auto now = std::chrono::steady_clock::now();
    if (lastYield_ != std::chrono::steady_clock::time_point{} && now - lastYield_ < std::chrono::milliseconds(5))
        return;
    lastYield_ = now;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// ---- Workbook checks --------------------------------------------------------------------

int32_t DrillDown::free_memory()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    const int64_t unit = info.mem_unit ? info.mem_unit : 1;
    const int64_t bytes = (int64_t(info.freeram) + int64_t(info.freeswap)) * unit;
    return bytes > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(bytes);
}

bool DrillDown::contains_circular_reference(const xl::WorkbookPtr& workbook)
{
    bool result = false;
    KLV_FUNC("contains_circular_reference", result);
    if (!workbook)
        return result;
    xl::SheetsPtr sheets;
    TRK(sheets = workbook->Worksheets());
    int32_t count = 0;
    TRK(count = sheets->Count());
    for (int32_t i = 1; i <= count; ++i)
        TRK(if (sheets->worksheet(i)->CircularReference()) result = true);
    return result;
}

void DrillDown::remove_row_and_column_labels(const xl::WorkbookPtr& workbook)
{
    KLV_PROC("remove_row_and_column_labels");
    if (!workbook)
        return;
    xl::ApplicationPtr app;
    bool alerts = true;
    bool accepts = false;
    TRK(app = MainModule::ExcelApplication());
    TRK(if (app) alerts = app->DisplayAlerts());
    TRK(accepts = workbook->AcceptLabelsInFormulas());
    if (!accepts)
        return;
    TRK(RemoveRowAndColumnLabels.raise(workbook));
    TRK(if (app) app->setDisplayAlerts(false));
    TRK(workbook->setAcceptLabelsInFormulas(false));
    TRK(if (app) app->setDisplayAlerts(alerts));
}

}  // namespace klv
