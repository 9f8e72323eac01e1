#include "app/localisation/localisation.h"
#include "app/localisation/temp_directory.h"

#include "app/context/app_context.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/message_box.h"
#include "app/localisation/messages.h"
#include "app/localisation/string_table.h"

#include <automation/error.h>

#include <shell/desktop.h>
#include <shell/directories.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

TRK_MODULE("Localisation")

namespace kapp {

namespace fs = std::filesystem;
using automation::AutomationError;
using automation::Variant;

namespace {

constexpr uint32_t ErrorBase = 0x80040000u;
// Help contexts: what can be drilled on, and trace error.
constexpr int32_t WhatCanBeDrilledContext = 25;
constexpr int32_t TraceErrorContext = 38;

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string describeNumber(int32_t number)
{
    char buf[32];
    if (number < 0)
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(number));
    else
        std::snprintf(buf, sizeof buf, "%d", number);
    return buf;
}

// The program's own error number's position (1 to 9), or 0 for any other number.
int32_t ownErrorIndex(int32_t errorId)
{
    uint32_t n = static_cast<uint32_t>(errorId) - ErrorBase;
    return (errorId < 0 && n >= 1 && n <= 9) ? static_cast<int32_t>(n) : 0;
}

}  // namespace

std::string Localisation::tableText(int32_t number)
{
    std::optional<std::string> t = stringTableText(number);
    if (!t)
        throw AutomationError(automation::err::ApplicationDefined, "No text number " + std::to_string(number));
    return *t;
}

int32_t Localisation::tableStyle(int32_t number)
{
    // A style that is not a decimal number fails like any text that does not convert.
    return Variant(tableText(number)).toLong();
}

std::string Localisation::replace_holder(const std::string& text, const std::string& placeholder,
                                         const std::string& value)
{
    std::string result;
    APP_FUNC("replace_holder", result);
    std::size_t at = 0;
    TRK(at = text.find(placeholder));
    TRK(result = at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + placeholder.size()));
    return result;
}

std::string Localisation::fillHolders(std::string text, const SubStrings& subStrings)
{
    if (!subStrings)
        return text;
    const Variant& v = *subStrings;
    if (!v.isArray())
        return replace_holder(text, "[%1]", v.toString());
    const automation::SafeArray& a = v.array();
    // Element 0, where there is one, holds no value.
    for (int32_t i = std::max(1, a.lbound(1)); i <= a.ubound(1); ++i)
        text = replace_holder(text, "[%" + std::to_string(i) + "]", a.at(i).toString());
    return text;
}

std::string Localisation::TextLocal(int32_t MessageId, const SubStrings& subStrings)
{
    std::string result;
    APP_FUNC("TextLocal", result);
    std::string text;
    TRK(text = tableText(MessageId));
    TRK(result = fillHolders(text, subStrings));
    return result;
}

int32_t Localisation::MsgBoxLocal(int32_t MessageId, int32_t HelpContext, const SubStrings& subStrings)
{
    int32_t result = 0;
    APP_FUNC("MsgBoxLocal", result);
    std::string text;
    int32_t style = 0;
    TRK(text = TextLocal(MessageId, subStrings));
    TRK(style = tableStyle(MessageId + msg::StyleOffset));
    TRK(QCoreApplication::processEvents());
    TRK(result = showMessageBox(q(text), style, q(TitleLocal_), [this, HelpContext] { openHelpFile(HelpContext); }));
    TRK(QCoreApplication::processEvents());
    return result;
}

std::string Localisation::InputBoxLocal(int32_t MessageId, int32_t HelpContext, const std::string& DefaultText,
                                        const SubStrings& subStrings)
{
    std::string result;
    APP_FUNC("InputBoxLocal", result);
    std::string prompt;
    std::optional<QString> entered;
    const bool masked = MessageId == msg::PasswordPrompt || MessageId == msg::PasswordPromptAgain;
    TRK(prompt = TextLocal(MessageId, subStrings));
    TRK(QCoreApplication::processEvents());
    TRK(entered = showInputBox(q(prompt), q(TitleLocal_), q(DefaultText), masked,
                               [this, HelpContext] { openHelpFile(HelpContext); }));
    TRK(QCoreApplication::processEvents());
    TRK(result = entered ? entered->toStdString() : std::string());
    return result;
}

int32_t Localisation::errorHelpContext(int32_t errorId)
{
    static const int32_t contexts[10] = {0, 25, 25, 27, 0, 28, 38, 25, 39, 45};
    return contexts[ownErrorIndex(errorId)];
}

void Localisation::ErrorLocal(int32_t ErrorID, const SubStrings& subStrings, const std::string& description,
                              bool tracingErrors)
{
    APP_PROC("ErrorLocal");
    if (ErrorID == 0)
        return;
    int32_t n = ownErrorIndex(ErrorID);
    std::string text;
    int32_t style = 0;
    const bool ownWording = n != 0 && tracingErrors && stringTableText(msg::TraceErrorTexts + n).has_value();
    if (n != 0) {
        TRK(text = tableText((ownWording ? msg::TraceErrorTexts : msg::ErrorTexts) + n));
        // A value that cannot be shown leaves its placeholder: the box itself must come up.
        trk::ignoreErrors([&] { text = fillHolders(text, subStrings); });
        TRK(style = tableStyle(msg::ErrorStyles + n));
    } else {
        // Any other failure is reported as an internal error with its own number and
        // description, so that it is never taken for success.
        std::string what = description.empty() ? automation::describeError(ErrorID) : description;
        TRK(text = tableText(msg::InternalError) + "\n\nError " + describeNumber(ErrorID) +
                   (what.empty() ? "" : ": " + what));
        TRK(style = tableStyle(msg::InternalErrorStyle));
    }
    int32_t context = errorHelpContext(ErrorID);
    // A refusal worded for tracing errors is explained where trace error is.
    if (ownWording && context == WhatCanBeDrilledContext)
        context = TraceErrorContext;
    TRK(showMessageBox(q(text), style, q(TitleLocal_), [this, context] { openHelpFile(context); }));
}

namespace {

// A help file that the desktop's opener, started, could not show (no program for it)
// is told once the opener has ended, on the program's thread, by the texts then in use.
void watchHelpHandOff(const std::string& helpFile)
{
    std::error_code ec;
    const std::string absolute = fs::absolute(helpFile, ec).string();
    if (ec)
        return;
    const std::string url = shell::fileUrl(absolute);
    shell::setHandOffFailed([absolute, url](const std::string& target) {
        if (target != absolute && target.rfind(url + "#", 0) != 0)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (std::shared_ptr<Localisation> texts = globals().AppTexts)
                    trk::ignoreErrors([&] { texts->tellHelpNotShown(); });
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

void Localisation::openHelpFile(int32_t context)
{
    std::shared_ptr<HostApplication> host;
    trk::ignoreErrors([&] { host = runningHost(); });
    if (!host)
        return;
    trk::ignoreErrors([&] { watchHelpHandOff(HelpFilePath_); });
    if (trk::ignoreErrors([&] { host->Help(HelpFilePath_, context); }) != 0)
        trk::ignoreErrors([&] { tellHelpNotShown(); });
}

void Localisation::tellHelpNotShown()
{
    std::error_code ec;
    const fs::path file = fs::absolute(HelpFilePath_, ec);
    MsgBoxLocal(msg::HelpNotShown, 0, Variant(ec ? HelpFilePath_ : file.string()));
}

void Localisation::Help(int32_t HelpContext, bool KLVHelpFile)
{
    APP_PROC("Help");
    // Every step's failure is passed over.
    std::shared_ptr<HostApplication> host;
    trk::ignoreErrors([&] { host = runningHost(); });
    // The program's help file, where no program shows it, says so and where the file is.
    if (host && KLVHelpFile)
        openHelpFile(HelpContext);
    else if (host)
        trk::ignoreErrors([&] { host->Help(std::nullopt, HelpContext); });
    trk::ignoreErrors([&] {
        MapWindow* map = globals().treeForm;
        if (map && map->Visible())
            map->MakeNiceSize(true);
    });
}

void Localisation::SetLanguage(int32_t /*Language*/)
{
    APP_PROC("SetLanguage");
    TRK(HelpFilePath_ = BaseDirectory() + "kelvor_" + tableText(msg::HelpFileSuffix) + ".html");
    TRK(TitleLocal_ = tableText(msg::Title));
}

std::string Localisation::TitleLocal() const
{
    return APP_GET("TitleLocal[Get]", TitleLocal_);
}

int32_t Localisation::LanguageID() const
{
    return APP_GET("LanguageID[Get]", LanguageID_);
}

std::string Localisation::HelpFilePath() const { return HelpFilePath_; }

std::string Localisation::BaseDirectory() const
{
    std::string result;
    APP_FUNC("BaseDirectory[Get]", result);
    TRK(result = shell::programDirectory());
    TRK_IF(result.empty() || result.back() != '/') TRK(result += '/');
    return result;
}

namespace {
// Creates the directory readable by the user alone, and its parents as needed.
void makePrivateDirectory(const fs::path& dir)
{
    fs::create_directories(dir.parent_path());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw fs::filesystem_error("cannot create the temp directory", dir, std::error_code(errno, std::generic_category()));
}

// The user's temp directory in the cache folder; where that cannot be made (a home that
// is missing or read-only), "kelvor-<uid>" in the system's temp folder, which is used only
// when it is a directory of the user's own that no one else may enter.
fs::path cacheTempDirectory() { return fs::path(shell::cacheDirectory()) / "Kelvor" / "temp"; }
fs::path sharedTempDirectory() { return fs::path(shell::tempDirectory()) / ("kelvor-" + std::to_string(::getuid())); }

// Whether the shared temp directory is a directory of the user's own that no one else may enter.
bool usersOwn(const fs::path& shared)
{
    struct stat st {};
    return ::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

fs::path userTempDirectory()
{
    const fs::path dir = cacheTempDirectory();
    std::error_code unreadable;
    if (fs::exists(fs::symlink_status(dir, unreadable)))
        return dir;
    try {
        makePrivateDirectory(dir);
        return dir;
    } catch (const fs::filesystem_error&) {
    }
    const fs::path shared = sharedTempDirectory();
    if (::mkdir(shared.c_str(), 0700) != 0 && errno != EEXIST)
        throw fs::filesystem_error("cannot create the temp directory", shared, std::error_code(errno, std::generic_category()));
    if (!usersOwn(shared))
        throw fs::filesystem_error("the temp directory is not the user's own", shared,
                                   std::make_error_code(std::errc::permission_denied));
    return shared;
}
}  // namespace

std::string madeTempDirectory()
{
    std::error_code unreadable;
    if (const fs::path dir = cacheTempDirectory(); fs::is_directory(dir, unreadable))
        return dir.string() + "/";
    if (const fs::path shared = sharedTempDirectory(); usersOwn(shared))
        return shared.string() + "/";
    return {};
}

std::string Localisation::TempDirectory() const
{
    std::string result;
    APP_FUNC("TempDirectory[Get]", result);
    fs::path dir;
    // The user's own directory: created private to the user; a file of that name is left alone.
    TRK(dir = userTempDirectory());
    TRK(result = dir.string() + "/");
    return result;
}

}  // namespace kapp
