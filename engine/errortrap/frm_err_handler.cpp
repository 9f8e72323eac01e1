#include "engine/errortrap/frm_err_handler.h"

#include "engine/errortrap/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace trk {

namespace {

struct Box {
    int left, top, width, height;  // twips
};

// Where each control stands in the two variants.
struct Layout {
    Box image, text, label, sendMail, action;
    int width, height;  // the window, twips
};

constexpr Layout programLayout{
    {150, 240, 480, 480}, {0, 0, 0, 0}, {720, 240, 4815, 1575}, {720, 2280, 1395, 345}, {3720, 2280, 1400, 345},
    5700, 2865};
// The engine's window is as wide as its text box reaches plus 260, and 6200 high.
constexpr Layout engineLayout{
    {150, 240, 480, 480}, {720, 240, 4695, 1455}, {480, 1800, 4815, 1335}, {600, 3360, 1395, 345},
    {3480, 3360, 1400, 345}, 720 + 4695 + 260, 6200};

void place(QWidget* w, const Box& b)
{
    w->setGeometry(twipsToPixels(b.left), twipsToPixels(b.top), twipsToPixels(b.width), twipsToPixels(b.height));
}

const char* reportStateText(ReportVariant variant)
{
    if (variant == ReportVariant::Engine)
        return "We are very sorry for this inconvenience."
               "It would be a great help to us in fixing this error if you could report it by e-mail."
               "Thank you for your time.";
    return "An unexpected error has occurred. We are very sorry for this inconvenience. "
           "It would be a great help to us in fixing this error if you could report it by clicking on the button below. "
           "Thank you for your time.";
}

constexpr const char* thankYouText = "Thank you for reporting this error. \r\nPlease click OK to continue.";

// Qt breaks lines at LF; the texts keep their CR LF pairs.
QString displayed(const QString& text)
{
    QString t = text;
    t.replace("\r\n", "\n");
    return t;
}

}  // namespace

trkFrmErrHandler::trkFrmErrHandler(ReportVariant variant, bool reportSent, const QString& introText, QWidget* parent)
    : QDialog(parent), variant_(variant)
{
    const Layout& layout = variant == ReportVariant::Engine ? engineLayout : programLayout;
    setObjectName("trkFrmErrHandler");

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    place(Image1, layout.image);
    const int iconSize = twipsToPixels(layout.image.width);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(iconSize, iconSize));

    if (variant == ReportVariant::Engine) {
        txtErrorString = new QPlainTextEdit(this);
        txtErrorString->setObjectName("txtErrorString");
        txtErrorString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        place(txtErrorString, layout.text);
    }

    lblReport = new QLabel(this);
    lblReport->setObjectName("lblReport");
    lblReport->setWordWrap(true);
    lblReport->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lblReport, layout.label);

    cmdSendMail = new QPushButton("&Report Error", this);
    cmdSendMail->setObjectName("cmdSendMail");
    place(cmdSendMail, layout.sendMail);

    cmdAction = new QPushButton("&Don't report", this);
    cmdAction->setObjectName("cmdAction");
    place(cmdAction, layout.action);

    connect(cmdSendMail, &QPushButton::clicked, this, [this] { cmdSendMail_Click(); });
    connect(cmdAction, &QPushButton::clicked, this, [this] { cmdAction_Click(cmdActionIndex); });

    setFixedSize(twipsToPixels(layout.width), twipsToPixels(layout.height));
    Form_Load(reportSent, introText);
}

void trkFrmErrHandler::Form_Load(bool reportSent, const QString& introText)
{
    setWindowTitle(reportTitle(variant_));
    if (txtErrorString) {
        txtErrorString->setPlainText(displayed(introText));
        txtErrorString->setReadOnly(true);  // readable, scrollable and selectable, not editable
    }
    if (!reportSent) {
        lblReport->setText(reportStateText(variant_));
        cmdAction->setText("&Don't report");
        cmdSendMail->setDefault(true);
        cmdAction->setDefault(false);
    } else {
        lblReport->setText(displayed(thankYouText));
        cmdSendMail->setEnabled(false);
        cmdAction->setText("OK");
        cmdAction->setDefault(true);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
    }
    remove_close_item(!reportSent);
    QApplication::beep();
}

void trkFrmErrHandler::remove_close_item(bool topmost)
{
    // A title bar without the close button: only the dialog's own buttons answer it.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (topmost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

void trkFrmErrHandler::keyPressEvent(QKeyEvent* event)
{
    // Esc is the cancel button's, in both states.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdAction->isEnabled())
            cmdAction->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void trkFrmErrHandler::cmdSendMail_Click()
{
    // Out of the topmost layer, so the mail program can come in front.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    reportAnswer_ = 8;
    QApplication::setOverrideCursor(Qt::WaitCursor);  // stays until the report has been handed on
    QCoreApplication::processEvents();
    accept();
}

void trkFrmErrHandler::cmdAction_Click(int32_t index)
{
    reportAnswer_ = index;
    accept();
}

void trkFrmErrHandler::done(int result)
{
    // Closed other than by the buttons: the failing statement runs again.
    if (reportAnswer_ == 0)
        reportAnswer_ = 4;
    QDialog::done(result);
}

}  // namespace trk
