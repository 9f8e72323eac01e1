#pragma once
// Turns what a window shows into a picture and hands it on: painted on a printer's
// page from the printable area's top-left corner, at the picture's own size or, where
// that is larger than the printable area, made smaller in proportion to fit it; or put
// on the clipboard. The picture is the window's client area as it is at the moment of the call.

#include <QPixmap>
#include <QPrinterInfo>

#include <functional>

class QPrinter;
class QWidget;

namespace kapp {

class KLVPrinter {
public:
    // Asks for a printer (and its settings) before printing; true to print.
    using PrinterDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;

    // PrinterToUse starts as the system's default printer.
    KLVPrinter();

    void setPrinterToUse(const QPrinterInfo& printer) { PrinterToUse_ = printer; }
    const QPrinterInfo& PrinterToUse() const { return PrinterToUse_; }

    // Prints the window's picture on PrinterToUse, one finished page.
    void PrintForm(QWidget* form);
    // The same on a printer already set up (a chosen printer, or a file).
    static void PrintForm(QWidget* form, QPrinter& printer);
    // Shows the printer dialog for PrinterToUse and prints on the printer chosen in it
    // only when the dialog was accepted; true when it printed. Nothing of the system's
    // printer set-up changes.
    bool PrintWithDialog(QWidget* form);
    void setPrinterDialog(PrinterDialog dialog) { dialog_ = std::move(dialog); }

    // Puts the window's picture on the clipboard.
    void CopytoClipboard(QWidget* form);

    // The picture of the window's whole client area.
    static QPixmap capture_client(QWidget* form);

private:
    QPrinterInfo PrinterToUse_;
    PrinterDialog dialog_;
};

}  // namespace kapp
