#include "app/localisation/about_form.h"

#include "app/context/app_context.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/deployment.h"
#include "app/localisation/form_metrics.h"
#include "app/localisation/localisation.h"
#include "app/localisation/string_table.h"

#include <automation/error.h>
#include <automation/variant.h>

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

TRK_MODULE("AboutForm")

namespace kapp {

namespace {

AboutForm*& current()
{
    static AboutForm* form = nullptr;
    return form;
}

Localisation& loc()
{
    if (!globals().AppTexts)
        throw automation::AutomationError(automation::err::NoObject);
    return *globals().AppTexts;
}

QLabel* aboutLabel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(twipsRect(left, top, width, height));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    return l;
}

QPushButton* aboutButton(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setGeometry(twipsRect(left, top, 1254, 339));
    if (b->sizeHint().height() > b->height())
        b->resize(b->width(), b->sizeHint().height());
    return b;
}

// A label keeps the height its text needs in the platform's font.
void fitHeight(QLabel* l) { l->resize(l->width(), std::max(l->height(), l->heightForWidth(l->width()))); }

}  // namespace

AboutForm* AboutForm::instance()
{
    if (!current()) {
        auto* f = new AboutForm;
        current() = f;
        registerLoadedForm(f, [] { AboutForm::Unload(); });
        f->Form_Load();
    }
    return current();
}

AboutForm* AboutForm::loadedInstance() { return current(); }

void AboutForm::showModeless()
{
    AboutForm* f = instance();
    f->show();
    f->raise();
    f->activateWindow();
}

void AboutForm::Unload()
{
    if (AboutForm* f = current())
        f->doUnload();
}

void AboutForm::doUnload()
{
    APP_TRACE_ONLY("Form_Unload");
    hide();
    if (current() == this)
        current() = nullptr;
    forgetLoadedForm(this);
    deleteLater();
}

AboutForm::~AboutForm()
{
    if (current() == this)
        current() = nullptr;
    forgetLoadedForm(this);
}

std::string AboutForm::contactLink()
{
    // A mailto link as RFC 6068 builds it: the address keeps the characters an address
    // may hold there; everything else, and the subject, is percent-encoded.
    const QByteArray address =
        QUrl::toPercentEncoding(QString::fromStdString(deployment::contactAddress()), "!$'()*+,;:@");
    const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("About ") + deployment::ProductName);
    return "mailto:" + address.toStdString() + "?subject=" + subject.toStdString();
}

AboutForm::AboutForm()
{
    setObjectName("AboutForm");
    // A fixed dialog that stays above other windows whenever it is shown.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    setWindowIcon(programIcon());

    picIcon = new QLabel(this);
    picIcon->setObjectName("picIcon");
    picIcon->setGeometry(twipsRect(234, 234, 534, 534));
    picIcon->setPixmap(programIcon().pixmap(picIcon->size()));

    AboutName = aboutLabel(this, "AboutName", 1044, 234, 3879, 474);
    QFont nameFont = boldDialogFont();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    AboutName->setFont(nameFont);
    lblVersion = aboutLabel(this, "lblVersion", 1044, 774, 3879, 219);
    lblDescription = aboutLabel(this, "lblDescription", 1050, 1125, 3885, 450);
    lblSupplier = aboutLabel(this, "lblSupplier", 1080, 1800, 3885, 450);

    // The separator: a grey line with a white one below it.
    auto* line = new QFrame(this);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(twips(120), twips(2400) - 1, twips(5685) - twips(120), 3);

    lblDisclaimer = aboutLabel(this, "lblDisclaimer", 255, 2640, 3870, 705);
    ButtonOK = aboutButton(this, "ButtonOK", "OK", 4254, 2880);
    ButtonCancel = aboutButton(this, "ButtonCancel", "Cancel", 4254, 3360);
    ButtonContact = aboutButton(this, "ButtonContact", "&E-mail us", 4258, 3840);
    ButtonHelp = aboutButton(this, "ButtonHelp", "&Help", 4258, 4320);

    setFixedSize(twips(5730), twips(4935));
    move(twips(2340), twips(1935));

    connect(ButtonOK, &QPushButton::clicked, this, APP_SLOT("ButtonOK_Click", [this] { doUnload(); }));
    connect(ButtonCancel, &QPushButton::clicked, this, APP_SLOT("ButtonCancel_Click", [this] { doUnload(); }));
    connect(ButtonHelp, &QPushButton::clicked, this, APP_METHOD_SLOT(ButtonHelp_Click));
    connect(ButtonContact, &QPushButton::clicked, this, APP_METHOD_SLOT(ButtonContact_Click));
}

void AboutForm::Form_Load()
{
    APP_PROC("Form_Load");
    automation::SafeArray version(1, 3);
    TRK(version.at(1) = automation::Variant(std::to_string(deployment::versionMajor())));
    TRK(version.at(2) = automation::Variant(std::to_string(deployment::versionMinor())));
    TRK(version.at(3) = automation::Variant(std::to_string(deployment::versionRevision())));
    TRK(setWindowTitle(QString::fromStdString(loc().TextLocal(69, automation::Variant(deployment::ProductName)))));
    TRK(AboutName->setText(deployment::ProductName));
    TRK(lblDescription->setText(deployment::Description));
    TRK(lblDisclaimer->setText(deployment::LegalNotice));
    TRK(lblVersion->setText(QString::fromStdString(loc().TextLocal(68, automation::Variant(version)))));
    TRK(lblSupplier->setText(QString::fromStdString(stringTableText(901).value_or(""))));
    for (QLabel* l : {AboutName, lblVersion, lblDescription, lblSupplier, lblDisclaimer})
        TRK(fitHeight(l));
}

void AboutForm::ButtonHelp_Click()
{
    APP_TRACE_ONLY("ButtonHelp_Click");
    std::string description;
    int32_t number = trk::ignoreErrors([&] { loc().Help(2, true); }, &description);
    if (number != 0)
        loc().ErrorLocal(number, std::nullopt, description);
}

void AboutForm::ButtonContact_Click()
{
    APP_TRACE_ONLY("ButtonContact_Click");
    int32_t number = trk::ignoreErrors([&] {
        std::shared_ptr<HostApplication> excel = globals().XLApp;
        if (!excel)
            throw automation::AutomationError(automation::err::NoObject);
        const std::string link = contactLink();
        if (excel->WorkbooksCount() >= 1) {
            excel->FollowHyperlink(1, link);
        } else {
            // The link is followed through a workbook: a temporary one when none is open.
            excel->AddWorkbook();
            excel->FollowHyperlink(1, link);
            excel->CloseWorkbook(1, false);
        }
    });
    if (number != 0)
        loc().MsgBoxLocal(45, 56);
}

void AboutForm::reject()
{
    // Escape is Cancel.
    trk::appGuard(trk_module_, "ButtonCancel_Click", [this] { doUnload(); });
}

void AboutForm::closeEvent(QCloseEvent* e)
{
    e->ignore();
    trk::appGuard(trk_module_, "Form_QueryUnload", [this] { doUnload(); });
}

}  // namespace kapp
