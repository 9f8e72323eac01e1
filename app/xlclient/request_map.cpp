#include "app/xlclient/request_map.h"

#include "engine/model/model_part.h"

#include <automation/text.h>
#include <xl/cell_address.h>
#include <xl/format_text.h>
#include <xl/range.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ostream>

namespace kapp {

namespace {

// Collects the output in a block of its own and hands it to the stream whenever the block
// is full. A node is written in many small pieces: each is copied in place, without the
// bookkeeping of a growing string.
class Buffered {
public:
    explicit Buffered(std::ostream& out) : out_(out), block_(std::make_unique<char[]>(kBlock)) {}
    void append(std::string_view s)
    {
        if (s.size() > kBlock - used_)
            return appendPastBlock(s);
        std::copy(s.begin(), s.end(), block_.get() + used_);
        used_ += s.size();
    }
    void append(char c)
    {
        if (used_ == kBlock)
            flush();
        block_[used_++] = c;
    }
    void flush()
    {
        out_.write(block_.get(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }
    // A count, or a value in its shortest form that reads back the same: written straight
    // into the block (a node has four or five of them).
    template <class Number>
    void number(Number n)
    {
        if (kBlock - used_ < kNumberRoom)
            flush();
        used_ = static_cast<std::size_t>(std::to_chars(block_.get() + used_, block_.get() + kBlock, n).ptr - block_.get());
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
    void appendPastBlock(std::string_view s)
    {
        flush();
        if (s.size() >= kBlock) {
            out_.write(s.data(), static_cast<std::streamsize>(s.size()));
            return;
        }
        std::copy(s.begin(), s.end(), block_.get());
        used_ = s.size();
    }

    static constexpr std::size_t kBlock = 1 << 16;
    // The longest number's text: "-1.7976931348623157e+308" and a little over.
    static constexpr std::size_t kNumberRoom = 32;
    std::ostream& out_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
};

// A string appended to as Buffered is.
struct StringOut {
    std::string& text;
    void append(std::string_view s) { text.append(s); }
    void append(char c) { text.push_back(c); }
};

// The text between a JSON string's quotes.
template <class Out>
void appendJsonText(Out& to, std::string_view text)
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
    bool checked = false;  // the text from its first byte beyond ASCII on
    for (std::size_t i = 0, end = 0;;) {
        // The run up to the next character to escape, appended at once. Most of a text
        // is plain: it is looked at four bytes to a test of the bound.
        const auto plain = [&](std::size_t at) { return kind[static_cast<unsigned char>(text[at])] == Plain; };
        while (end + 4 <= text.size() && plain(end) && plain(end + 1) && plain(end + 2) && plain(end + 3))
            end += 4;
        while (end < text.size() && plain(end))
            ++end;
        if (end < text.size() && kind[static_cast<unsigned char>(text[end])] == BeyondAscii) {
            // A name from outside (a file's, a sheet's) may hold bytes that are no UTF-8,
            // which JSON cannot carry: each is shown as a replacement character. All
            // before the first byte beyond ASCII is ASCII, so the rest alone tells.
            const std::string_view rest = text.substr(end);
            if (!checked && automation::validUtf8Prefix(rest) != rest.size()) {
                to.append(text.substr(i, end - i));
                appendJsonText(to, automation::toValidUtf8(rest));
                return;
            }
            checked = true;
            ++end;
            continue;
        }
        to.append(text.substr(i, end - i));
        if (end == text.size())
            return;
        const char c = text[end];
        switch (c) {
        case '"': to.append("\\\""); break;
        case '\\': to.append("\\\\"); break;
        case '\n': to.append("\\n"); break;
        case '\r': to.append("\\r"); break;
        case '\t': to.append("\\t"); break;
        default:
            to.append("\\u00");
            to.append(hex[static_cast<unsigned char>(c) >> 4]);
            to.append(hex[static_cast<unsigned char>(c) & 15]);
        }
        i = end = end + 1;
    }
}

template <class Out>
void appendJsonStringTo(Out& to, std::string_view text)
{
    to.append('"');
    appendJsonText(to, text);
    to.append('"');
}

class TextPrinter : public MapPrinter {
public:
    explicit TextPrinter(std::ostream& out) : out_(out) {}
    void node(const PrintedNode& n) override
    {
        static const std::string indent(std::size_t(kIndentCap) * 2, ' ');
        out_.append(std::string_view(indent).substr(0, std::size_t(std::min(n.depth, kIndentCap)) * 2));
        if (n.depth > kIndentCap) {
            out_.append("level ");
            out_.number(n.depth);
            out_.append(": ");
        }
        out_.append(n.text);
        if (n.sameAs) {
            out_.append("  (precedents as on line ");
            out_.number(n.sameAs);
            out_.append(')');
        }
        out_.append('\n');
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
        out_.append("{\"request\": ");
        appendJsonStringTo(out_, request);
        out_.append(", \"reference\": ");
        appendJsonStringTo(out_, reference);
        out_.append(", \"file\": ");
        appendJsonStringTo(out_, file);
        out_.append(",\n \"nodes\": [");
    }
    void node(const PrintedNode& n) override
    {
        if (!first_)
            out_.append(',');
        first_ = false;
        out_.append("\n  {\"id\": ");
        out_.number(n.id);
        out_.append(", \"parent\": ");
        if (n.parent)
            out_.number(n.parent);
        else
            out_.append("null");
        out_.append(", \"depth\": ");
        out_.number(n.depth);
        if (n.item)
            item(*n.item);
        else
            out_.append(", \"kind\": \"heading\"");
        out_.append(", \"text\": ");
        appendJsonStringTo(out_, n.text);
        if (n.sameAs) {
            out_.append(", \"same_as\": ");
            out_.number(n.sameAs);
        }
        out_.append('}');
    }
    void finish() override
    {
        out_.append("\n ]}\n");
        out_.flush();
    }

private:
    // An item's place and value as fields of their own, so that a script need not read
    // them from the display text. The book and sheet of a cell are written once per run of
    // cells on one sheet.
    void item(const klv::ModelPart& item)
    {
        const klv::CellKey key = item.cellKey();
        if (!key || key.sheet != placeSheet_) {
            place_.assign(", \"kind\": \"item\", \"book\": ");
            StringOut place{place_};
            appendJsonStringTo(place, item.WorkBookName());
            place_ += ", \"sheet\": ";
            appendJsonStringTo(place, item.WorkSheetName());
            placeSheet_ = key.sheet;
        }
        out_.append(place_);
        if (key && item.addressIsCellKey()) {
            out_.append(", \"cell\": \"");
            appendCellAddress(key.row, key.column);
            out_.append('"');
        } else {
            const std::string kind = key ? std::string("Range") : item.ObjectType();
            out_.append(kind == "Name" ? ", \"name\": " : kind == "Range" ? ", \"cell\": " : ", \"address\": ");
            std::string address = item.AddressShort();
            // A cell of a book not opened keeps the address as its formula wrote it: "A2" as every other.
            if (kind == "Range")
                std::erase(address, '$');
            appendJsonStringTo(out_, address);
        }
        out_.append(", \"value\": ");
        automation::Variant v = item.Exists() && !item.IsUnknown() ? item.value() : automation::Variant();
        // A name over one cell holds the cell: its value is the one shown.
        if (v.isObject()) {
            const auto cell = xl::rangeIn(v);
            v = cell && cell->Count() == 1 ? cell->Value() : automation::Variant();
        }
        if (v.isBool())
            out_.append(v.boolean() ? "true" : "false");
        else if (v.isError())
            appendJsonStringTo(out_, xl::errorText(v.errorCode()));
        else if (v.isString())
            appendJsonStringTo(out_, v.string());
        else if (const double number = v.isNumber() ? v.toDouble() : NAN; std::isfinite(number))
            out_.value(number);
        else
            out_.append("null");
    }

    // "C2", as AddressShort gives a cell bound by its place.
    void appendCellAddress(int32_t row, int32_t column)
    {
        char text[xl::kCellAddressRoom];
        out_.append(std::string_view(text, std::size_t(xl::putCellAddress(text, row, column) - text)));
    }

    Buffered out_;
    bool first_ = true;
    std::string place_;                  // the last item's kind, book and sheet fields
    const void* placeSheet_ = nullptr;  // their sheet, where a cell's
};

}  // namespace

void appendJsonString(std::string& to, std::string_view text)
{
    StringOut out{to};
    appendJsonStringTo(out, text);
}

std::unique_ptr<MapPrinter> textMapPrinter(std::ostream& out) { return std::make_unique<TextPrinter>(out); }

std::unique_ptr<MapPrinter> jsonMapPrinter(std::ostream& out, const std::string& request, const std::string& reference,
                                           const std::string& file)
{
    return std::make_unique<JsonPrinter>(out, request, reference, file);
}

}  // namespace kapp
