#pragma once
// The evaluation context over the store: how formulas see the host's cells, sheets,
// books, names and tables, and the values closed books keep for their links.

#include "src/calc_engine.h"

namespace xl::detail {

class CalcEngine::Host : public formula::EvalContext {
public:
    explicit Host(CalcEngine& e) : e_(e) {}

    formula::CellAddress at;

    formula::CellAddress caller() const override { return at; }

    formula::Value cellValue(const formula::CellAddress& cell) override;
    bool forEachCell(const formula::Area& area, formula::CellVisitor visit) override;
    std::optional<formula::BookId> findBook(const formula::BookSpec& spec) override;
    std::optional<formula::SheetId> findSheet(formula::BookId book, std::string_view name) override;
    int32_t sheetCount(formula::BookId book) override;
    std::string sheetName(formula::BookId book, formula::SheetId sheet) override;
    std::string bookName(formula::BookId book) override;
    std::string bookFolder(formula::BookId book) override;
    std::optional<formula::NameDefinition> findName(formula::BookId book, std::optional<formula::SheetId> sheet,
                                                    std::string_view name) override;
    std::optional<formula::Area> usedRange(formula::BookId book, formula::SheetId sheet) override;
    formula::Value cellInfo(std::string_view infoType, const formula::CellAddress& cell) override;
    bool date1904(formula::BookId book) override;
    const formula::Formula* cellFormula(const formula::CellAddress& cell) override;
    bool rowHidden(formula::BookId book, formula::SheetId sheet, int32_t row) override;
    std::optional<std::string> phoneticText(const formula::CellAddress& cell) override;
    std::optional<formula::TableInfo> findTable(formula::BookId book, std::string_view name) override;
    std::optional<formula::TableInfo> tableAt(const formula::CellAddress& cell) override;
    std::shared_ptr<const formula::PivotModel> pivotTableAt(const formula::Area& area) override;

private:
    static formula::TableInfo info(formula::BookId book, formula::SheetId sheet, const TableData& t);

    CalcEngine& e_;
};

}  // namespace xl::detail
