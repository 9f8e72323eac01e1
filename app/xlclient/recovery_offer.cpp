#include "app/xlclient/recovery_offer.h"

#include "xlview/window_set.h"

#include "app/context/app_context.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/localisation.h"
#include "app/localisation/message_box.h"
#include "app/localisation/string_table.h"

#include <QFileInfo>

namespace kapp {

namespace {

// The help's topic on the error report and what follows a fault.
constexpr int32_t FaultHelpContext = 57;

QString copyName(const trk::RecoveredBook& book) { return QFileInfo(QString::fromStdString(book.copy)).fileName(); }

// The text as the box shows it: no line breaks inside a file's or the folder's name
// (their blanks do not break), so each reads whole.
QString namesWhole(QString text, const std::vector<trk::RecoveredBook>& books, const QString& folder)
{
    auto keep = [&text](const QString& name) {
        if (name.contains(QLatin1Char(' ')))
            text.replace(name, QString(name).replace(QLatin1Char(' '), QChar(0x00A0)));
    };
    keep(folder);
    for (const trk::RecoveredBook& book : books) {
        keep(QString::fromStdString(book.original));
        keep(copyName(book));
    }
    return text;
}

// The fault in a person's words: "Exception: Memory Access Fault" is "a memory access fault".
QString faultInWords(const std::string& description)
{
    QString words = QString::fromStdString(description).trimmed();
    if (words.startsWith(QLatin1String("Exception: ")))
        words = words.mid(11);
    if (words.isEmpty() || words.contains(QLatin1String("Unknown"), Qt::CaseInsensitive))
        return {};
    words = words.toLower();
    return (QStringLiteral("aeiou").contains(words.front()) ? QStringLiteral("an ") : QStringLiteral("a ")) + words;
}

}  // namespace

QString lastEndingText(const std::optional<trk::FaultEnding>& fault, const std::vector<trk::RecoveredBook>& books,
                       const QString& folder)
{
    QString text;
    const QString words = fault ? faultInWords(fault->description) : QString();
    if (!fault)
        text = QObject::tr("Kelvor ended after an unexpected error.");
    else if (words.isEmpty())
        text = QObject::tr("Kelvor closed unexpectedly the last time it ran, after a fault in the program.");
    else
        text = QObject::tr("Kelvor closed unexpectedly the last time it ran, after a fault in the program (%1).")
                   .arg(words);
    if (books.empty())
        return text + QObject::tr(" No workbook was saved as a recovery copy.");
    text += QObject::tr(" These workbooks had unsaved changes and were saved as recovery copies:\n");
    for (const trk::RecoveredBook& book : books)
        text += QObject::tr("\n%1, saved as %2")
                    .arg(QString::fromStdString(book.original), copyName(book));
    text += QObject::tr("\n\nThe copies are in the folder\n%1\n\nOpen them now?").arg(folder);
    return text;
}

QString recoveryQuestion(const std::vector<trk::RecoveredBook>& books, const QString& folder)
{
    return lastEndingText(std::nullopt, books, folder);
}

int tellLastEnding(xlview::WindowSet& windows, const std::optional<trk::FaultEnding>& fault,
                   const std::vector<trk::RecoveredBook>& books, std::function<bool(const QString&, bool)> ask)
{
    if (books.empty() && !fault)
        return 0;
    const QString folder = QString::fromStdString(trk::recoveryFolder());
    if (!ask)
        ask = [&books, &folder](const QString& told, bool question) {
            const QString text = namesWhole(told, books, folder);
            // A box like every other of the program's: its Help opens the topic on faults.
            const int32_t style = mb::HelpButton | (question ? mb::YesNo | mb::IconQuestion : mb::IconExclamation);
            return showMessageBox(text, style, QStringLiteral("Kelvor"), [] {
                       if (std::shared_ptr<Localisation> texts = globals().AppTexts)
                           trk::ignoreErrors([&] { texts->Help(FaultHelpContext, true); });
                   }) == answer::Yes;
        };
    const QString text = lastEndingText(fault, books, folder);
    if (!ask(text, !books.empty()) || books.empty())
        return 0;
    int opened = 0;
    for (const trk::RecoveredBook& book : books)
        if (windows.open(QString::fromStdString(book.copy)))
            ++opened;
    windows.syncFromHost();
    return opened;
}

int offerRecoveredBooks(xlview::WindowSet& windows, const std::vector<trk::RecoveredBook>& books,
                        std::function<bool(const QString& question)> ask)
{
    std::function<bool(const QString&, bool)> asked;
    if (ask)
        asked = [&ask](const QString& text, bool) { return ask(text); };
    return tellLastEnding(windows, std::nullopt, books, asked);
}

}  // namespace kapp
