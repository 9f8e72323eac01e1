#include "app/xlclient/recovery_offer.h"

#include "xlview/window_set.h"

#include <QFileInfo>
#include <QMessageBox>

namespace kapp {

QString recoveryQuestion(const std::vector<trk::RecoveredBook>& books, const QString& folder)
{
    QString text = QObject::tr("Kelvor ended after an unexpected error. These workbooks had unsaved changes and were "
                               "saved as recovery copies:\n");
    for (const trk::RecoveredBook& book : books)
        text += QObject::tr("\n%1, saved as %2")
                    .arg(QString::fromStdString(book.original), QFileInfo(QString::fromStdString(book.copy)).fileName());
    text += QObject::tr("\n\nThe copies are in %1. Open them now?").arg(folder);
    return text;
}

int offerRecoveredBooks(xlview::WindowSet& windows, const std::vector<trk::RecoveredBook>& books,
                        std::function<bool(const QString& question)> ask)
{
    if (books.empty())
        return 0;
    if (!ask)
        ask = [](const QString& question) {
            return QMessageBox::question(nullptr, "Kelvor", question, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::Yes) == QMessageBox::Yes;
        };
    if (!ask(recoveryQuestion(books, QString::fromStdString(trk::recoveryFolder()))))
        return 0;
    int opened = 0;
    for (const trk::RecoveredBook& book : books)
        if (windows.open(QString::fromStdString(book.copy)))
            ++opened;
    windows.syncFromHost();
    return opened;
}

}  // namespace kapp
