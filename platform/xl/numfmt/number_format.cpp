/*
 * Keeps one compiled NumberFormat per code string and renders cell values through it.
 * NumberFormat::get first tries a per-thread pointer to the last format returned. It then looks in
 * a process-wide map under a shared lock. On a miss it compiles without any lock and inserts under
 * an exclusive lock. Each NumberFormat owns its Compiled form and passes it to renderNumber or
 * renderText. A number that cannot be rendered becomes eleven '#' characters.
 */
#include "numfmt/number_format.h"

#include "numfmt/format_code.h"
#include "numfmt/render.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace xl::numfmt {
namespace {

// is_transparent, together with std::equal_to<> on the map, lets find take a string_view directly,
// so a cache hit builds no std::string.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Compiled formats by code. Entries are never removed, so references stay valid.
class FormatCache {
public:
    const NumberFormat& get(std::string_view code) {
        {
            std::shared_lock lock(mutex_);
            if (auto it = map_.find(code); it != map_.end()) return *it->second;
        }
        // Compiling happens with no lock held, so two threads can compile the same code at once.
        // try_emplace keeps whichever entry arrived first, the other compiled copy is destroyed on
        // return, and both callers get the stored entry.
        auto compiled = std::make_unique<NumberFormat>(code);
        std::unique_lock lock(mutex_);
        auto [it, inserted] = map_.try_emplace(std::string(code), std::move(compiled));
        return *it->second;
    }

private:
    std::shared_mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<NumberFormat>, CodeHash, std::equal_to<>> map_;
};

FormatCache& cache() {
    static FormatCache c;
    return c;
}

// Builds a run of n '#' characters with a minimum of one, so n = 0 or a negative n gives "#".
std::string hashes(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 1), '#'); }

}  // namespace

const NumberFormat& NumberFormat::get(std::string_view code) {
    // Runs of cells share a format: remember the last one per thread.
    thread_local const NumberFormat* last = nullptr;
    // A match compares the full code text and takes no lock. The pointer stays valid because cache
    // entries are never removed.
    if (last && last->code() == code) return *last;
    last = &cache().get(code);
    return *last;
}

const NumberFormat& NumberFormat::general() {
    // The static is initialised once, thread-safely, through the cache, so this returns the same
    // object as get("General").
    static const NumberFormat& g = get("General");
    return g;
}

NumberFormat::NumberFormat(std::string_view code) : impl_(std::make_unique<Compiled>()) { compileFormat(code, *impl_); }
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

const std::string& NumberFormat::code() const { return impl_->code; }
bool NumberFormat::isValid() const { return impl_->valid; }

std::string NumberFormat::format(double value, const FormatOptions& options) const {
    std::string out;
    // 11 is the General width limit; on failure the result is "###########", eleven characters.
    if (!renderNumber(*impl_, value, options, 11, out).ok) return hashes(11);
    return out;
}

std::string NumberFormat::formatText(std::string_view text) const {
    std::string out;
    renderText(*impl_, text, out);
    return out;
}

std::string NumberFormat::format(const Value& value, const FormatOptions& options) const {
    switch (value.kind) {
    case Value::Kind::Empty: return {};
    case Value::Kind::Number: return format(value.number, options);
    case Value::Kind::Text: return formatText(value.text);
    // Booleans are stored as 0/1 in number; any non-zero value reads as TRUE.
    case Value::Kind::Boolean: return value.number != 0 ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(errorText(value.errorCode));
    }
    // Reached only when kind holds a value outside the enum.
    return {};
}

std::string NumberFormat::format(const automation::Variant& value, const FormatOptions& options) const {
    if (value.isNumber()) return format(value.toDouble(), options);
    if (value.isString()) return formatText(value.string());
    if (value.isBool()) return value.boolean() ? "TRUE" : "FALSE";
    if (value.isError()) return std::string(errorText(value.errorCode()));
    return {};
}

bool NumberFormat::canDisplay(double value, const FormatOptions& options) const {
    std::string scratch;
    // Runs the same render as format(double) and discards the text, so the two calls always agree
    // on failure.
    return renderNumber(*impl_, value, options, 11, scratch).ok;
}

FormatCategory NumberFormat::category() const { return impl_->category; }
bool NumberFormat::isGeneral() const { return impl_->category == FormatCategory::General; }
bool NumberFormat::isDateTime() const {
    const auto c = impl_->category;
    return c == FormatCategory::Date || c == FormatCategory::Time || c == FormatCategory::DateTime;
}
// The numericSections check guards the sections[0] index; a format with no numeric section answers
// false.
bool NumberFormat::hasDate() const { return impl_->numericSections > 0 && impl_->sections[0].hasDate; }
bool NumberFormat::hasTime() const { return impl_->numericSections > 0 && impl_->sections[0].hasTime; }
bool NumberFormat::isCurrency() const { return impl_->numericSections > 0 && impl_->sections[0].currency; }
bool NumberFormat::isPercent() const { return impl_->numericSections > 0 && impl_->sections[0].percent > 0; }
bool NumberFormat::isText() const { return impl_->category == FormatCategory::Text; }

std::string formatValue(const Value& value, std::string_view code, const FormatOptions& options) {
    return NumberFormat::get(code).format(value, options);
}

std::string formatNumber(double value, std::string_view code, const FormatOptions& options) {
    return NumberFormat::get(code).format(value, options);
}

std::string formatGeneral(double value, int maxChars) {
    std::string out;
    // The sign is written first; if appendGeneral fails, the whole result, sign included, becomes
    // the empty string.
    if (value < 0) out += '-';
    if (!appendGeneral(out, value, maxChars)) return {};
    return out;
}

std::string_view errorText(int32_t code) {
    switch (code) {
    case 2000: return "#NULL!";
    case 2007: return "#DIV/0!";
    case 2015: return "#VALUE!";
    case 2023: return "#REF!";
    case 2029: return "#NAME?";
    case 2036: return "#NUM!";
    case 2042: return "#N/A";
    case 2043: return "#GETTING_DATA";
    case 2045: return "#SPILL!";
    case 2046: return "#CONNECT!";
    case 2047: return "#BLOCKED!";
    case 2048: return "#UNKNOWN!";
    case 2049: return "#FIELD!";
    case 2050: return "#CALC!";
    default: return "#VALUE!";  // no other error values exist; never show a blank
    }
}

}  // namespace xl::numfmt
