#pragma once
// Enumerations and limits of the spreadsheet host's object model, with the
// numbers its automation interface uses.

#include <cstdint>

namespace xl {

// The grid.
inline constexpr int32_t kMaxRows = 1048576;
inline constexpr int32_t kMaxColumns = 16384;

enum XlReferenceStyle : int32_t { xlA1 = 1, xlR1C1 = -4150 };

// ConvertFormula's ToAbsolute argument.
enum XlReferenceType : int32_t { xlAbsolute = 1, xlAbsRowRelColumn = 2, xlRelRowAbsColumn = 3, xlRelative = 4 };

enum XlCalculation : int32_t {
    xlCalculationAutomatic = -4105,
    xlCalculationManual = -4135,
    xlCalculationSemiautomatic = 2,
};

enum XlSheetVisibility : int32_t { xlSheetVisible = -1, xlSheetHidden = 0, xlSheetVeryHidden = 2 };

enum XlDirection : int32_t { xlDown = -4121, xlToLeft = -4159, xlToRight = -4161, xlUp = -4162 };

enum XlLinkType : int32_t { xlLinkTypeExcelLinks = 1, xlLinkTypeOLELinks = 2 };

enum XlSheetType : int32_t { xlWorksheet = -4167, xlChart = -4109 };

// Chart types the host knows by number (a chart keeps whatever number it was given).
enum XlChartType : int32_t {
    xlColumnClustered = 51,
    xlColumnStacked = 52,
    xlBarClustered = 57,
    xlLine = 4,
    xlLineMarkers = 65,
    xlPie = 5,
    xlXYScatter = -4169,
    xlArea = 1,
    xlSurface = 83,
    xlSurfaceWireframe = 84,
    xlSurfaceTopView = 85,
    xlSurfaceTopViewWireframe = 86,
    xlBubble = 15,
};

enum XlDVType : int32_t {
    xlValidateInputOnly = 0,
    xlValidateWholeNumber = 1,
    xlValidateDecimal = 2,
    xlValidateList = 3,
    xlValidateDate = 4,
    xlValidateTime = 5,
    xlValidateTextLength = 6,
    xlValidateCustom = 7,
};

enum XlFormatConditionOperator : int32_t {
    xlBetween = 1,
    xlNotBetween = 2,
    xlEqual = 3,
    xlNotEqual = 4,
    xlGreater = 5,
    xlLess = 6,
    xlGreaterEqual = 7,
    xlLessEqual = 8,
};

// Automation errors of the host beyond the runtime's own numbers (automation/error.h).
namespace err {
// A member of an object whose workbook was closed or which was deleted.
inline constexpr int32_t ObjectDisconnected = static_cast<int32_t>(0x800401A8u);
// Opening a file that needs a password which was not given or is not the right one.
inline constexpr int32_t WrongPassword = 1005;
}  // namespace err

}  // namespace xl
