// DrillDown: the three runs and their depth-first walks, duplicates, the item limit,
// the circular-reference refusal and the removal of labels in formulas.

#include "engine/drill/drill_down.h"
#include "engine/drill/depth_first_walk.h"
#include "engine/drill/walk_stack.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"

#include <xl/application.h>
#include <xl/range.h>
#include <xl/sheets.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

#include <QCoreApplication>

#include <sys/sysinfo.h>
#include <time.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

TRK_MODULE("DrillDown")

namespace klv {

// The three runs' shared preamble, and the mark of a run in progress for its whole length,
// however it ends. A second run while one is going is refused; the run is set up, and one
// meeting a circular reference in the start item's workbook is refused, each step under the
// entry point's own error tail. The graph of the previous run stays alive until this run is
// over, so that the items this run meets again (the start item's earlier precedents) pass to
// the new result with their lists.
class DrillDown::RunScope {
public:
    // False when the entry point's tail left the procedure during the preamble.
    explicit operator bool() const { return ready_; }

    // `line` is the entry point's line, where its error tail reports the preamble.
    RunScope(DrillDown& dd, trk::Procedure& proc, bool refuseCircular, int32_t line)
        : dd_(dd), previous_(dd.result_)
    {
        if (dd_.running_)
            proc.refuse(engine_error::Invalid);
        dd_.running_ = true;
        try {
            bool circular = false;
            ready_ = proc.run(line, [&] { dd_.set_up(); }) &&
                     proc.run(line, [&] { dd_.RefuseCircularReferences_ = refuseCircular; }) &&
                     proc.run(line, [&] {
                         circular = refuseCircular && contains_circular_reference(dd_.StartWorkbook_);
                     });
            if (ready_ && circular)
                proc.refuse(engine_error::CircularReference);
            // Only a run that goes on replaces the result: a refused one leaves the previous
            // run's graph, and its items' lists, as they were.
            if (ready_)
                ready_ = proc.run(line, [&] { dd_.newResult(); });
            if (ready_ && dd_.result_)
                arena_.emplace(dd_.result_->arena());
        } catch (...) {
            dd_.running_ = false;
            throw;
        }
    }
    ~RunScope()
    {
        dd_.running_ = false;
        if (dd_.result_)
            dd_.result_->settle();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    DrillDown& dd_;
    std::shared_ptr<ModelPartGraph> previous_;
    bool ready_ = false;
    std::optional<ItemArena::Use> arena_;  // the items this run makes live in its result's arena
};

namespace {

bool anyError(const ModelParts& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list.rawAt(i)->HasError())
            return true;
    return false;
}

}  // namespace

// ---- Runs ---------------------------------------------------------------------------------

void DrillDown::DrillHere()
{
    KLV_PROC("DrillHere");
    const RunScope run(*this, trk_proc_, MaximumDepth_ == 0, __LINE__);
    if (!run)
        return;
    TRK(walk(Walk::Down));
    TRK(PartsAnalysed_ = nullptr);
}

void DrillDown::FindInputs()
{
    KLV_PROC("FindInputs");
    const RunScope run(*this, trk_proc_, true, __LINE__);
    if (!run)
        return;
    TRK(InputCells_ = std::make_shared<ModelParts>());
    TRK(walk(Walk::Inputs));
    TRK(PartsAnalysed_ = nullptr);
}

void DrillDown::TraceError()
{
    KLV_PROC("TraceError");
    const RunScope run(*this, trk_proc_, true, __LINE__);
    if (!run)
        return;
    TRK(ErrorCells_ = std::make_shared<ModelParts>());
    TRK(walk(Walk::Errors));
    TRK(PartsAnalysed_ = nullptr; errorPaths_.clear());
}

void DrillDown::set_up()
{
    KLV_PROC("set_up");
    TRK(PartsAnalysed_ = std::make_shared<ModelParts>(); ExceededMaxItems_ = false);
    TRK(InputCells_ = nullptr; ErrorCells_ = nullptr; errorPaths_.clear());
    TRK(lastYield_ = 0);
    TRK(remove_row_and_column_labels(StartWorkbook_));
}

void DrillDown::newResult()
{
    KLV_PROC("set_up");
    TRK(result_ = std::make_shared<ModelPartGraph>(); result_->adopt(PartsAnalysed_));
}

// ---- The walks -----------------------------------------------------------------------------
//
// Each run walks depth first from the start item, as a recursion over the precedent
// lists would, but on a stack of its own: a chain of any length (a running total down
// many thousand rows) cannot exhaust the thread's stack. A step is entered when the
// walk reaches an item, takes the item's children one at a time (registering each,
// and descending into those the run follows), and is left when its children are done.

struct DrillDown::WalkStep {
    ModelPartRef item;
    // The item's DirectPrecedents, walked as they stood when the walk began; begun in
    // place on the walk's stack, and only when the run walks them.
    ModelPartsCursor children;
};
namespace {

// While a walk runs, the parser reads the parent range of the names it meets from the
// walk's own stack: the nearest "Range" item on the path, the item being parsed included.
template <class Steps>
class ParentRangesFromWalk {
public:
    ParentRangesFromWalk(Parser& parser, Steps& steps) : parser_(parser)
    {
        parser_.setParentRangeSource([&steps]() -> ModelPartRef {
            for (std::size_t i = steps.size(); i-- > 0;)
                if (steps[i].item && steps[i].item->ObjectType() == "Range")
                    return steps[i].item;
            return nullptr;
        });
    }
    ~ParentRangesFromWalk() { parser_.setParentRangeSource(nullptr); }
    ParentRangesFromWalk(const ParentRangesFromWalk&) = delete;
    ParentRangesFromWalk& operator=(const ParentRangesFromWalk&) = delete;

private:
    Parser& parser_;
};

}  // namespace

void DrillDown::walk(Walk kind)
{
    KLV_PROC("walk");
    static_assert(sizeof(WalkStep) <= 32, "one per level of a walk that may be half a million levels deep");
    DepthFirstWalk<WalkStep, WalkStack<WalkStep>> walker;
    const ParentRangesFromWalk parents(*clsParser_, walker.steps());
    // Each step is filled in where it stays: the walk's stack.
    auto place = [&](ModelPartRef&& item) {
        WalkStep& placed = walker.push(WalkStep{});
        if (enterStep(placed, std::move(item), kind))
            placed.children.begin();
    };
    foundMayRepeat_ = false;
    TRK(place(ModelPartRef(StartModelPart_)));
    // Below the start the walk meets every key once: only the start's may come again (a
    // reference back to it is a second item), so once the start is listed, finds are
    // looked up.
    const ModelParts* found = kind == Walk::Inputs ? InputCells_.get() : kind == Walk::Errors ? ErrorCells_.get() : nullptr;
    if (found && found->size() > 0)
        foundMayRepeat_ = true;
    // The client may have given another part for the start item in BeforeGetPrecedents.
    TRK_IF(!walker.steps().empty() && walker.steps().front().item) TRK(StartModelPart_ = walker.steps().front().item);
    const auto stop = [&] { walker.stop(); };
    walker.run(
        [&](ModelPartRef&& child, WalkStep&) {
            TRK_LEAVE_WITH(stop);
            TRK(place(std::move(child)));
        },
        // The step's next child that the run walks; each child is registered on the way.
        [&](WalkStep& step) -> ModelPartRef {
            TRK_LEAVE_WITH([&] { walker.stop(); return ModelPartRef(); });
            while (ModelPartRef child = step.children.next()) {
                bool follow = false;
                TRK(follow = followChild(step, child, kind));
                if (follow)
                    return child;
            }
            return nullptr;
        },
        [&](WalkStep& step) {
            TRK_LEAVE_WITH(stop);
            TRK(leaveStep(step, kind));
        });
}

// Reaching an item: look its precedents up and decide whether the run walks them. The
// step holds the item from the start (the parser finds it there); the rest is filled in
// as it is known.
bool DrillDown::enterStep(WalkStep& step, ModelPartRef&& entered, Walk kind)
{
    bool result = false;
    KLV_FUNC("enterStep", result);
    ModelPartRef& item = step.item;
    item = std::move(entered);
    TRK(yieldPoint());
    TRK_IF(kind == Walk::Down) TRK(CurrentDepth_++);
    // Drill down reads afresh every item this run has not met yet. Below the start that
    // is none: the walk enters only children it has just registered.
    TRK_IF(kind == Walk::Down && item == StartModelPart_ && !PartsAnalysed_->find(*item))
        TRK(item->setCheckedForPrecedents(false));
    TRK(find_precedents_if_necessary(item));
    TRK(step.children.hold(item->DirectPrecedents()));
    const ModelParts* list = step.children.list();
    bool walkList = list != nullptr;
    if (kind == Walk::Inputs) {
        int32_t constant = klvNoConstantInFormula;
        TRK_IF(list) TRK(constant = item->FormulaContainsConstant());
        // No precedents, or a formula that holds constants: an input (the latter is walked too).
        const bool input = !list || constant == klvFormulaContainsConstant ||
                           (constant == klvFormulaContainsConstZeroOrOne && !IgnoreConstantIfZeroOrOne_);
        if (input)
            trk::ignoreErrors([&] { addFound(*InputCells_, item); });
    } else if (kind == Walk::Errors) {
        bool errorBelow = false;
        TRK_IF(list) TRK(errorBelow = anyError(*list));
        TRK_IF(errorBelow) TRK(errorBelow = takeErrorPaths(step));
        // No precedent carries the error: it starts here.
        if (!errorBelow)
            trk::ignoreErrors([&] { addFound(*ErrorCells_, item); });
        walkList = errorBelow;
    }
    result = walkList;
    return result;
}

bool DrillDown::takeErrorPaths(WalkStep& step)
{
    bool result = true;
    if (!step.item->errorsReadApart())
        return result;  // its precedents are the paths
    KLV_FUNC("enterStep", result);
    std::shared_ptr<ModelParts> paths;
    TRK(paths = clsParser_->ErrorPaths(step.item));
    if (!paths)
        return result;
    TRK(errorPaths_.push_back(paths); step.children.hold(paths));
    TRK(result = anyError(*paths));
    return result;
}

// One child of the item being walked: registered (or replaced by the first instance
// of its key) in every case; true when the run walks it.
bool DrillDown::followChild(WalkStep& step, ModelPartRef& child, Walk kind)
{
    bool result = false;
    KLV_FUNC("followChild", result);
    bool seen = false;
    TRK(seen = already_seen(child, step.children.list()));
    if (kind == Walk::Down) {
        const bool atLimit = (MaximumDepth_ != 0 && CurrentDepth_ >= MaximumDepth_) || ExceededMaxItems_;
        TRK(result = !atLimit && !seen && !child->IsUnknown());
        return result;
    }
    if (seen || ExceededMaxItems_)
        return result;
    bool unknown = false;
    TRK(unknown = child->IsUnknown());
    if (unknown) {
        auto& found = kind == Walk::Inputs ? InputCells_ : ErrorCells_;
        trk::ignoreErrors([&] { addFound(*found, child); });
        return result;
    }
    TRK(result = kind == Walk::Inputs || child->HasError());
    return result;
}

void DrillDown::leaveStep(WalkStep& step, Walk kind)
{
    KLV_PROC("leaveStep");
    const ModelParts* list = step.children.list();
    TRK_IF(kind == Walk::Down && list && list->Count() == 0) TRK(step.item->setDirectPrecedents(nullptr));
    TRK_IF(kind == Walk::Down) TRK(CurrentDepth_--);
}

// ---- One item's precedents, duplicates and the item limit ------------------------------------

void DrillDown::find_precedents_if_necessary(ModelPartRef& item)
{
    KLV_PROC("find_precedents_if_necessary");
    bool checked = false;
    TRK(checked = item->CheckedForPrecedents());
    if (!checked) {
        bool Cancel = false;
        const ModelPart* entered = item.get();
        // The check has just read the formula. With no sink to run in between (one could
        // change the cell or give another item), the parse takes that reading.
        const bool asRead = !BeforeGetPrecedents.hasSinks();
        TRK(BeforeGetPrecedents.raise(item, Cancel));
        if (item.get() != entered)
            foundMayRepeat_ = true;  // the client gave another item: its key may come again
        if (Cancel)
            TRK(item->setCheckedForPrecedents(true));
        else if (asRead)
            TRK(clsParser_->Parse(item, item->keptFormula()));
        else
            TRK(clsParser_->Parse(item));
    }
    TRK(yieldPoint());
}

bool DrillDown::already_seen(ModelPartRef& item, ModelParts* list)
{
    bool result = false;
    KLV_FUNC("already_seen", result);
    ModelPartRef first;
    bool registered = false;
    TRK(first = PartsAnalysed_->findOrAdd(item); registered = true);
    if (!registered)
        foundMayRepeat_ = true;  // the item may be met again
    if (!first) {
        TRK(result_->claim(item));
        TRK(check_max_items(static_cast<int32_t>(PartsAnalysed_->size())));
        return result;
    }
    if (first != item) {
        // The first instance takes the duplicate's place, at the end of the list (unless
        // the list went while walked).
        if (list) {
            TRK(list->remove(*item));
            TRK(list->AddExisting(first));
        }
        TRK(first->CheckForChanges());
        TRK(item = first);
    }
    TRK(result = true);
    return result;
}

// An input or error source: listed without a lookup while the walk meets each key once.
void DrillDown::addFound(ModelParts& found, ModelPartRef& item)
{
    if (foundMayRepeat_)
        found.AddExisting(item);
    else
        found.appendNew(item);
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

bool DrillDown::checkListedItems(int64_t listed)
{
    bool result = true;
    KLV_FUNC("check_max_items", result);
    if (!running_ || !PartsAnalysed_)
        return result;
    const int64_t count = int64_t(PartsAnalysed_->size()) + listed;
    TRK_IF(count >= MaxItemsThreshold_)
        TRK(check_max_items(static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()))));
    TRK(result = !ExceededMaxItems_);
    return result;
}

// Lets the client and the host go on while a long walk runs. Pending messages are
// processed at the first step of a run and then at most every few milliseconds:
// enough to keep a window responsive without costing the walk its speed. The clock is
// the coarse one (read in a few nanoseconds, to the last tick of a millisecond or few):
// it is read twice for every formula met.
void DrillDown::yieldPoint()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    const int64_t now = int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec + 1;  // never 0
    if (lastYield_ != 0 && now - lastYield_ < 5'000'000)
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
        TRK_IF(sheets->worksheet(i)->CircularReference()) TRK(result = true);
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
    TRK_IF(app) TRK(alerts = app->DisplayAlerts());
    TRK(accepts = workbook->AcceptLabelsInFormulas());
    if (!accepts)
        return;
    TRK(RemoveRowAndColumnLabels.raise(workbook));
    TRK_IF(app) TRK(app->setDisplayAlerts(false));
    TRK(workbook->setAcceptLabelsInFormulas(false));
    TRK_IF(app) TRK(app->setDisplayAlerts(alerts));
}

}  // namespace klv
