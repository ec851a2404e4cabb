// "Movie Export": the chooser of the export format of the displayed range
// and of the options that the format takes.
#pragma once

#include "export/MovieExportChoices.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class CDlgMultiExport : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMultiExport(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs.
    std::string m_name;
    std::int32_t m_startFrame = 0, m_endFrame = 0, m_frameStep = 1;
    // In: the remembered choices; out after OK: the new ones.
    exporting::MovieExportChoices m_choices;

    void OnInitDialog();
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::int32_t CheckedFormat() const;
    void ApplyEnabling();
    void RefreshRawTexts();
    // A file label and the text of MovieExportTexts it shows.
    struct FileTextField {
        std::int32_t format;
        std::string exporting::MovieExportTexts::*text;
    };
    // Sets each label's text for the measurement's name (made to fit, see
    // SetFileText).
    void SetFileTexts(std::initializer_list<FileTextField> fields);

    bool m_initialised = false;
    QLabel* m_range = nullptr;
    QButtonGroup* m_formatGroup = nullptr;
    QButtonGroup* m_cornerGroup = nullptr;
    std::array<QRadioButton*, 9> m_format{};  // by format code
    std::array<QLabel*, 9> m_fileText{};      // by format code (7 has none)
    QLabel* m_speedLabel = nullptr;
    QComboBox* m_speed = nullptr;
    QLabel* m_speedUnit = nullptr;
    QCheckBox* m_displayTime = nullptr;
    QGroupBox* m_position = nullptr;
    std::array<QRadioButton*, 4> m_corner{};
    QCheckBox* m_channel1 = nullptr;
    QCheckBox* m_channel2 = nullptr;
    QCheckBox* m_header = nullptr;
};
