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


// A number under General alone, the usual cell format, laid out as the full path below
// does; its text is all ASCII, so that bytes count its characters. False when it does
// not fit, whatever its digits.
bool appendGeneralFitted(std::string& out, double value, int chars) {
    if (!std::isfinite(value)) return false;
    const double a = std::fabs(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    const auto fits = [&] { return out.size() <= static_cast<std::size_t>(chars); };
    if (sign) out += '-';
    if (!appendGeneral(out, a, 11)) return false;
    if (fits()) return true;
    for (int limit = std::min(chars, 10); limit > 0; --limit) {
        out.resize(sign);
        if (appendGeneral(out, a, limit) && fits()) return true;
    }
    return false;
}

std::string fitGeneral(double value, int chars) {
    std::string out;
    if (!appendGeneralFitted(out, value, chars)) out.assign(static_cast<std::size_t>(std::max(chars, 0)), '#');
    return out;
}

}  // namespace

int columnChars(double columnWidth) {
    if (!(columnWidth > 0)) return 0;
    return static_cast<int>(columnWidth + 1e-9);  // a positive width: truncating is flooring
}

bool fitsWidth(std::string_view text, double columnWidth) {
    return automation::charCount(text) <= static_cast<std::size_t>(columnChars(columnWidth));
}

std::string fitToWidth(const NumberFormat& format, const Value& value, double columnWidth, const FormatOptions& options) {
    const int chars = columnChars(columnWidth);
    if (value.kind == Value::Kind::Number && format.compiled().plainGeneral) return fitGeneral(value.number, chars);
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
    const auto fits = [chars](const std::string& text) {
        return automation::charCount(text) <= static_cast<std::size_t>(chars);
    };
    std::string out;
    RenderResult r = renderNumber(format.compiled(), value.number, options, 11, out);
    if (!r.ok) return hashFill(chars);
    if (fits(out)) {
        expandFill(out, r, chars);
        return out;
    }
    // General gives up decimals, then digits of a scientific form, before the number signs.
    // Eleven characters were tried above.
    if (r.general) {
        for (int limit = std::min(chars, 10); limit > 0; --limit) {
            out.clear();
            r = renderNumber(format.compiled(), value.number, options, limit, out);
            if (r.ok && fits(out)) {
                expandFill(out, r, chars);
                return out;
            }
        }
    }
    return hashFill(chars);
}

}  // namespace xl::numfmt
