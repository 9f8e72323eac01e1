// ModelPart: where the item stands: its addresses, sheet, book and path, as stored and
// as the host gives them while its book is open.

#include "engine/model/model_part.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part_support.h"

#include <xl/cell_address.h>
#include <xl/chart.h>
#include <xl/name.h>
#include <xl/range.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>


TRK_MODULE("ModelPart")

namespace klv {

using namespace modelpart;

namespace {

// "C2": a cell's address as the host gives it without "$", made in one piece.
std::string cellAddress(int32_t row, int32_t column)
{
    char text[xl::kCellAddressRoom];
    return std::string(text, xl::putCellAddress(text, row, column));
}

// A sheet, book or folder name as it stands in apostrophes: an apostrophe inside doubled.
void appendQuoted(std::string& out, std::string_view name)
{
    for (std::size_t at; (at = name.find('\'')) != std::string_view::npos; name.remove_prefix(at + 1))
        out.append(name.substr(0, at + 1)).push_back('\'');
    out.append(name);
}

}  // namespace

// A cell bound by its place makes its address from it rather than keep the text.
std::string ModelPart::addressShort() const
{
    return addressFromPlace_ ? cellAddress(place_.row, place_.col) : rare().AddressShort;
}

void ModelPart::setAddress(std::string address)
{
    setRare(&Rarely::AddressShort, std::move(address));
    addressFromPlace_ = false;
}

bool ModelPart::LocalFile() const
{
    return KLV_GET("LocalFile[Get]", home_->localFile);
}

std::string ModelPart::WorkBookPath() const
{
    const auto& home = *home_;
    return KLV_GET("WorkBookPath[Get]", home.workbook && home.workbook->isOpen() ? home.workbook->Path() : home.path.str());
}

void ModelPart::setWorkBookPath(const std::string& wbk)
{
    KLV_PROC("WorkBookPath[Let]");
    TRK(check_still_exists());
    if (bound())
        TRK_REFUSE(engine_error::Invalid);
    TRK(home_.change([&](PartHomeFields& home) {
        home.localFile = !MainModule::IsURL(wbk);
        home.path = MainModule::TrimSeparator(wbk, home.localFile);
    }));
}

std::string ModelPart::WorkBookFullName() const
{
    std::string result;
    KLV_FUNC("WorkBookFullName[Get]", result);
    const auto& home = *home_;
    TRK(result = home.workbook && home.workbook->isOpen()
                     ? home.workbook->FullName()
                     : MainModule::AddSeparator(home.path.str(), home.localFile) + home.book.str());
    return result;
}

std::string ModelPart::AddressShort() const
{
    return KLV_GET("AddressShort[Get]", addressShort());
}

void ModelPart::setAddressShort(const std::string& addr)
{
    KLV_PROC("AddressShort[Let]");
    TRK(require(IsUnknown_, engine_error::Invalid); setAddress(addr));
}

std::string ModelPart::AddressShortLocal() const
{
    return KLV_GET("AddressShortLocal[Get]", rare().AddressShortLocal);
}

std::string ModelPart::AddressLong(int32_t Qualifier) const
{
    return KLV_GET("AddressLong[Get]", address_result(Qualifier, addressShort()));
}

std::string ModelPart::AddressLongLocal(int32_t Qualifier) const
{
    return KLV_GET("AddressLongLocal[Get]", address_result(Qualifier, rare().AddressShortLocal));
}

void ModelPart::appendAddressLongLocal(std::string& to, int32_t Qualifier, const std::string& shortLocal) const
{
    KLV_PROC("AddressLongLocal[Get]");
    TRK(appendAddress(to, Qualifier, shortLocal));
}

int32_t ModelPart::qualifierAgainst(const ModelPart& reference, bool withPath) const
{
    // Items of one sheet share their home's record: most maps tell most items from an
    // item of the same sheet.
    if (home_.sameRecord(reference.home_))
        return 0;
    // Two items of one open book have its name and folder: only their sheets can differ.
    // Nothing here can fail: the fields are read as they stand.
    const auto& home = *home_;
    const auto& other = *reference.home_;
    if (home.workbook && home.workbook == other.workbook && home.workbook->isOpen())
        return home.sheet.str() != other.sheet.str() ? klvaddressSheet : 0;
    int32_t result = 0;
    KLV_FUNC("qualifierAgainst", result);
    bool pathDiffers = false, bookDiffers = false, sheetDiffers = false;
    TRK(pathDiffers = withPath && WorkBookPath() != reference.WorkBookPath();
        bookDiffers = WorkBookName() != reference.WorkBookName());
    TRK(sheetDiffers = home.sheet.str() != other.sheet.str());
    TRK(result = pathDiffers ? klvaddressPath : bookDiffers ? klvaddressBook : sheetDiffers ? klvaddressSheet : 0);
    return result;
}

std::string ModelPart::WorkBookName() const
{
    const auto& home = *home_;
    return KLV_GET("WorkBookName[Get]", home.workbook && home.workbook->isOpen() ? home.workbook->Name() : home.book.str());
}

void ModelPart::setWorkBookName(const std::string& wbk)
{
    KLV_PROC("WorkBookName[Let]");
    TRK(require(!home_->workbook, engine_error::Invalid));
    TRK(home_.change([&](PartHomeFields& home) { home.book = wbk; }));
}

std::string ModelPart::WorkSheetName() const
{
    return KLV_GET("WorkSheetName[Get]", home_->sheet.str());
}

void ModelPart::setWorkSheetName(const std::string& sht)
{
    KLV_PROC("WorkSheetName[Let]");
    TRK(require(IsUnknown_, engine_error::Invalid));
    TRK(home_.change([&](PartHomeFields& home) { home.sheet = sht; }));
}

std::string ModelPart::EmbeddedChartName() const
{
    return KLV_GET("EmbeddedChartName[Get]", rare().EmbeddedChartName);
}

std::string ModelPart::address_result(int32_t Qualifier, const std::string& address) const
{
    std::string text;
    appendAddress(text, Qualifier, address);
    return text;
}

// Sheet, book and folder names stand in apostrophes whatever they hold, an apostrophe
// inside doubled as in a formula, so that the book form reads back as a reference.
// Appended in place; a qualifier that does not apply raises before anything is appended.
void ModelPart::appendAddress(std::string& to, int32_t Qualifier, const std::string& address) const
{
    if (kind_ == Kind::Link) {
        to += addressShort();
        return;
    }
    const std::string& chartName = rare().EmbeddedChartName;
    const std::string& sheet = home_->sheet;
    // "'Sheet'(Chart 1)!A1": the end every qualified form shares.
    auto appendSheetAndAddress = [&] {
        appendQuoted(to, sheet);
        to += '\'';
        if (!chartName.empty())
            to.append("(").append(chartName).append(")");
        to.append("!").append(address);
    };
    switch (Qualifier) {
    case klvaddressSheet:
        if (sheet.empty()) {
            to += address;
            return;
        }
        to += '\'';
        appendSheetAndAddress();
        return;
    case klvaddressBook: {
        const std::string book = WorkBookName();
        to.append("'[");
        appendQuoted(to, book);
        to += ']';
        appendSheetAndAddress();
        return;
    }
    case klvaddressPath: {
        // The identity of every item a drill meets: built in one piece.
        const std::string folder = MainModule::AddSeparator(WorkBookPath(), home_->localFile);
        const std::string book = WorkBookName();
        to.reserve(to.size() + folder.size() + book.size() + sheet.size() + chartName.size() + address.size() + 7);
        to += '\'';
        appendQuoted(to, folder);
        to += '[';
        appendQuoted(to, book);
        to += ']';
        appendSheetAndAddress();
        return;
    }
    case klvAddressChart:
        if (!chartName.empty()) {
            to.append("(").append(chartName).append(")!").append(address);
            return;
        }
        break;
    default:
        break;
    }
    raise(engine_error::Invalid);
}

}  // namespace klv
