#include "app/xlclient/request_map.h"

#include "app/xlclient/batch_thread.h"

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

// A JSON map's node as taken down where the map is walked: what its line needs, read from
// the item there, the texts kept in the batch's pool. The lines are made from these on the
// batch thread, which touches no item.
struct JsonNode {
    enum Kind : uint8_t { Heading, Cell, Named };
    enum ValueKind : uint8_t { Null, Number, Text, True, False };
    struct Piece {
        uint32_t at = 0, size = 0;
    };
    uint64_t id, parent, sameAs;
    uint32_t depth;
    Kind kind;
    ValueKind valueKind = Null;
    const char* addressField = nullptr;  // Named: ", \"name\": " and the like
    int32_t row = 0, column = 0;         // Cell
    double number = 0;
    Piece text, address, valueText;
    // The item's kind, book and sheet fields, written as they are; empty where they are
    // the node before's.
    Piece place;
};

struct JsonBatch {
    std::vector<JsonNode> nodes;
    std::string pool;
    JsonNode::Piece keep(std::string_view s)
    {
        const JsonNode::Piece piece{uint32_t(pool.size()), uint32_t(s.size())};
        pool.append(s);
        return piece;
    }
    std::string_view operator[](JsonNode::Piece piece) const { return std::string_view(pool).substr(piece.at, piece.size); }
};

// The lines of the nodes, made and written on the batch thread (the head and the tail on
// the printing thread, before and after it).
class JsonLines {
public:
    explicit JsonLines(std::ostream& out) : out_(out) {}
    Buffered& out() { return out_; }
    void write(const JsonBatch& batch)
    {
        for (const JsonNode& n : batch.nodes)
            write(batch, n);
    }

private:
    void write(const JsonBatch& batch, const JsonNode& n)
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
        if (n.kind == JsonNode::Heading)
            out_.append(", \"kind\": \"heading\"");
        else
            item(batch, n);
        out_.append(", \"text\": ");
        appendJsonStringTo(out_, batch[n.text]);
        if (n.sameAs) {
            out_.append(", \"same_as\": ");
            out_.number(n.sameAs);
        }
        out_.append('}');
    }

    void item(const JsonBatch& batch, const JsonNode& n)
    {
        if (n.place.size != 0)
            place_.assign(batch[n.place]);
        out_.append(place_);
        if (n.kind == JsonNode::Cell) {
            // "C2", as AddressShort gives a cell bound by its place.
            char text[xl::kCellAddressRoom];
            out_.append(", \"cell\": \"");
            out_.append(std::string_view(text, std::size_t(xl::putCellAddress(text, n.row, n.column) - text)));
            out_.append('"');
        } else {
            out_.append(n.addressField);
            appendJsonStringTo(out_, batch[n.address]);
        }
        out_.append(", \"value\": ");
        switch (n.valueKind) {
        case JsonNode::Number: out_.value(n.number); break;
        case JsonNode::Text: appendJsonStringTo(out_, batch[n.valueText]); break;
        case JsonNode::True: out_.append("true"); break;
        case JsonNode::False: out_.append("false"); break;
        default: out_.append("null");
        }
    }

    Buffered out_;
    bool first_ = true;
    std::string place_;  // the last item's kind, book and sheet fields
};

class JsonPrinter : public MapPrinter {
public:
    JsonPrinter(std::ostream& out, const std::string& request, const std::string& reference, const std::string& file)
        : lines_(out),
          thread_([this](JsonBatch& b) { lines_.write(b); },
                  [](JsonBatch& b) {
                      b.nodes.clear();
                      b.pool.clear();
                  })
    {
        Buffered& o = lines_.out();
        o.append("{\"request\": ");
        appendJsonStringTo(o, request);
        o.append(", \"reference\": ");
        appendJsonStringTo(o, reference);
        o.append(", \"file\": ");
        appendJsonStringTo(o, file);
        o.append(",\n \"nodes\": [");
    }
    void node(const PrintedNode& n) override
    {
        JsonBatch& batch = thread_.batch();
        JsonNode& node = batch.nodes.emplace_back();
        node.id = n.id;
        node.parent = n.parent;
        node.sameAs = n.sameAs;
        node.depth = n.depth;
        node.text = batch.keep(n.text);
        node.kind = JsonNode::Heading;
        if (n.item)
            item(batch, node, *n.item, n.value);
        if (batch.nodes.size() == kNodesABatch)
            thread_.handOver();
    }
    void finish() override
    {
        thread_.finish();
        lines_.out().append("\n ]}\n");
        lines_.out().flush();
    }

private:
    // Some thousands of nodes: a batch's lines are written in a few of the output's blocks.
    static constexpr std::size_t kNodesABatch = 4096;

    // An item's place and value as fields of their own, so that a script need not read
    // them from the display text. The book and sheet of a cell are made once per run of
    // cells on one sheet.
    void item(JsonBatch& batch, JsonNode& node, const klv::ModelPart& item, const automation::Variant* read)
    {
        const klv::CellKey key = item.cellKey();
        if (!key || key.sheet != placeSheet_) {
            place_.assign(", \"kind\": \"item\", \"book\": ");
            StringOut place{place_};
            appendJsonStringTo(place, item.WorkBookName());
            place_ += ", \"sheet\": ";
            appendJsonStringTo(place, item.WorkSheetName());
            placeSheet_ = key.sheet;
            node.place = batch.keep(place_);
        }
        if (key && item.addressIsCellKey()) {
            node.kind = JsonNode::Cell;
            node.row = key.row;
            node.column = key.column;
        } else {
            node.kind = JsonNode::Named;
            const std::string kind = key ? std::string("Range") : item.ObjectType();
            node.addressField = kind == "Name" ? ", \"name\": " : kind == "Range" ? ", \"cell\": " : ", \"address\": ";
            std::string address = item.AddressShort();
            // A cell of a book not opened keeps the address as its formula wrote it: "A2" as every other.
            if (kind == "Range")
                std::erase(address, '$');
            node.address = batch.keep(address);
        }
        automation::Variant v =
            item.Exists() && !item.IsUnknown() ? read ? *read : item.value() : automation::Variant();
        // A name over one cell holds the cell: its value is the one shown.
        if (v.isObject()) {
            const auto cell = xl::rangeIn(v);
            v = cell && cell->Count() == 1 ? cell->Value() : automation::Variant();
        }
        if (v.isBool()) {
            node.valueKind = v.boolean() ? JsonNode::True : JsonNode::False;
        } else if (v.isError()) {
            node.valueKind = JsonNode::Text;
            node.valueText = batch.keep(xl::errorText(v.errorCode()));
        } else if (v.isString()) {
            node.valueKind = JsonNode::Text;
            node.valueText = batch.keep(v.string());
        } else if (const double number = v.isNumber() ? v.toDouble() : NAN; std::isfinite(number)) {
            node.valueKind = JsonNode::Number;
            node.number = number;
        }
    }

    JsonLines lines_;
    BatchThread<JsonBatch> thread_;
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
