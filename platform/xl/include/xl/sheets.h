#pragma once
// A workbook's sheets: all of them in tab order (Sheets), or only its worksheets
// (Worksheets) or only its chart sheets (Charts).

#include "xl/constants.h"
#include "xl/fwd.h"
#include "xl/object.h"

#include <automation/variant.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xl {

class Sheets : public Object {
public:
    enum class Filter { All, Worksheets, Charts };
    Sheets(std::shared_ptr<detail::BookData> book, Filter filter);
    std::string TypeName() const override { return "Sheets"; }

    int32_t Count() const;
    // By 1-based position or by name (without regard to case); a missing item raises error 9.
    SheetPtr Item(int32_t Index) const;
    SheetPtr Item(const std::string& Name) const;
    SheetPtr Item(const char* Name) const { return Item(std::string(Name)); }
    SheetPtr Item(const automation::Variant& Index) const;
    SheetPtr operator()(int32_t Index) const { return Item(Index); }
    SheetPtr operator()(const std::string& Name) const { return Item(Name); }
    // The same, typed; null when the item is not a worksheet (a chart sheet).
    WorksheetPtr worksheet(int32_t Index) const;
    WorksheetPtr worksheet(const std::string& Name) const;
    ChartPtr chart(const std::string& Name) const;

    // Adds a worksheet (or, for Charts, a chart sheet) before the active sheet; it becomes active.
    SheetPtr Add();

    WorkbookPtr Parent() const;
    std::vector<SheetPtr> items() const;
    bool isAlive() const override;

private:
    automation::ObjectRef getParent() const override;
    ApplicationPtr getApplication() const override;
    // The sheet's record by position or name, as Item finds it.
    const std::shared_ptr<detail::SheetData>& at(int32_t Index) const;
    const std::shared_ptr<detail::SheetData>& named(const std::string& Name) const;

    std::shared_ptr<detail::BookData> book_;
    Filter filter_;
};

}  // namespace xl
