#pragma once
// The program's application context: one process-wide set that every part of kelvorapp
// reaches (the spreadsheet host's application object, the option store, the texts, the
// engine adapter, the folder of the current request's start workbook, the map window),
// and the small interfaces by which the texts, the options and the dialogs call into the
// host, the public Application object, the engine adapter and the map window.
//
// The start-up of Application fills it, the request runner adds the engine adapter and
// the start folder, and ShutDown releases it. It is defined inline so that every part
// of the program (and each part's tests) shares the one context without linking the
// automation entry.

#include <xl/application.h>
#include <xl/workbook.h>
#include <xl/workbooks.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kapp {

class Settings;
class Localisation;

// The spreadsheet host as the program's dialogs use it.
class HostApplication {
public:
    virtual ~HostApplication() = default;
    // The host's object model; null for a host that only stands in for one (tests).
    virtual xl::ApplicationPtr application() const { return nullptr; }
    // Number of open workbooks.
    virtual int32_t WorkbooksCount() = 0;
    // Adds a new, empty workbook at the end of the open workbooks.
    virtual void AddWorkbook() = 0;
    // Workbook number `index` (from 1) follows a hyperlink (handed to the desktop).
    virtual void FollowHyperlink(int32_t index, const std::string& address) = 0;
    virtual void CloseWorkbook(int32_t index, bool saveChanges) = 0;
    // Opens help at a context: in helpFile, or in the host's own help when absent.
    virtual void Help(const std::optional<std::string>& helpFile, int32_t helpContextId) = 0;
};

// The spreadsheet host's application object seen through HostApplication.
class XlHostApplication : public HostApplication {
public:
    explicit XlHostApplication(xl::ApplicationPtr app) : app_(std::move(app)) {}
    xl::ApplicationPtr application() const override { return app_; }
    int32_t WorkbooksCount() override { return app_->Workbooks()->Count(); }
    void AddWorkbook() override { app_->Workbooks()->Add(); }
    void FollowHyperlink(int32_t index, const std::string& address) override
    {
        app_->Workbooks()->Item(index)->FollowHyperlink(address);
    }
    void CloseWorkbook(int32_t index, bool saveChanges) override
    {
        app_->Workbooks()->Item(index)->Close(saveChanges);
    }
    void Help(const std::optional<std::string>& helpFile, int32_t helpContextId) override
    {
        app_->Help(helpFile.value_or(std::string()), helpContextId);
    }

private:
    xl::ApplicationPtr app_;
};

// The public Application object, as the options dialog signals the end of its opening.
class ApplicationLink {
public:
    virtual ~ApplicationLink() = default;
    virtual void FlagAllDone(bool success) = 0;
};

// The engine adapter, as the options dialog hands it the settings.
class EngineAdapter {
public:
    virtual ~EngineAdapter() = default;
    virtual bool TransferSettings(Settings& settings) = 0;
};

// The map window, as the texts and the options dialog use it.
class MapWindow {
public:
    virtual ~MapWindow() = default;
    virtual bool Visible() = 0;
    virtual void MakeNiceSize(bool outOfTheWay) = 0;
    virtual bool TemporarilyHidden() = 0;
    virtual void setTemporarilyHidden(bool hidden) = 0;
    virtual void Restore() = 0;
    virtual void RefreshTree() = 0;
    virtual void RemoveAllTracers() = 0;
    virtual void setStatusBarVisible(bool visible) = 0;
};

struct Globals {
    // The host handed to Application.ExcelInstance by the start-up; empty before it and
    // after ShutDown.
    std::shared_ptr<HostApplication> XLApp;
    // The one option store and the one set of texts, made by the start-up.
    std::shared_ptr<Settings> AppSettings;
    std::shared_ptr<Localisation> AppTexts;
    // The engine adapter, made by the first request.
    std::shared_ptr<EngineAdapter> AppEngine;
    // The folder of the current request's start workbook (the engine's prompts name books
    // in it by their name alone); kept after ShutDown.
    std::string StartBookPath;
    // The map window's default instance while it is loaded.
    MapWindow* treeForm = nullptr;
};

inline Globals& globals()
{
    static Globals g;
    return g;
}

// The host's object model of the context, or null.
inline xl::ApplicationPtr xlApp()
{
    std::shared_ptr<HostApplication> host = globals().XLApp;
    return host ? host->application() : nullptr;
}

namespace detail {
inline std::shared_ptr<HostApplication>& runningHostSlot()
{
    static std::shared_ptr<HostApplication> host;
    return host;
}
struct LoadedForm {
    const void* form;
    std::function<void()> unload;
};
inline std::vector<LoadedForm>& loadedForms()
{
    static std::vector<LoadedForm> forms;
    return forms;
}
}  // namespace detail

// The host registered as running on the desktop: help is opened through it, not
// through the context's host object.
inline std::shared_ptr<HostApplication> runningHost() { return detail::runningHostSlot(); }
inline void setRunningHost(std::shared_ptr<HostApplication> host) { detail::runningHostSlot() = std::move(host); }

// Loaded forms register how to unload themselves, so the shut-down can unload them all.
inline void forgetLoadedForm(const void* form)
{
    std::erase_if(detail::loadedForms(), [form](const detail::LoadedForm& f) { return f.form == form; });
}
inline void registerLoadedForm(const void* form, std::function<void()> unload)
{
    forgetLoadedForm(form);
    detail::loadedForms().push_back({form, std::move(unload)});
}
// Unloads every loaded form, the newest first.
inline void unloadAllForms()
{
    std::vector<detail::LoadedForm> forms = std::move(detail::loadedForms());
    detail::loadedForms().clear();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if (it->unload)
            it->unload();
}

}  // namespace kapp
