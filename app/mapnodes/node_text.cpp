// A map node's text and colour, composed from its item and the display options.

#include "app/mapnodes/node_text.h"

#include "app/errortrap/app_trap.h"
#include "app/localisation/localisation.h"
#include "app/localisation/messages.h"
#include "app/mapnodes/tree_part.h"
#include "app/settings/settings.h"

#include "engine/model/linked_books.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"
#include "engine/model/model_types.h"

#include <xl/application.h>
#include <xl/workbooks.h>

#include <array>
#include <cstring>
#include <optional>

TRK_MODULE("NodeText")

namespace kapp {

namespace {

// Why an item in another book cannot be read: the drill's record of why the book was not
// opened, or, with no record (a refresh opens no book, or the user closed it), that it
// is not open. Nothing when the book is open: the item is missing inside it.
std::optional<std::string> unopenedBookText(const klv::ModelPart& item, Localisation& texts)
{
    const std::string bookName = item.WorkBookName();
    if (!item.IsUnknown() || bookName.empty())
        return std::nullopt;
    klv::LinkedBookRef record;
    trk::ignoreErrors([&] {
        if (auto notOpened = klv::MainModule::BooksNotOpened())
            record = notOpened->Item(item.WorkBookFullName());
    });
    if (record)
        return whyNotOpenedText(*record, bookName, texts);
    bool open = false;
    trk::ignoreErrors([&] {
        if (auto host = klv::MainModule::ExcelApplication())
            open = host->Workbooks()->Item(bookName) != nullptr;
    });
    if (open)
        return std::nullopt;
    return texts.TextLocal(msg::BookNotOpen, automation::Variant(bookName));
}

// Why nothing was left: the part of the formula used names no cell, or the options
// hid the cells it names.
int32_t siftedToNothingText(const klv::ModelPart& item)
{
    return item.parseNote() == klv::ModelPart::ParseNote::NoCellUsed ? msg::NoCellUsed : msg::OnlyBlankOrZero;
}

// Each line break (a carriage return and line feed together as one) and tab from `from`
// on made one blank: a node is one line, in the map's rows and in printed output alike.
void onOneLine(std::string& text, std::size_t from = 0)
{
    // Most texts hold none: memchr tells fast, a character kind at a time, each looking
    // only before the first found so far.
    std::size_t to = text.size();
    for (const char c : {'\r', '\n', '\t'})
        if (const void* at = std::memchr(text.data() + from, c, to - from))
            to = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    for (std::size_t i = to; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // its line feed makes the blank
        text[to++] = c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    }
    text.resize(to);
}

// A line begins with its first piece's text: the blank before an item's location, where
// no name stands before it, would put the line a column off its level.
void dropLeadingBlanks(std::string& text, std::size_t from)
{
    std::size_t first = from;
    while (first < text.size() && text[first] == ' ')
        ++first;
    if (first > from)
        text.erase(from, first - from);
}

}  // namespace

NodeText composeNodeText(const klv::ModelPart& item, const klv::ModelPart& reference, Settings& options,
                         Localisation& texts)
{
    NodeText result;
    APP_FUNC("composeNodeText", result);
    klv::ModelPart::ShownTexts shown;
    TRK(shown.Text = item.Text(); shown.Title = item.Title(); shown.Value = item.value());
    TRK(shown.AddressShortLocal = item.AddressShortLocal(); shown.FormulaLocal = item.FormulaLocal());
    TRK(result = NodeTextComposer(options, texts).compose(item, reference, shown));
    return result;
}

NodeTextComposer::NodeTextComposer(Settings& options, Localisation& texts)
    : texts_(texts),
      nameOption_(options.CellName()),
      locationOption_(options.CellLocation()),
      valueOption_(options.CellValue()),
      formulaOption_(options.CellFormula()),
      displayPath_(options.DisplayPath())
{
}

const std::string& NodeTextComposer::fixedText(int32_t message)
{
    for (const auto& [id, text] : fixedTexts_)
        if (id == message)
            return text;
    return fixedTexts_.emplace_back(message, texts_.TextLocal(message)).second;
}

// The value piece: the item's shown text, or why it has none.
void NodeTextComposer::appendValue(std::string& to, const klv::ModelPart& item, const std::string& shown,
                                   const automation::Variant& value)
{
    if (!item.Exists()) {
        if (auto unopened = unopenedBookText(item, texts_))
            to += *unopened;
        else
            to += fixedText(msg::DoesNotExist);
        return;
    }
    if (state_.unknown) {
        to += fixedText(msg::ValueUnknown);
        return;
    }
    if (value.isNull()) {
        to += fixedText(msg::MultipleValues);
    } else if (shown.empty()) {
        to += fixedText(msg::BlankValue);
    } else if (value.isError()) {
        to += fixedText(msg::ErrorValue);
    } else {
        // The text's own blanks trimmed (seldom any: a plain loop tells).
        std::size_t first = 0, end = shown.size();
        while (first < end && shown[first] == ' ')
            ++first;
        while (end > first && shown[end - 1] == ' ')
            --end;
        to.append("= ").append(shown, first, end - first) += ' ';
    }
}

// The location piece, told against the reference item: the short address on its sheet,
// with the sheet, the book and (as the option says) the folder where they differ.
void NodeTextComposer::appendLocation(std::string& to, const klv::ModelPart& item, const std::string& shortLocal,
                                      const klv::ModelPart& reference)
{
    to += " [";
    if (const int32_t qualifier = item.qualifierAgainst(reference, displayPath_))
        item.appendAddressLongLocal(to, qualifier, shortLocal);
    else
        to += shortLocal;
    to += "] ";
}

void NodeTextComposer::appendFormula(std::string& to, const klv::ModelPart& item, const std::string& formulaLocal)
{
    if (state_.unknown) {
        if (valueOption_ == klvNeverDisplayInResults)
            to.append(" (").append(fixedText(msg::ValueUnknown)).append(")");
    } else if (item.FormulaHidden()) {
        to.append(" (").append(fixedText(msg::FormulaHidden)).append(") ");
    } else if (!state_.constant) {
        to.append(" (").append(formulaLocal).append(")");
        using Note = klv::ModelPart::ParseNote;
        if (item.parseNote() == Note::RefersToMissing)
            to.append(" - ").append(fixedText(msg::RefersToMissing));
        else if (item.parseNote() == Note::ValueNotFound)
            to.append(" - ").append(fixedText(msg::ValueNotFound));
    } else if (item.HasError()) {
        // An error value held as a constant tells of cells that do not exist only as #REF!.
        const automation::Variant value = item.value();
        to.append(" (").append(formulaLocal).append(")");
        if (value.isError() && value.errorCode() == automation::xlerr::Ref)
            to.append(" - ").append(fixedText(msg::RefersToMissing));
    } else {
        to += fixedText(msg::InputItem);
    }
}

void NodeTextComposer::appendSifted(std::string& to, const klv::ModelPart& item)
{
    // A formula that names what does not exist says so beside it.
    if (!item.IntelligentDrillingUsed() || state_.constant ||
        item.parseNote() == klv::ModelPart::ParseNote::RefersToMissing)
        return;
    const auto list = item.DirectPrecedents();
    if (!list || list->Count() == 0)
        to.append(" (").append(fixedText(siftedToNothingText(item))).append(")");
}

void NodeTextComposer::appendPieces(std::string& to, int32_t shownWhen, const klv::ModelPart& item,
                                    const klv::ModelPart& reference, const klv::ModelPart::ShownTexts& shown)
{
    if (nameOption_ == shownWhen)
        to += shown.Title;
    if (locationOption_ == shownWhen)
        appendLocation(to, item, shown.AddressShortLocal, reference);
    if (valueOption_ == shownWhen)
        appendValue(to, item, shown.Text, shown.Value);
    if (formulaOption_ == shownWhen)
        appendFormula(to, item, shown.FormulaLocal);
}

NodeText NodeTextComposer::compose(const klv::ModelPart& item, const klv::ModelPart& reference,
                                   const klv::ModelPart::ShownTexts& shown)
{
    NodeText result;
    APP_FUNC("composeNodeText", result);
    TRK(state_ = {item.IsUnknown(), item.IsConstant()});
    TRK(result.title = shown.Title);
    // Each piece goes to the always-shown or the highlight-only text, as its option says.
    TRK(appendPieces(result.standard, klvAlwaysDisplayInResults, item, reference, shown));
    TRK(appendPieces(result.highlightOnly, klvDisplayInResultsWhenHighlighted, item, reference, shown));
    TRK(appendSifted(result.highlightOnly, item));
    TRK(onOneLine(result.standard); onOneLine(result.highlightOnly));
    TRK(result.colour = nodeColour(item));
    return result;
}

void NodeTextComposer::appendPrinted(std::string& to, const klv::ModelPart& item, const klv::ModelPart& reference,
                                     const klv::ModelPart::ShownTexts& shown)
{
    APP_PROC("appendPrinted");
    const std::size_t start = to.size();
    TRK(state_ = {item.IsUnknown(), item.IsConstant()});
    TRK(appendPieces(to, klvAlwaysDisplayInResults, item, reference, shown);
        appendPieces(to, klvDisplayInResultsWhenHighlighted, item, reference, shown); appendSifted(to, item));
    TRK(onOneLine(to, start); dropLeadingBlanks(to, start));
}

std::string whyNotOpenedText(const klv::LinkedBook& book, const std::string& bookName, Localisation& texts)
{
    using B = klv::NotOpenedBecause;
    switch (book.because()) {
    case B::Declined: return texts.TextLocal(msg::NotOpenedDeclined, automation::Variant(bookName));
    case B::InternetDeclined: return texts.TextLocal(msg::NotOpenedInternetDeclined, automation::Variant(bookName));
    case B::Circular: return texts.TextLocal(msg::NotOpenedCircular, automation::Variant(bookName));
    // Where it was looked for is the point: the file's full name.
    case B::NotFound: return texts.TextLocal(msg::NotOpenedNotFound, automation::Variant(book.FullNameWithPath()));
    case B::NameClash: return texts.TextLocal(msg::NotOpenedNameClash, automation::Variant(bookName));
    case B::PasswordNotGiven: return texts.TextLocal(msg::NotOpenedPasswordNotGiven, automation::Variant(bookName));
    case B::WrongPassword: return texts.TextLocal(msg::NotOpenedWrongPassword, automation::Variant(bookName));
    case B::Damaged: return texts.TextLocal(msg::NotOpenedDamaged, automation::Variant(bookName));
    case B::OpenFailed:
    case B::Opened: break;
    }
    if (book.hostReason().empty())
        return texts.TextLocal(msg::NotOpenedUnreadable, automation::Variant(bookName));
    automation::SafeArray both(1, 2);
    both.at(1) = automation::Variant(bookName);
    both.at(2) = automation::Variant(book.hostReason());
    return texts.TextLocal(msg::NotOpenedHostReason, automation::Variant(std::move(both)));
}

uint32_t nodeColour(const klv::ModelPart& item)
{
    if (!item.Exists() || item.HasError())
        return nodecolour::Red;
    if (item.IsConstant())
        return nodecolour::DarkGreen;
    if (item.IsUnknown())
        return nodecolour::Violet;
    return nodecolour::Black;
}

}  // namespace kapp
