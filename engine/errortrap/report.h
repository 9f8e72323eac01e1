#pragma once
// The error report: the six lines that the report dialog stands for, the e-mail carries
// and the apology message shows.

#include <cstdint>
#include <string>

namespace trk {

// Which deliverable reports: the program or the engine. The two dialogs look and read
// alike; the variant names the reporter in the title and the report's labels.
enum class ReportVariant { Program, Engine };

// The report dialog's states: asking whether to report; after a report whose e-mail
// appeared; after one whose e-mail did not appear (no thanks then).
enum class ReportState { Asking, Sent, NotSent };

// "Error n", "Description: ", "Project: ", "Module: ", "Line: ", "Version: ", each line
// ending with CR LF; the engine's labels after the first begin with a blank. The
// procedure is not part of the report.
std::string buildReport(ReportVariant variant, int32_t number, const std::string& description,
                        const std::string& project, const std::string& module, int32_t line,
                        const std::string& version);

// The error's number, description, module, procedure and line, one a line (CR LF), for
// the person who decides whether to report it.
std::string errorParticulars(int32_t number, const std::string& description, const std::string& module,
                             const std::string& procedure, int32_t line);

// The dialog's caption: the reporter's title and "unexpected error".
const char* reportTitle(ReportVariant variant);

}  // namespace trk
