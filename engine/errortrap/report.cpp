#include "engine/errortrap/report.h"

namespace trk {

std::string buildReport(ReportVariant variant, int32_t number, const std::string& description,
                        const std::string& project, const std::string& module, int32_t line,
                        const std::string& version)
{
    const std::string lead = variant == ReportVariant::Engine ? " " : "";
    std::string r;
    r += "Error " + std::to_string(number) + "\r\n";
    r += lead + "Description: " + description + "\r\n";
    r += lead + "Project: " + project + "\r\n";
    r += lead + "Module: " + module + "\r\n";
    r += lead + "Line: " + std::to_string(line) + "\r\n";
    r += lead + "Version: " + version + "\r\n";
    return r;
}

std::string errorParticulars(int32_t number, const std::string& description, const std::string& module,
                             const std::string& procedure, int32_t line)
{
    return "Error " + std::to_string(number) + ": " + description + "\r\nModule: " + module +
           "\r\nProcedure: " + procedure + "\r\nLine: " + std::to_string(line);
}

const char* reportTitle(ReportVariant variant)
{
    return variant == ReportVariant::Engine ? "Kelvor Engine: unexpected error" : "Kelvor: unexpected error";
}

}  // namespace trk
