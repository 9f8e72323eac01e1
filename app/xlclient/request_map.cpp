#include "app/xlclient/request_map.h"

#include "engine/model/model_part.h"

#include <automation/text.h>
#include <xl/format_text.h>
#include <xl/range.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ostream>

namespace kapp {

namespace {

// Collects the output and hands it to the stream in large blocks.
class Buffered {
public:
    explicit Buffered(std::ostream& out) : out_(out) { text_.reserve(kBlock + 4096); }
    std::string& text() { return text_; }
    void maybeFlush()
    {
        if (text_.size() >= kBlock)
            flush();
    }
    void flush()
    {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }
    // A count, or a value in its shortest form that reads back the same.
    template <class Number>
    void number(Number n)
    {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        text_.append(digits, static_cast<std::size_t>(end - digits));
    }
    // A value as number(double) writes it. A whole number not ending in 0 needs all its
    // digits, and its shortest form is those digits: written as an integer, which is
    // quicker to make. 0, -0 and 1e+05 take the general way.
    void value(double v)
    {
        if (std::abs(v) < 1e15 && v == std::trunc(v)) {
            const auto whole = static_cast<int64_t>(v);
            if (whole % 10 != 0)
                return number(whole);
        }
        number(v);
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::ostream& out_;
    std::string text_;
};

class TextPrinter : public MapPrinter {
public:
    explicit TextPrinter(std::ostream& out) : out_(out) {}
    void node(const PrintedNode& n) override
    {
        std::string& t = out_.text();
        t.append(std::size_t(std::min(n.depth, kIndentCap)) * 2, ' ');
        if (n.depth > kIndentCap) {
            t += "level ";
            out_.number(n.depth);
            t += ": ";
        }
        t += n.text;
        if (n.sameAs) {
            t += "  (precedents as on line ";
            out_.number(n.sameAs);
            t += ')';
        }
        t += '\n';
        out_.maybeFlush();
    }
    void finish() override { out_.flush(); }

private:
    Buffered out_;
};

class JsonPrinter : public MapPrinter {
public:
    JsonPrinter(std::ostream& out, const std::string& request, const std::string& reference, const std::string& file)
        : out_(out)
    {
        std::string& t = out_.text();
        t += "{\"request\": ";
        appendJsonString(t, request);
        t += ", \"reference\": ";
        appendJsonString(t, reference);
        t += ", \"file\": ";
        appendJsonString(t, file);
        t += ",\n \"nodes\": [";
    }
    void node(const PrintedNode& n) override
    {
        std::string& t = out_.text();
        t += first_ ? "\n  {\"id\": " : ",\n  {\"id\": ";
        first_ = false;
        out_.number(n.id);
        t += ", \"parent\": ";
        if (n.parent)
            out_.number(n.parent);
        else
            t += "null";
        t += ", \"depth\": ";
        out_.number(n.depth);
        if (n.item)
            item(t, *n.item);
        else
            t += ", \"kind\": \"heading\"";
        t += ", \"text\": ";
        appendJsonString(t, n.text);
        if (n.sameAs) {
            t += ", \"same_as\": ";
            out_.number(n.sameAs);
        }
        t += '}';
        out_.maybeFlush();
    }
    void finish() override
    {
        out_.text() += "\n ]}\n";
        out_.flush();
    }

private:
    // An item's place and value as fields of their own, so that a script need not read
    // them from the display text. The book and sheet of a cell are written once per run of
    // cells on one sheet.
    void item(std::string& t, const klv::ModelPart& item)
    {
        t += ", \"kind\": \"item\"";
        const klv::CellKey key = item.cellKey();
        if (!key || key.sheet != placeSheet_) {
            place_.assign(", \"book\": ");
            appendJsonString(place_, item.WorkBookName());
            place_ += ", \"sheet\": ";
            appendJsonString(place_, item.WorkSheetName());
            placeSheet_ = key.sheet;
        }
        t += place_;
        if (key && item.addressIsCellKey()) {
            t += ", \"cell\": \"";
            appendCellAddress(t, key.row, key.column);
            t += '"';
        } else {
            const std::string kind = key ? std::string("Range") : item.ObjectType();
            t += kind == "Name" ? ", \"name\": " : kind == "Range" ? ", \"cell\": " : ", \"address\": ";
            std::string address = item.AddressShort();
            // A cell of a book not opened keeps the address as its formula wrote it: "A2" as every other.
            if (kind == "Range")
                std::erase(address, '$');
            appendJsonString(t, address);
        }
        t += ", \"value\": ";
        automation::Variant v = item.Exists() && !item.IsUnknown() ? item.value() : automation::Variant();
        // A name over one cell holds the cell: its value is the one shown.
        if (v.isObject()) {
            const auto cell = xl::rangeIn(v);
            v = cell && cell->Count() == 1 ? cell->Value() : automation::Variant();
        }
        if (v.isBool())
            t += v.boolean() ? "true" : "false";
        else if (v.isError())
            appendJsonString(t, xl::errorText(v.errorCode()));
        else if (v.isString())
            appendJsonString(t, v.string());
        else if (const double number = v.isNumber() ? v.toDouble() : NAN; std::isfinite(number))
            out_.value(number);
        else
            t += "null";
    }

    // "C2", as AddressShort gives a cell bound by its place.
    static void appendCellAddress(std::string& t, int32_t row, int32_t column)
    {
        char letters[4];
        int n = 0;
        for (int32_t c = column; c > 0; c = (c - 1) / 26)
            letters[n++] = char('A' + (c - 1) % 26);
        while (n > 0)
            t += letters[--n];
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
        t.append(digits, static_cast<std::size_t>(end - digits));
    }

    Buffered out_;
    bool first_ = true;
    std::string place_;                  // the last item's book and sheet fields
    const void* placeSheet_ = nullptr;  // their sheet, where a cell's
};

}  // namespace

void appendJsonString(std::string& to, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // Quotes, backslashes and controls are escaped; the rest is written as it is, after a
    // check of the bytes beyond ASCII.
    enum : uint8_t { Escaped, Plain, BeyondAscii };
    static constexpr auto kind = [] {
        std::array<uint8_t, 256> table{};
        for (int c = 0x20; c < 256; ++c)
            table[c] = c == '"' || c == '\\' ? Escaped : c < 0x80 ? Plain : BeyondAscii;
        return table;
    }();
    const std::size_t start = to.size();
    bool checked = false;  // the text from its first byte beyond ASCII on
    to += '"';
    for (std::size_t i = 0, end = 0;;) {
        // The run up to the next character to escape, appended at once.
        while (end < text.size() && kind[static_cast<unsigned char>(text[end])] == Plain)
            ++end;
        if (end < text.size() && kind[static_cast<unsigned char>(text[end])] == BeyondAscii) {
            // A name from outside (a file's, a sheet's) may hold bytes that are no UTF-8,
            // which JSON cannot carry: each is shown as a replacement character. All
            // before the first byte beyond ASCII is ASCII, so the rest alone tells.
            if (!checked && automation::validUtf8Prefix(text.substr(end)) != text.size() - end) {
                to.resize(start);
                appendJsonString(to, automation::toValidUtf8(text));
                return;
            }
            checked = true;
            ++end;
            continue;
        }
        to.append(text.data() + i, end - i);
        if (end == text.size())
            break;
        const char c = text[end];
        switch (c) {
        case '"': to += "\\\""; break;
        case '\\': to += "\\\\"; break;
        case '\n': to += "\\n"; break;
        case '\r': to += "\\r"; break;
        case '\t': to += "\\t"; break;
        default:
            to += "\\u00";
            to += hex[static_cast<unsigned char>(c) >> 4];
            to += hex[static_cast<unsigned char>(c) & 15];
        }
        i = end = end + 1;
    }
    to += '"';
}

std::unique_ptr<MapPrinter> textMapPrinter(std::ostream& out) { return std::make_unique<TextPrinter>(out); }

std::unique_ptr<MapPrinter> jsonMapPrinter(std::ostream& out, const std::string& request, const std::string& reference,
                                           const std::string& file)
{
    return std::make_unique<JsonPrinter>(out, request, reference, file);
}

}  // namespace kapp
