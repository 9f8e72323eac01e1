#pragma once
// Form geometry in twips (1/1440 inch), converted for the screen: 15 twips a pixel at
// 96 dots per inch, scaled with the screen's logical resolution.

#include <QFont>
#include <QRect>

namespace kapp {

int twips(int t);
QRect twipsRect(int left, int top, int width, int height);
// The platform's dialog font, bold: what the forms' bold labels use.
QFont boldDialogFont();

}  // namespace kapp

class QIcon;
namespace kapp {
// The program's icon, drawn once: a small map of linked items.
QIcon programIcon();
}  // namespace kapp
