#include "app/automation/application.h"

#include "app/automation/copy_folders.h"
#include "app/automation/dd_events.h"
#include "app/automation/form_working.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/about_form.h"
#include "app/localisation/localisation.h"
#include "app/localisation/messages.h"
#include "app/localisation/temp_directory.h"
#include "app/settings/options_form.h"
#include "app/settings/settings.h"

#include <automation/error.h>
#include <shell/directories.h>
#include <xl/application.h>

#include <QTimer>

#include <charconv>

TRK_MODULE("Application")

namespace kapp {

namespace {

// The help's topic on the settings file.
constexpr int32_t SettingsFileHelpContext = 58;

Application::ContextFactories& factories()
{
    static Application::ContextFactories f;
    return f;
}

// The options dialog's end: its own AllDone, which does not end the open request.
class OptionsLink : public ApplicationLink {
public:
    explicit OptionsLink(std::weak_ptr<Application> app) : app_(std::move(app)) {}
    void FlagAllDone(bool success) override
    {
        if (auto app = app_.lock())
            app->optionsClosed(success);
    }

private:
    std::weak_ptr<Application> app_;
};

// "N.m" gives N, a text without "." is converted whole; anything else is refused.
int32_t majorVersion(const std::string& version)
{
    std::string digits = version.substr(0, version.find('.'));
    int32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw automation::AutomationError(automation::err::TypeMismatch);
    return value;
}

// The host's switch C, on again on every way out of the start-up.
void eventsOn(const xl::ApplicationPtr& excel) { excel->setEnableEvents(true); }

}  // namespace

std::shared_ptr<Application> Application::create() { return std::shared_ptr<Application>(new Application); }

Application::Application() = default;

Application::~Application()
{
    // Only an object still holding the host shuts down: one shut down already (or never
    // started) must not release the context that another object has made since.
    if (excel_instance_)
        trk::ignoreErrors([&] { ShutDown(); });
}

void Application::setContextFactories(ContextFactories f) { factories() = std::move(f); }

namespace {
std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
}  // namespace

std::string Application::Path() const
{
    return APP_GET("Path[Get]", withoutTrailingSeparators(shell::programDirectory()));
}

void Application::Help(int32_t HelpContext)
{
    APP_PROC("Help");
    TRK(globals().AppTexts->Help(HelpContext == 0 ? 1 : HelpContext, true));
}

void Application::ShowOptions()
{
    APP_TRACE_ONLY("ShowOptions");
    std::string description;
    const int32_t number = trk::ignoreErrors(
        [&] {
            OptionsForm* form = OptionsForm::instance();
            // The dialog holds it weakly; this object keeps it.
            optionsLink_ = std::make_shared<OptionsLink>(std::static_pointer_cast<Application>(shared_from_this()));
            form->setApplication(optionsLink_);
            form->Timer1().setInterval(5);
            form->Timer1().start();
        },
        &description);
    if (number != 0 && globals().AppTexts)
        globals().AppTexts->ErrorLocal(number, std::nullopt, description);
}

void Application::About()
{
    APP_PROC("About");
    TRK(AboutForm::showModeless());
}

std::shared_ptr<kapp::Settings> Application::Settings() const { return globals().AppSettings; }

void Application::setExcelInstance(const xl::ApplicationPtr& excel)
{
    APP_PROC("ExcelInstance[Set]");
    TRK(InitializedOK_ = klvInitializationStageNothing);
    if (!excel)
        return;
    // Steps up to the texts: a failure turns switch C on again and shuts down.
    const int32_t failed = trk::ignoreErrors([&] {
        excel->setEnableEvents(false);
        globals().XLApp = std::make_shared<XlHostApplication>(excel);
        connectHost(excel);
        ExcelVersion_ = majorVersion(excel_instance_->Version());
        InitializedOK_ = klvInitializationStageExcelLink;
        globals().AppSettings = factories().settings ? factories().settings() : std::make_shared<kapp::Settings>();
        InitializedOK_ = klvInitializationStageReadSettings;
        auto texts = factories().texts ? factories().texts() : std::make_shared<Localisation>();
        texts->SetLanguage(1033);
        globals().AppTexts = std::move(texts);
        InitializedOK_ = klvInitializationStageReadLocalisation;
    });
    if (failed != 0) {
        eventsOn(excel);
        ShutDown();
        return;
    }
    // Working copies left by a process that ended abnormally go now.
    trk::ignoreErrors([] {
        if (const std::string made = madeTempDirectory(); !made.empty())
            removeStaleCopyFolders(made);
    });
    TRK(InitializedOK_ = klvInitializationOK);
    TRK(eventsOn(excel));
    // A settings file that cannot be written costs only the keeping of the options: one
    // warning, once the windows are up.
    TRK(globals().AppSettings->setStoreWarning([](const std::string& problem) {
        QTimer::singleShot(0, [problem] {
            if (auto texts = globals().AppTexts)
                trk::ignoreErrors(
                    [&] { texts->MsgBoxLocal(msg::OptionsNotKept, SettingsFileHelpContext, automation::Variant(problem)); });
        });
    }));
}

void Application::ShutDown()
{
    APP_TRACE_ONLY("ShutDown");
    Globals& g = globals();
    // A running request ends here with its one AllDone; its drill stops at its next
    // step and the runner, finding its request ended, builds nothing.
    trk::ignoreErrors([&] {
        if (auto engine = DDEvents::current())
            engine->stop();
        if (phase_ == RequestPhase::Running)
            endRequest(true);
        else if (phase_ == RequestPhase::Recorded)
            phase_ = RequestPhase::None;  // a request still waiting ends without AllDone
    });
    trk::ignoreErrors([&] { unloadAllForms(); });
    trk::ignoreErrors([&] { InputsSheet_.reset(); });
    trk::ignoreErrors([&] { connectHost(nullptr); });
    trk::ignoreErrors([&] { g.AppTexts.reset(); });
    trk::ignoreErrors([&] { g.AppSettings.reset(); });
    trk::ignoreErrors([&] { g.AppEngine.reset(); });
    trk::ignoreErrors([&] { close_working_copies(); });
    trk::ignoreErrors([&] { g.XLApp.reset(); });
}

void Application::FlagAllDone(bool success)
{
    APP_PROC("FlagAllDone");
    // The request ends before the raise, so that the client may start the next one
    // from its handler; that request keeps Working true.
    const uint64_t serial = requestSerial_;
    TRK(phase_ = RequestPhase::None);
    TRK(AllDone.raise(success));
    TRK_IF(requestSerial_ == serial) TRK(Working_ = false);
    // The map that kept a replaced copy open is gone.
    trk::ignoreErrors([&] { close_replaced_copies(); });
}

void Application::optionsClosed(bool success)
{
    APP_PROC("FlagAllDone");
    const uint64_t serial = requestSerial_;
    TRK(AllDone.raise(success));
    // A request still being run keeps Working (the close guard relies on it); a map
    // that is only shown lets it go, as a map request does when the options close.
    TRK_IF(requestSerial_ == serial && (phase_ == RequestPhase::None || phase_ == RequestPhase::Shown))
        TRK(Working_ = false);
}

bool Application::endRequest(bool success)
{
    if (phase_ == RequestPhase::None)
        return false;
    FlagAllDone(success);
    return true;
}

}  // namespace kapp
