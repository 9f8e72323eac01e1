#pragma once
// The error report dialog: shows the error's particulars, says what happens next and asks
// whether to report the error; after a report it thanks for it when the e-mail appeared.
// The program's and the engine's dialogs look and read alike; only the caption names the
// reporter. The answers: 8 report, 3 end, also when the dialog is closed by anything but
// its buttons.

#include "engine/errortrap/report.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace trk {

class trkFrmErrHandler : public QDialog {
public:
    // particulars: the error's number, description and place, shown in the text box.
    // processEnds: the "end" answer ends the process (after a processor fault) rather
    // than the program's analysis, and the texts say so.
    trkFrmErrHandler(ReportVariant variant, ReportState state, const QString& particulars = {},
                     bool processEnds = false, QWidget* parent = nullptr);

    // 0 until answered; 8 or 3 once the dialog has closed.
    int32_t ReportAnswer() const { return reportAnswer_; }

    QLabel* Image1 = nullptr;
    QPlainTextEdit* txtErrorString = nullptr;
    QLabel* lblReport = nullptr;
    QPushButton* cmdSendMail = nullptr;
    QPushButton* cmdAction = nullptr;  // the control array's member 3: its index is its answer

    static constexpr int32_t cmdActionIndex = 3;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Form_Load(ReportState state, const QString& particulars, bool processEnds);
    void remove_close_item(bool topmost);
    void centre();
    void cmdSendMail_Click();
    void cmdAction_Click(int32_t index);

    ReportVariant variant_;
    int32_t reportAnswer_ = 0;
};

}  // namespace trk
