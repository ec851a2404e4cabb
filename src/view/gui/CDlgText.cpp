/*
 * Edits a text with its font and colour. exec copies the public members into the controls and,
 * after OK, converts the edit's contents back into m_text. Check box, font and colour work
 * differently: OnIncludeText and OnFont write their members at once, while the dialog still runs.
 */
#include "view/gui/CDlgText.h"

#include "canvas/FontFromLogFont.h"
#include "canvas/DrawingObjects.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>

namespace {

constexpr int kMaxText = 256;

// The edit works with "\n" between lines, so the stored "\r\n" is reduced here and restored by
// FromEdit.
QString ToEdit(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace("\r\n", "\n");
    return s;
}

// Cuts before widening the line ends, so a line break counts as one character toward kMaxText: 10
// characters with 2 breaks among them become 12.
std::string FromEdit(QString s)
{
    s.truncate(kMaxText);
    s.replace("\n", "\r\n");
    return s.toStdString();
}

}  // namespace

CDlgText::CDlgText(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Text Insert");
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName("1046");
    m_include = new QCheckBox("include the character string. ", this);
    m_include->setObjectName("1365");
    m_fontText = new QLineEdit(this);
    m_fontText->setObjectName("1306");
    m_fontText->setReadOnly(true);
    auto* font = new QPushButton("FONT", this);
    font->setObjectName("1045");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(m_include, &QCheckBox::toggled, this, [this](bool on) { OnIncludeText(on); });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // At most 256 characters.
        if (m_edit->toPlainText().size() > kMaxText) {
            // setPlainText emits textChanged again; that nested pass finds 256 characters and does
            // nothing, which ends the recursion. It also resets the cursor, hence the move to the
            // end.
            QString t = m_edit->toPlainText();
            t.truncate(kMaxText);
            m_edit->setPlainText(t);
            m_edit->moveCursor(QTextCursor::End);
        }
    });

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_edit, 0, 0, 1, 3);
    grid->addWidget(new QLabel("* 80 characters or less", this), 1, 0, 1, 3);
    grid->addWidget(m_include, 2, 0, 1, 3);
    grid->addWidget(font, 3, 0);
    grid->addWidget(m_fontText, 3, 1, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
}

void CDlgText::ShowFont()
{
    // The height of a log font may be negative, so the sign is dropped: -24 shows as 24.
    m_fontText->setText(QString("[%1],[%2 inch]")
                            .arg(QString::fromStdString(m_textFont.FaceName()))
                            .arg(std::abs(m_textFont.Height())));
}

int CDlgText::exec()
{
    m_edit->setPlainText(ToEdit(m_text));
    m_include->setChecked(m_includeText);
    m_include->setEnabled(!m_includeLocked);
    // Set directly as well, because toggled is not emitted when setChecked leaves the state as it
    // was.
    m_edit->setReadOnly(!m_includeText);
    ShowFont();
    m_edit->setFocus();
    const int result = QDialog::exec();
    if (result == QDialog::Accepted)
        m_text = FromEdit(m_edit->toPlainText());
    return result;
}

void CDlgText::OnIncludeText(bool on)
{
    m_includeText = on;
    m_edit->setReadOnly(!on);
}

void CDlgText::OnFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, FontFromLogFont(m_textFont), this);
    if (!ok)
        return;
    // Stored before the colour is asked, so cancelling the colour dialog keeps the new font with
    // the old colour.
    m_textFont = LogFontFromFont(font);
    // The colour belongs to the font's choice: asked right after it.
    const QColor c = QColorDialog::getColor(gdi::FromColorRef(m_textColor), this);
    if (c.isValid())
        m_textColor = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
                      (std::uint32_t(c.blue()) << 16);
    ShowFont();
}
