// "Export AVI ( area selection )": frame range, step and speed of the movie
// of a dragged canvas area, with the size of the frames and the file.
#pragma once

#include <QDialog>
#include <QRect>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;

class CDlgAreaExport : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAreaExport(QWidget* parent = nullptr);

    std::int32_t m_startFrame = 0, m_endFrame = 255, m_frameStep = 20, m_displaySpeed = 10;
    QRect m_area;

    void OnInitDialog();
    // A step of 0 is refused (the frame count would divide by it).
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateSizeText();

    bool m_initialised = false;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QComboBox* m_step = nullptr;
    QComboBox* m_speed = nullptr;
    QLabel* m_size = nullptr;
};

// The speed choice of the AVI exports: uncompressed or one of the build's
// encoders, with quality and key-frame interval. false: cancelled.
namespace exporting {
struct AviCompression;
}
bool ChooseAviCompressor(QWidget* parent, exporting::AviCompression& choice);
