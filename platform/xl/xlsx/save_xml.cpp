#include "xlsx/save_xml.h"

#include "xlsx/file_formula.h"

#include <charconv>
#include <functional>
#include <vector>

namespace xl::xlsx {

void appendNumber(std::string& out, double d)
{
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc())
        out += "0";
    else
        out.append(buf, p);
}

std::string fileFormula(const std::string& text, FormulaBooks& books)
{
    return programToFile(text, books.books, books.folderOf);
}

}  // namespace xl::xlsx
