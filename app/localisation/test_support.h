#pragma once
// Helpers for the program's widget tests: the one QApplication, and a script of
// actions run on the modal dialogs as they come up (message boxes, input boxes,
// modal forms), each action on the next new one.

#include "engine/errortrap/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace kapp::testing {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "kelvorapp_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets still alive at exit are not torn down after the statics
    // they refer to.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

using trk::test::ModalScript;

inline void clickButton(QWidget* w, const char* name)
{
    if (auto* b = w->findChild<QAbstractButton*>(name))
        b->click();
}

}  // namespace kapp::testing
