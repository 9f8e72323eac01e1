#pragma once
// Mail links (RFC 6068) and the host through which the error report is sent.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace trk {

// Percent-encodes every byte of the UTF-8 text but the unreserved characters
// (letters, digits, "-", ".", "_", "~"): safe in any part of a mailto link.
std::string percentEncode(std::string_view text);

// "mailto:" address "?Subject=" subject "&Body=" body, the values percent-encoded, so
// line ends travel as %0D%0A and "&", "?", "#", "%" stay inside their field.
std::string composeMailLink(std::string_view address, std::string_view subject, std::string_view body);

// What sending the report needs of the spreadsheet host: its open workbooks and the
// follow-a-hyperlink operation of the first of them.
class MailHost {
public:
    virtual ~MailHost() = default;
    virtual int32_t openWorkbookCount() = 0;
    // Adds a new, empty workbook, the one closeAddedWorkbook closes.
    virtual void addWorkbook() = 0;
    // Follows the address through the open workbook number 1.
    virtual void followHyperlink(const std::string& address) = 0;
    // Closes the workbook addWorkbook added, without saving.
    virtual void closeAddedWorkbook() = 0;
};

// Gives the host of the moment; null while there is none (the link then goes to the desktop).
using MailHostProvider = std::function<std::shared_ptr<MailHost>()>;

// The deployment's contacts for error reports, from the program's settings (section
// "ErrorReport", keys "Address" and "SupportTelephone") with built-in defaults.
struct ReportContacts {
    std::string address;
    std::string telephone;
};
ReportContacts readReportContacts();

}  // namespace trk
