// "Image export by specifying frame No.": the list of frames, magnification,
// smooth zoom, format, text and its corner, and the folder. OK reports to
// the canvas with WM_EXPORT_IMG_BY_FRAME (1), a close with the same message
// (0); the object keeps the choices between openings.
#pragma once

#include "export/ImagesByFrame.h"
#include "view/gui/CModelessWindow.h"

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class CDlgExportImgByFrm : public CModelessWindow {
    Q_OBJECT
public:
    CDlgExportImgByFrm(CTarqoDoc& doc, QWidget* parent);

    const exporting::ImagesByFrameSettings& Settings() const { return m_settings; }
    const std::vector<std::int32_t>& FrameList() const { return m_frames; }

    void OnOK();

protected:
    void OnInitDialog() override;

private:
    void ApplyTextEnabling();
    void OnFolderButton();

    exporting::ImagesByFrameSettings m_settings;
    std::vector<std::int32_t> m_frames;
    QLabel* m_name = nullptr;
    QPlainTextEdit* m_list = nullptr;
    QComboBox* m_zoom = nullptr;
    QCheckBox* m_smooth = nullptr;
    QComboBox* m_format = nullptr;
    QComboBox* m_text = nullptr;
    QGroupBox* m_position = nullptr;
    std::array<QRadioButton*, 4> m_corner{};
    QLineEdit* m_folder = nullptr;
};
