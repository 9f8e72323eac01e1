#pragma once
// The engine model's enumerations and the engine's error numbers.

#include <automation/error.h>

#include <cstdint>

namespace klv {

// The qualifier of an item's long address.
enum klvAddressType : int32_t {
    klvaddressSheet = 1,  // 'Sheet'!A1
    klvaddressBook = 2,   // '[Book.xlsx]Sheet'!A1
    klvaddressPath = 3,   // '/folder/[Book.xlsx]Sheet'!A1, the form of UniqueKey
    klvAddressChart = 4,  // (Chart 1)!Series
};

// Why SelectItem did not show the item.
enum klvReasonNotSelect : int32_t {
    klvSelectOK = 0,
    klvBookNotOpen = 1,
    klvItemHidden = 2,
    klvCouldNotUnhide = 3,
    klvNotSelectableObject = 4,
};

// What the parser found of constants in a formula.
enum klvContainsConstant : int32_t {
    klvNoConstantInFormula = 0,
    klvFormulaContainsConstant = 1,
    klvFormulaContainsConstZeroOrOne = 2,
};

// The outcome of an attempt to open a linked workbook.
enum klvReasonNotOpened : int32_t {
    klvWNOOK = 0,
    klvwnoUserDecision = 1,
    klvWNOCircularReference = 2,
    klvwnoNotFound = 3,
    klvwnoDuplicateName = 4,
    klvwnoOther = 5,
};

// The engine's refusals, raised without a description.
namespace engine_error {
inline constexpr int32_t NotDrillable = automation::hresult(0x80040001);
inline constexpr int32_t NoFormula = automation::hresult(0x80040002);
inline constexpr int32_t CircularReference = automation::hresult(0x80040003);
inline constexpr int32_t Invalid = automation::hresult(0x80040004);
inline constexpr int32_t UnknownToken = automation::hresult(0x80040007);
}  // namespace engine_error

}  // namespace klv
