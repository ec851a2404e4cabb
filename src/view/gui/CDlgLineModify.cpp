/*
 * Edits four line properties held in public members. The caller fills them before exec, which
 * loads them into the combo boxes and the swatch; on OK, OnOK writes the combo choices back before
 * the dialog is accepted. The colour takes a separate path: OnColor stores it at once and
 * ShowColor repaints the swatch from it.
 */
#include "view/gui/CDlgLineModify.h"

#include "canvas/DrawingObjects.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CDlgLineModify::CDlgLineModify(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Line Modify");
    m_style = new QComboBox(this);
    m_style->setObjectName("1150");
    m_style->addItems({"SOLID", "DASH", "DOT", ""});
    m_width = new QComboBox(this);
    m_width->setObjectName("1151");
    m_width->addItems({" 1", " 2", " 3", " 4"});
    m_arrows = new QComboBox(this);
    m_arrows->setObjectName("1152");
    m_arrows->addItems({"NONE", "---->", "<----", "<---->"});
    m_swatch = new QLabel(this);
    m_swatch->setObjectName("1154");
    m_swatch->setFixedSize(40, 20);
    // Without this the label would not paint the palette's Window colour that ShowColor sets.
    m_swatch->setAutoFillBackground(true);
    auto* color = new QPushButton("Color", this);
    color->setObjectName("1054");
    connect(color, &QPushButton::clicked, this, [this] { OnColor(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        OnOK();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Style", this), 0, 0);
    grid->addWidget(m_style, 0, 1);
    grid->addWidget(new QLabel("Width", this), 1, 0);
    grid->addWidget(m_width, 1, 1);
    grid->addWidget(new QLabel("Arrow", this), 2, 0);
    grid->addWidget(m_arrows, 2, 1);
    grid->addWidget(color, 3, 0);
    grid->addWidget(m_swatch, 3, 1);
    grid->addWidget(new QLabel("[BROKEN] or [DOTTED] is effective,\n Only when [Width = 1].", this),
                    4, 0, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 2);
}

int CDlgLineModify::exec()
{
    // A value outside its list selects the first entry, and OK then stores that entry. Width is
    // one above its index: width 3 selects index 2.
    m_style->setCurrentIndex(m_lineStyle >= 0 && m_lineStyle <= 2 ? m_lineStyle : 0);
    m_width->setCurrentIndex(m_lineWidth >= 1 && m_lineWidth <= 4 ? m_lineWidth - 1 : 0);
    m_arrows->setCurrentIndex(m_lineArrows >= 0 && m_lineArrows <= 3 ? m_lineArrows : 0);
    ShowColor();
    return QDialog::exec();
}

void CDlgLineModify::ShowColor()
{
    QPalette p = m_swatch->palette();
    p.setColor(QPalette::Window, gdi::FromColorRef(m_lineColor));
    m_swatch->setPalette(p);
}

void CDlgLineModify::OnColor()
{
    const QColor c = QColorDialog::getColor(gdi::FromColorRef(m_lineColor), this);
    if (!c.isValid())
        return;
    // Packed as COLORREF with red in the low byte: red 255, green 128, blue 0 gives 0x000080FF.
    m_lineColor = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
                  (std::uint32_t(c.blue()) << 16);
    ShowColor();
}

void CDlgLineModify::OnOK()
{
    const int style = m_style->currentIndex();
    // Index 3 is the empty entry; it and -1 (no selection) fail the test, so m_lineStyle stays.
    if (style >= 0 && style <= 2)
        m_lineStyle = style;
    m_lineWidth = m_width->currentIndex() + 1;
    m_lineArrows = m_arrows->currentIndex();
}
