#include "xlsx/cell_ref.h"

#include "xl/constants.h"

namespace xl::xlsx {

bool parseCellRef(std::string_view s, CellRef& out)
{
    std::size_t i = 0;
    if (i < s.size() && s[i] == '$')
        ++i;
    int64_t col = 0;
    std::size_t letters = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        if (++letters > 3)
            return false;
        ++i;
    }
    if (letters == 0)
        return false;
    if (i < s.size() && s[i] == '$')
        ++i;
    int64_t row = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        row = row * 10 + (s[i] - '0');
        if (++digits > 7)
            return false;
        ++i;
    }
    if (digits == 0 || i != s.size())
        return false;
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxColumns)
        return false;
    out.row = static_cast<int32_t>(row);
    out.col = static_cast<int32_t>(col);
    return true;
}

bool parseRangeRef(std::string_view s, RangeRef& out)
{
    const auto colon = s.find(':');
    if (colon == std::string_view::npos) {
        if (!parseCellRef(s, out.first))
            return false;
        out.last = out.first;
        return true;
    }
    return parseCellRef(s.substr(0, colon), out.first) && parseCellRef(s.substr(colon + 1), out.last);
}

std::string columnLetters(int32_t col)
{
    char buf[4];
    int n = 0;
    while (col > 0 && n < 4) {
        const int r = (col - 1) % 26;
        buf[n++] = static_cast<char>('A' + r);
        col = (col - 1) / 26;
    }
    std::string out;
    while (n > 0)
        out += buf[--n];
    return out;
}

void appendCellRef(std::string& out, int32_t row, int32_t col)
{
    out += columnLetters(col);
    out += std::to_string(row);
}

std::string cellRefText(int32_t row, int32_t col)
{
    std::string s;
    appendCellRef(s, row, col);
    return s;
}

}  // namespace xl::xlsx
