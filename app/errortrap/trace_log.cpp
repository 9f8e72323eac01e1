#include "app/errortrap/trace_log.h"

#include <automation/error.h>
#include <shell/paths.h>

#include <QDateTime>
#include <QLocale>

#include <cerrno>
#include <filesystem>

namespace trk {

TraceLog::TraceLog(std::string path, std::string fallbackFolder, std::string title)
    : path_(std::move(path)), fallbackFolder_(std::move(fallbackFolder)), title_(std::move(title))
{
}

std::string TraceLog::sessionLine()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return "Session started " +
           (locale.toString(now.date(), QLocale::ShortFormat) + " " + locale.toString(now.time(), QLocale::LongFormat))
               .toStdString();
}

bool TraceLog::create()
{
    auto open = [this](const std::string& at) {
        out_.open(at, std::ios::binary | std::ios::trunc);
        if (out_.is_open())
            writtenAt_ = at;
        return out_.is_open();
    };
    if (!path_.empty() && open(path_))
        return true;
    if (fallbackFolder_.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(fallbackFolder_, ec);
    return open(shell::joinPath(fallbackFolder_, shell::fileName(path_)));
}

void TraceLog::send(const std::string& line)
{
    if (failed_)
        return;
    if (!opened_) {
        opened_ = true;
        if (!create()) {
            failed_ = true;
            const int32_t number = errno == ENOENT ? automation::err::PathNotFound : automation::err::PermissionDenied;
            throw automation::AutomationError(number, "The trace log could not be created: " + path_ + " or " +
                                                          shell::joinPath(fallbackFolder_, shell::fileName(path_)));
        }
        out_ << "Tracing " << title_ << "\r\n" << sessionLine() << "\r\n\r\n";
    }
    out_ << line << "\r\n";
    out_.flush();
}

}  // namespace trk
