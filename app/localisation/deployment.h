#pragma once
// The program's version information, fixed when it is built, and the maker's contact
// address, a setting of the deployment.

#include <cstdint>
#include <string>

namespace kapp::deployment {

inline constexpr const char* ProductName = "Kelvor";
inline constexpr const char* Maker = "Tamberlow";
// The maker's contact address when the settings file names none.
inline constexpr const char* DefaultContactAddress = "kelvor@tamberlow.example";
// The About box's supplier line (text 901).
inline constexpr const char* SupplierLine = "Supplied by Tamberlow";
inline constexpr const char* Description = "Precedent analysis for spreadsheet models";
inline constexpr const char* LegalNotice =
    "Copyright \u00a9 Tamberlow. Kelvor is provided as is, without warranty of any kind. "
    "Check important results against the model itself.";

// Where the About box's e-mail link goes (also named in text 45): the setting "Address"
// of the section "Contact" in the user's settings file, else the default above.
std::string contactAddress();

// The program's version: major, minor and revision numbers.
int32_t versionMajor();
int32_t versionMinor();
int32_t versionRevision();

}  // namespace kapp::deployment
