#pragma once
// Helpers for the program's widget tests: the one QApplication and the script of
// actions run on modal dialogs as they come up (shared with the engine's tests), and
// a click on a dialog's button by name, and a running host that records help.

#include "app/context/app_context.h"
#include "engine/errortrap/modal_script.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace kapp::testing {

using trk::test::ensureApplication;
using trk::test::ModalScript;

inline void clickButton(QWidget* w, const char* name)
{
    if (auto* b = w->findChild<QAbstractButton*>(name))
        b->click();
}

// A running host that records the topics help was opened at (setRunningHost).
struct HelpRecorder : HostApplication {
    std::vector<int32_t> contexts;
    int32_t WorkbooksCount() override { return 0; }
    void AddWorkbook() override {}
    void FollowHyperlink(int32_t, const std::string&) override {}
    void CloseWorkbook(int32_t, bool) override {}
    void Help(const std::optional<std::string>&, int32_t context) override { contexts.push_back(context); }
};

}  // namespace kapp::testing
