/*
 * Edits a SelectDataSaveAnswer in a modal dialog. Run builds the dialog from the answer, which
 * serves as the proposal, and calls Read to write the check boxes and paths back only after OK, so
 * Cancel leaves the answer untouched. One loop builds both rows of check box, path and button, and
 * the folder of the proposed original path is kept for resolving typed names.
 */
#include "view/gui/CDlgSelectDataSave.h"

#include "data/GsdReader.h"
#include "platform/Folders.h"
#include "platform/gui/DialogKeys.h"
#include "view/PanelOperations.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

CDlgSelectDataSave::CDlgSelectDataSave(QWidget* parent,
                                       const view::panels::SelectDataSaveAnswer& p)
    : QDialog(parent), m_folder(std::filesystem::path(p.originalPath).parent_path().string())
{
    dialogs::IgnoreEnterEsc(*this);
    setWindowTitle("Select Save Data");
    originalBox = new QCheckBox("Original data", this);
    processedBox = new QCheckBox("Calculation process data", this);
    originalBox->setChecked(p.saveOriginal);
    processedBox->setChecked(p.saveProcessed);
    originalEdit = new QLineEdit(QString::fromStdString(p.originalPath), this);
    processedEdit = new QLineEdit(QString::fromStdString(p.processedPath), this);
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (auto [box, edit] : {std::pair{originalBox, originalEdit}, std::pair{processedBox, processedEdit}}) {
        auto* refer = new QPushButton("Refer", this);
        grid->addWidget(box, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(refer, row, 2);
        // The pointer edit is captured by value, since the loop variable is gone when the button
        // is clicked; without a chosen name the text stays.
        connect(refer, &QPushButton::clicked, this, [edit] {
            if (auto chosen = gsd::AskSaveName(edit->text().toStdString()))
                edit->setText(QString::fromStdString(*chosen));
        });
        ++row;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, row, 0, 1, 3);
    resize(520, sizeHint().height());
}

void CDlgSelectDataSave::Read(view::panels::SelectDataSaveAnswer& a) const
{
    a.saveOriginal = originalBox->isChecked();
    a.saveProcessed = processedBox->isChecked();
    // Both paths are resolved against m_folder, which comes from the original path, so a bare
    // processed name lands there too.
    a.originalPath = folders::TypedPathIn(originalEdit->text().toStdString(), m_folder);
    a.processedPath = folders::TypedPathIn(processedEdit->text().toStdString(), m_folder);
}

bool CDlgSelectDataSave::Run(QWidget* parent, view::panels::SelectDataSaveAnswer& answer)
{
    CDlgSelectDataSave dlg(parent, answer);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.Read(answer);
    return true;
}
