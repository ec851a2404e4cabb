// "Select Save Data": the choice of saving the unprocessed and/or the processed
// frames of new, processed data, each with its own path and "Refer" button.
// Return and Escape do nothing in it (dialogs::IgnoreEnterEsc): OK and
// Cancel end it. A name typed without a folder lies in the folder of the
// proposals, beside the measurement.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
namespace view::panels {
struct SelectDataSaveAnswer;
}

class CDlgSelectDataSave : public QDialog {
    Q_OBJECT
public:
    CDlgSelectDataSave(QWidget* parent, const view::panels::SelectDataSaveAnswer& proposal);
    void Read(view::panels::SelectDataSaveAnswer& answer) const;
    // Modal; true on OK with the answer filled.
    static bool Run(QWidget* parent, view::panels::SelectDataSaveAnswer& answer);

    QCheckBox *originalBox = nullptr, *processedBox = nullptr;
    QLineEdit *originalEdit = nullptr, *processedEdit = nullptr;

private:
    std::string m_folder;  // the proposals' folder
};
