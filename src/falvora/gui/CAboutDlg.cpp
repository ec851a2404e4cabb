/*
 * Builds the About box in its constructor: the picture on the left, the two text lines in the
 * middle and the OK button on the right. The labels start empty and OnInitDialog fills them from
 * the class constants.
 */
#include "falvora/gui/CAboutDlg.h"

#include "falvora/gui/CommandPictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Falvora Version Information");
    setObjectName("CAboutDlg");

    // The program's picture: the About command's own, drawn twice as large.
    auto* icon = new QLabel(this);
    icon->setObjectName("128");
    // The fast transformation does no smoothing, so the enlarged pixels keep hard edges.
    icon->setPixmap(QPixmap::fromImage(
        CommandPicture(ID_APP_ABOUT).scaled(32, 30, Qt::KeepAspectRatio, Qt::FastTransformation)));
    m_edition = new QLabel(this);
    m_edition->setObjectName("1104");
    m_version = new QLabel(this);
    m_version->setObjectName("1107");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_edition);
    texts->addWidget(m_version);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row);
    // Comes after both labels are created, because it writes through their pointers.
    OnInitDialog();
}

void CAboutDlg::OnInitDialog()
{
    m_edition->setText(kEdition);
    m_version->setText(kVersion);
}
