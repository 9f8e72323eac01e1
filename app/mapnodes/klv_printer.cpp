#include "app/mapnodes/klv_printer.h"

#include <automation/error.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace kapp {

namespace {

bool askWithPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

KLVPrinter::KLVPrinter() : PrinterToUse_(QPrinterInfo::defaultPrinter()), dialog_(askWithPrintDialog) {}

QPixmap KLVPrinter::capture_client(QWidget* form)
{
    if (!form)
        throw automation::AutomationError(automation::err::NoObject);
    return form->grab();
}

void KLVPrinter::PrintForm(QWidget* form, QPrinter& printer)
{
    const QPixmap picture = capture_client(form);
    QPainter painter;
    if (!painter.begin(&printer))
        throw automation::AutomationError(automation::err::ApplicationDefined, "The printer could not be opened.");
    // The picture keeps its size on paper (the window's pixels at the window's resolution)
    // where it fits the printable area; a larger one is made smaller to fit, in proportion,
    // so that nothing of the window is cut at the page's edge.
    const QSizeF size = picture.deviceIndependentSize();
    QSizeF onPaper(size.width() * printer.logicalDpiX() / form->logicalDpiX(),
                   size.height() * printer.logicalDpiY() / form->logicalDpiY());
    const QSizeF printable = printer.pageRect(QPrinter::DevicePixel).size();
    if (onPaper.width() > printable.width() || onPaper.height() > printable.height())
        onPaper = onPaper.scaled(printable, Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(QPointF(0, 0), onPaper), picture, QRectF(picture.rect()));
    // Ending the painter finishes the page and hands the document to the printer.
    painter.end();
}

void KLVPrinter::PrintForm(QWidget* form)
{
    QPrinter printer(PrinterToUse_, QPrinter::HighResolution);
    PrintForm(form, printer);
}

bool KLVPrinter::PrintWithDialog(QWidget* form)
{
    QPrinter printer(PrinterToUse_, QPrinter::HighResolution);
    if (!dialog_ || !dialog_(printer, form))
        return false;
    PrintForm(form, printer);
    return true;
}

void KLVPrinter::CopytoClipboard(QWidget* form)
{
    QGuiApplication::clipboard()->setPixmap(capture_client(form));
}

}  // namespace kapp
