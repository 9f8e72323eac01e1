#include "xlsx/save_xml.h"

#include "xlsx/file_formula.h"

#include "crypt/file_error.h"

#include <cmath>
#include <charconv>
#include <functional>
#include <vector>

namespace xl::xlsx {

void appendNumber(std::string& out, double d)
{
    if (!std::isfinite(d))
        throw XlsxError(XlsxError::Kind::WriteFailed, "a number that is not finite cannot be written to a workbook file");
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc())
        out += "0";
    else
        out.append(buf, p);
}

std::string fileFormula(const std::string& text, FormulaBooks& books, bool prefixesAsRead)
{
    return programToFile(text, books.books, books.folderOf, !prefixesAsRead);
}

}  // namespace xl::xlsx
