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

void ModelPart::set_address(std::string address)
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
    TRK(require(IsUnknown_, engine_error::Invalid); set_address(addr));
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

// Sheet and book names are shown as they are, in apostrophes, never doubled: these
// texts are the item's names and identity, not formula text.
std::string ModelPart::address_result(int32_t Qualifier, const std::string& address) const
{
    if (kind_ == Kind::Link)
        return addressShort();
    const std::string& chartName = rare().EmbeddedChartName;
    const std::string chart = chartName.empty() ? std::string() : "(" + chartName + ")";
    const std::string& sheet = home_->sheet;
    switch (Qualifier) {
    case klvaddressSheet:
        return sheet.empty() ? address : "'" + sheet + "'" + chart + "!" + address;
    case klvaddressBook:
        if (sheet.empty())
            return "'[" + WorkBookName() + "]'!" + address;
        return "'[" + WorkBookName() + "]" + sheet + "'" + chart + "!" + address;
    case klvaddressPath: {
        // The identity of every item a drill meets: built in one piece.
        const std::string folder = MainModule::AddSeparator(WorkBookPath(), home_->localFile);
        const std::string book = WorkBookName();
        std::string key;
        key.reserve(folder.size() + book.size() + sheet.size() + chart.size() + address.size() + 5);
        key.append("'").append(folder).append("[").append(book).append("]").append(sheet);
        key.append("'").append(chart).append("!").append(address);
        return key;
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
