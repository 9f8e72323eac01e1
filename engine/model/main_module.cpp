#include "engine/model/main_module.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/linked_books.h"

#include <shell/paths.h>
#include <xl/application.h>
#include <xl/pivot_table.h>
#include <xl/pivot_tables.h>
#include <xl/range.h>
#include <xl/worksheet.h>

TRK_MODULE("Main")

namespace klv {

namespace {

struct EngineContext {
    std::shared_ptr<LinkedBooks> booksOpened;
    std::shared_ptr<LinkedBooks> booksNotOpened;
    std::shared_ptr<xl::Application> excelApplication;
};

EngineContext& context()
{
    static EngineContext ctx;
    return ctx;
}

}  // namespace

std::shared_ptr<xl::Application> MainModule::ExcelApplication() { return context().excelApplication; }
void MainModule::setExcelApplication(std::shared_ptr<xl::Application> app) { context().excelApplication = std::move(app); }

xl::XlReferenceStyle MainModule::referenceStyle()
{
    const std::shared_ptr<xl::Application>& app = context().excelApplication;
    return app ? app->ReferenceStyle() : xl::xlA1;
}

std::shared_ptr<LinkedBooks> MainModule::BooksOpened() { return context().booksOpened; }
std::shared_ptr<LinkedBooks> MainModule::BooksNotOpened() { return context().booksNotOpened; }

void MainModule::installNewBookLists()
{
    context().booksOpened = std::make_shared<LinkedBooks>();
    context().booksNotOpened = std::make_shared<LinkedBooks>();
}

std::string MainModule::inpivottable(const std::shared_ptr<xl::Range>& cell)
{
    std::string result;
    KLV_FUNC("inpivottable", result);
    xl::WorksheetPtr sheet;
    xl::ApplicationPtr app;
    std::vector<xl::PivotTablePtr> tables;
    TRK(sheet = cell->Worksheet());
    TRK(app = cell->Application());
    TRK(tables = sheet->PivotTables()->items());
    // Every table is visited: of several that contain the cell the last one wins. A
    // table whose source cannot be read as text (an external source) gives no source.
    for (const auto& table : tables) {
        TRK_IF(app->Intersect(cell, table->TableRange2()))
            TRK(result.clear(); trk::ignoreErrors([&] { result = table->SourceData().toString(); }));
    }
    return result;
}

bool MainModule::IsURL(std::string_view path)
{
    return KLV_GET("IsURL", shell::isUrl(path));
}

bool MainModule::FileExists(std::string_view path)
{
    bool result = false;
    KLV_FUNC("FileExists", result);
    // Network shares and URLs are never touched: nothing here reaches out to them.
    TRK(result = !path.empty() && !path.starts_with("\\\\") && !shell::isUrl(path) &&
                 shell::pathExists(std::string(path)));
    return result;
}

std::string MainModule::TrimSeparator(std::string_view path, bool is_local)
{
    std::string result;
    KLV_FUNC("TrimSeparator", result);
    (void)is_local;
    TRK(result = std::string(path));
    TRK_IF(!result.empty() && result.back() == '\\') TRK(result.pop_back());
    return result;
}

std::string MainModule::AddSeparator(std::string_view path, bool is_local)
{
    std::string result;
    KLV_FUNC("AddSeparator", result);
    (void)is_local;
    TRK(result = std::string(path));
    TRK_IF(result.empty() || result.back() != '/') TRK(result.push_back('/'));
    return result;
}

std::string MainModule::undoubleApostrophes(std::string_view quoted)
{
    std::string result;
    KLV_FUNC("undoubleApostrophes", result);
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        TRK(result += quoted[i]);
        if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'')
            ++i;
    }
    return result;
}

std::string MainModule::doubleApostrophes(std::string_view name)
{
    std::string result;
    KLV_FUNC("doubleApostrophes", result);
    for (char c : name)
        TRK(result += c; result += c == '\'' ? "'" : "");
    return result;
}

}  // namespace klv
