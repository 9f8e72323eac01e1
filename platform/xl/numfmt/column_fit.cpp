#include "numfmt/column_fit.h"

#include "numfmt/render.h"

#include <automation/text.h>

#include <cmath>

namespace xl::numfmt {
namespace {

std::string hashFill(int chars) { return std::string(static_cast<std::size_t>(std::max(chars, 0)), '#'); }

// A "*x" fill repeats x over the room the text leaves in the column.
void expandFill(std::string& text, const RenderResult& r, int chars) {
    if (r.fillAt == std::string::npos || r.fill.empty()) return;
    const int room = chars - static_cast<int>(automation::charCount(text));
    if (room <= 0) return;
    std::string run;
    for (int i = 0; i < room; ++i) run += r.fill;
    text.insert(r.fillAt, run);
}

}  // namespace

int columnChars(double columnWidth) {
    if (!(columnWidth > 0)) return 0;
    return static_cast<int>(std::floor(columnWidth + 1e-9));
}

bool fitsWidth(std::string_view text, double columnWidth) {
    return automation::charCount(text) <= static_cast<std::size_t>(columnChars(columnWidth));
}

std::string fitToWidth(const NumberFormat& format, const Value& value, double columnWidth, const FormatOptions& options) {
    const int chars = columnChars(columnWidth);
    switch (value.kind) {
    case Value::Kind::Empty:
        return {};
    case Value::Kind::Text: {
        std::string out;
        const RenderResult r = renderText(format.compiled(), value.text, out);
        expandFill(out, r, chars);
        return out;
    }
    case Value::Kind::Boolean:
    case Value::Kind::Error:
        return format.format(value, options);
    case Value::Kind::Number:
        break;
    }
    std::string out;
    RenderResult r = renderNumber(format.compiled(), value.number, options, 11, out);
    if (!r.ok) return hashFill(chars);
    if (fitsWidth(out, columnWidth)) {
        expandFill(out, r, chars);
        return out;
    }
    // General gives up decimals, then digits of a scientific form, before the number signs.
    if (r.general) {
        for (int limit = std::min(chars, 11); limit > 0; --limit) {
            out.clear();
            r = renderNumber(format.compiled(), value.number, options, limit, out);
            if (r.ok && fitsWidth(out, columnWidth)) {
                expandFill(out, r, chars);
                return out;
            }
        }
    }
    return hashFill(chars);
}

}  // namespace xl::numfmt
