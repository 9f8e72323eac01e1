// ModelPart: where the item stands: its addresses, sheet, book and path, as stored and
// as the host gives them while its book is open.

#include "engine/model/model_part.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part_support.h"

#include <xl/chart.h>
#include <xl/name.h>
#include <xl/range.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

#include <algorithm>

TRK_MODULE("ModelPart")

namespace klv {

using namespace modelpart;

namespace {

// "C2": a cell's address as the host gives it without "$".
std::string cellAddress(int32_t row, int32_t column)
{
    char letters[4];
    int n = 0;
    for (int32_t c = column; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    std::string text(letters, letters + n);
    std::reverse(text.begin(), text.end());
    return text + std::to_string(row);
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

std::string ModelPart::addressLongLocalFrom(int32_t Qualifier, const std::string& shortLocal) const
{
    return KLV_GET("AddressLongLocal[Get]", address_result(Qualifier, shortLocal));
}

int32_t ModelPart::qualifierAgainst(const ModelPart& reference, bool withPath) const
{
    // Items of one sheet share their home's record: most maps tell most items from an
    // item of the same sheet.
    if (home_.sameRecord(reference.home_))
        return 0;
    int32_t result = 0;
    KLV_FUNC("qualifierAgainst", result);
    // Two items of one open book have its name and folder: only their sheets can differ.
    bool sameOpenBook = false, pathDiffers = false, bookDiffers = false, sheetDiffers = false;
    TRK(sameOpenBook = home_->workbook && home_->workbook == reference.home_->workbook && home_->workbook->isOpen());
    TRK_IF(!sameOpenBook) TRK(pathDiffers = withPath && WorkBookPath() != reference.WorkBookPath();
                              bookDiffers = WorkBookName() != reference.WorkBookName());
    TRK(sheetDiffers = home_->sheet.str() != reference.home_->sheet.str());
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

// Sheet, book and folder names stand in apostrophes whatever they hold, an apostrophe
// inside doubled as in a formula, so that the book form reads back as a reference.
std::string ModelPart::address_result(int32_t Qualifier, const std::string& address) const
{
    if (kind_ == Kind::Link)
        return addressShort();
    const std::string& chartName = rare().EmbeddedChartName;
    const std::string chart = chartName.empty() ? std::string() : "(" + chartName + ")";
    const std::string& sheet = home_->sheet;
    auto quoted = [](std::string& out, std::string_view name) {
        for (std::size_t at; (at = name.find('\'')) != std::string_view::npos; name.remove_prefix(at + 1))
            out.append(name.substr(0, at + 1)).push_back('\'');
        out.append(name);
    };
    std::string text;
    switch (Qualifier) {
    case klvaddressSheet:
        if (sheet.empty())
            return address;
        text.push_back('\'');
        quoted(text, sheet);
        text.append("'").append(chart).append("!").append(address);
        return text;
    case klvaddressBook:
        text.append("'[");
        quoted(text, WorkBookName());
        text.push_back(']');
        quoted(text, sheet);
        text.append("'").append(chart).append("!").append(address);
        return text;
    case klvaddressPath: {
        // The identity of every item a drill meets: built in one piece.
        const std::string folder = MainModule::AddSeparator(WorkBookPath(), home_->localFile);
        const std::string book = WorkBookName();
        text.reserve(folder.size() + book.size() + sheet.size() + chart.size() + address.size() + 5);
        text.push_back('\'');
        quoted(text, folder);
        text.push_back('[');
        quoted(text, book);
        text.push_back(']');
        quoted(text, sheet);
        text.append("'").append(chart).append("!").append(address);
        return text;
    }
    case klvAddressChart:
        if (!chart.empty())
            return chart + "!" + address;
        break;
    default:
        break;
    }
    raise(engine_error::Invalid);
}

}  // namespace klv
