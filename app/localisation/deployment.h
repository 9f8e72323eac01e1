#pragma once
// Values fixed when the program is built: its version information and the maker's
// addresses. Change them here for another deployment.

#include <cstdint>

namespace kapp::deployment {

inline constexpr const char* ProductName = "Kelvor";
inline constexpr const char* Maker = "Tamberlow";
// Where the About box's e-mail link goes (also named in text 45).
inline constexpr const char* ContactAddress = "kelvor@tamberlow.example";
// Where error reports are sent.
inline constexpr const char* ErrorReportAddress = "kelvor-errors@tamberlow.example";
// The About box's supplier line (text 901).
inline constexpr const char* SupplierLine = "Supplied by Tamberlow";
inline constexpr const char* Description = "Precedent analysis for spreadsheet models";
inline constexpr const char* LegalNotice =
    "Copyright \u00a9 Tamberlow. Kelvor is provided as is, without warranty of any kind. "
    "Check important results against the model itself.";

// The program's version: major, minor and revision numbers.
int32_t versionMajor();
int32_t versionMinor();
int32_t versionRevision();

}  // namespace kapp::deployment
