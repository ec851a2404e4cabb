/*
 * Offers the names from CTarqoApp::ListUserApps and turns the selected one into a path in
 * CTarqoApp::UserAppFolder. The constructor fills the list, OnExecute stores the path and accepts,
 * and Choose wraps the whole run for callers that just want the path.
 */
#include "falvora/gui/CDlgUserApp.h"

#include "app/CTarqoApp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDlgUserApp::CDlgUserApp(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Select User Application");
    setObjectName("CDlgUserApp");
    auto* label = new QLabel("User Applications", this);
    m_list = new QListWidget(this);
    m_list->setObjectName("1560");
    m_execute = new QPushButton("Execute", this);
    m_execute->setObjectName("1559");
    m_execute->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    connect(m_execute, &QPushButton::clicked, this, [this] { OnExecute(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnExecute(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_execute);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(label);
    all->addWidget(m_list, 1);
    all->addLayout(buttons);
    resize(320, 260);
    // Comes last because it fills m_list and switches m_execute, which must both exist.
    OnInitDialog();
}

void CDlgUserApp::OnInitDialog()
{
    m_list->clear();
    for (const std::string& name : CTarqoApp::ListUserApps())
        m_list->addItem(QString::fromStdString(name));
    // With the first row preselected, Return starts a program without a click in the list.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_execute->setEnabled(m_list->count() > 0);
}

void CDlgUserApp::OnExecute()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The list holds bare names, so the folder is put in front here. The path must be stored
    // before the dialog closes, as Choose reads it once exec returns.
    m_appPath = (CTarqoApp::UserAppFolder() / item->text().toStdString()).string();
    accept();
}

std::string CDlgUserApp::Choose(QWidget* parent)
{
    CDlgUserApp dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.m_appPath;
}
