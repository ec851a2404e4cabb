// "Background Image Level Correction": the monitor gain and offset of a
// measurement's background, set by dragging two markers over the histogram
// of the background levels or by typing them, with a grey preview and the
// ramp of the levels mapped to black..white. Modal; OK hands the two values
// back (the caller stores them); Return and Escape do nothing in it
// (dialogs::IgnoreEnterEsc). The arithmetic is view/BackgroundLevel.h.
#pragma once

#include "canvas/gui/CZoomFitDialog.h"
#include "view/BackgroundLevel.h"

#include <QImage>

class CRmData;
class QLineEdit;

class CDlgHistgramBack : public CZoomFitDialog {
    Q_OBJECT
public:
    CDlgHistgramBack(CRmData& data, QWidget* parent = nullptr);
    ~CDlgHistgramBack() override;

    // The values after OK.
    std::int16_t ResultGain() const { return m_resultGain; }
    std::int32_t ResultOffset() const { return m_resultOffset; }
    int WorkingGain() const { return m_gain; }
    int WorkingOffset() const { return m_offset; }
    int LowMarker() const { return m_low; }
    int HighMarker() const { return m_high; }
    const QImage& PreviewImage() const { return m_preview; }
    const QImage& HistogramPicture() const { return m_picture; }

    void accept() override;

    // Mouse handling in client coordinates (tests call them too).
    void PressAt(QPoint p);
    void MoveTo(QPoint p);
    void ReleaseAt(QPoint p);
    void OnGainEdited();
    void OnOffsetEdited();

    QLineEdit *gainEdit = nullptr, *offsetEdit = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RebuildPreview();
    void RebuildPicture();
    void WriteEdits();
    static bool InArea(QPoint p);

    CRmData& m_data;
    int m_zoom = 1;
    bool m_interpolation = false;
    int m_gain = 10;
    int m_offset = 0;
    view::background::Histogram m_histogram;
    QImage m_preview;
    QImage m_picture;
    int m_low = 0, m_high = 255;
    bool m_dragLow = false, m_dragHigh = false;
    std::int16_t m_resultGain = 0;
    std::int32_t m_resultOffset = 0;
};
