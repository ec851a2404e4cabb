// "Text Insert": the text of a text annotation with its font and colour.
// The font description shows "[face],[height inch]"; "FONT" chooses the font
// and then its colour. When the check box is ticked the text is taken (and
// editable); a dialog for several texts at once locks it.
#pragma once

#include "data/RmRecords.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class CDlgText : public QDialog {
    Q_OBJECT
public:
    explicit CDlgText(QWidget* parent = nullptr);

    RmLogFont m_textFont = RmLogFont::SystemFont();
    std::uint32_t m_textColor = 0;  // COLORREF
    bool m_includeText = true;
    bool m_includeLocked = false;
    std::string m_text;  // lines separated by "\r\n", at most 256 characters

    // Shows the members, runs the dialog and takes the text back on OK.
    int exec() override;
    void OnIncludeText(bool on);
    void OnFont();

    QPlainTextEdit* TextEdit() const { return m_edit; }      // 1046
    QCheckBox* IncludeBox() const { return m_include; }      // 1365
    QLineEdit* FontDescription() const { return m_fontText; }  // 1306

private:
    void ShowFont();

    QPlainTextEdit* m_edit = nullptr;
    QCheckBox* m_include = nullptr;
    QLineEdit* m_fontText = nullptr;
};
