/*
 * Builds the viewer's three Qt dialogs in code, with widgets parented to the dialog so that Qt
 * deletes them along with it. The header dialog reads its text once, while it is constructed. The
 * rename dialog holds a typed name back until the name check accepts it, and NewName stays empty
 * until then. The copy window shows whatever text it is handed and keeps a stop request as a flag,
 * so it stays open when the user asks to stop.
 */
#include "viewer/gui/ViewerDialogs.h"

#include "data/HolvexReader.h"
#include "data/ZiziruzeReader.h"
#include "platform/MessageReport.h"
#include "platform/gui/ModalOwner.h"
#include "viewer/DataKind.h"
#include "viewer/DataSetFiles.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDlgHeaderInfo::CDlgHeaderInfo(const std::string& path, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(path + " Header"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    auto* ok = new QPushButton("OK", this);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // OK only emits the signal and does not close or hide the dialog; whoever receives closedByOk
    // has to do that.
    connect(ok, &QPushButton::clicked, this, [this] { emit closedByOk(this); });
    resize(420, 360);

    std::vector<std::string> lines;
    // The extension picks the reader. One that matches none of these exact spellings leaves lines
    // empty, and the window opens with a blank list.
    const std::string e = viewer::ExtensionOf(path);
    if (e == ".dml" || e == ".dmh")
        holvex::Holvex01HeaderText(path, lines);
    else if (e == ".dmm")
        holvex::Holvex02PrevHeaderText(path, lines);
    else if (e == ".FRM" || e == ".frm")
        ziziruze::HeaderText(path, lines);
    for (const std::string& l : lines)
        m_list->addItem(QString::fromStdString(l));
}

CDlgRename::CDlgRename(const std::string& oldName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Rename ");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Old name", this), 0, 0);
    auto* old = new QLineEdit(QString::fromStdString(oldName), this);
    old->setReadOnly(true);
    grid->addWidget(old, 0, 1);
    grid->addWidget(new QLabel("New name", this), 1, 0);
    m_new = new QLineEdit(this);
    m_new->setObjectName("newName");
    grid->addWidget(m_new, 1, 1);
    grid->addWidget(new QLabel("# The extension and the folder name cannot be renamed. ", this), 2,
                    0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 3, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgRename::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgRename::reject);
}

void CDlgRename::accept()
{
    const std::string name = m_new->text().toStdString();
    // An empty refusal means the name is accepted. Otherwise the text is reported and the dialog
    // stays open with the typed name, and m_newName is unchanged.
    const std::string refusal = viewer::CheckNewName(name);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return;
    }
    m_newName = name;
    QDialog::accept();
}

CDlgFileCopy::CDlgFileCopy(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("File is Copying");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // A question asked while it copies ("already exits!") stands above it.
    dialogs::MarkBusyWindow(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("File Copy ......", this));
    m_current = new QLabel(this);
    m_current->setObjectName("currentFile");
    layout->addWidget(m_current);
}

void CDlgFileCopy::ShowCurrentFile(const std::string& text)
{
    m_current->setText(QString::fromStdString(text));
}
