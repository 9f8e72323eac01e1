#pragma once
// The rename dialog: gives an item of the map a new title, typed or picked from the
// spreadsheet. It opens active, the focus in its box. The spreadsheet button brings the
// spreadsheet's window to the front; coming back to the dialog (or a click on its box,
// a label or its free surface) takes the text the selected cell displays into the box.
// OK (and Enter) stores what the box shows as the item's title; Cancel changes nothing.
// Modeless, above the spreadsheet window; one per process.

#include "engine/model/model_part.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kapp {

class FormChangeName : public QDialog {
    Q_OBJECT
public:
    // The one dialog, loaded on first use; loadedInstance() is null when none is loaded.
    static FormChangeName* instance();
    static FormChangeName* loadedInstance();
    static void Unload();
    ~FormChangeName() override;

    const klv::ModelPartRef& CellToChange() const { return CellToChange_; }
    void setCellToChange(klv::ModelPartRef cell) { CellToChange_ = std::move(cell); }
    bool AllowRefEdit() const { return AllowRefEdit_; }
    void setAllowRefEdit(bool allow) { AllowRefEdit_ = allow; }
    bool PickingFromSheet() const { return PickingFromSheet_; }

signals:
    void unloaded();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override;

private:
    FormChangeName();
    void ButtonGoSpreadsheet_Click();
    void ButtonOK_Click();
    void ButtonCancel_Click();
    void ButtonHelp_Click();
    void Form_Click();
    void Form_Activate();
    void Form_Unload();
    void get_wsheet_name();
    void doUnload();
    template <class F>
    void reportingErrors(F&& body);

    klv::ModelPartRef CellToChange_;
    bool AllowRefEdit_ = false;
    bool PickingFromSheet_ = false;
    bool unloading_ = false;

    QLabel* Label1 = nullptr;
    QLineEdit* BoxCustomName = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* ButtonGoSpreadsheet = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;
};

// Brings to the front the top-level window whose title is the caption, or else one
// whose title begins with it; false when there is none.
bool activateWindowByCaption(const std::string& caption);

}  // namespace kapp
