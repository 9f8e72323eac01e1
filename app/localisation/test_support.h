#pragma once
// Helpers for the program's widget tests: the one QApplication and the script of
// actions run on modal dialogs as they come up (shared with the engine's tests), and
// a click on a dialog's button by name.

#include "engine/errortrap/modal_script.h"

#include <QAbstractButton>
#include <QWidget>

namespace kapp::testing {

using trk::test::ensureApplication;
using trk::test::ModalScript;

inline void clickButton(QWidget* w, const char* name)
{
    if (auto* b = w->findChild<QAbstractButton*>(name))
        b->click();
}

}  // namespace kapp::testing
