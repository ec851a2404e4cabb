// "Monitor Brightness/Gain": the histogram of the live display values with
// the draggable offset (red) and gain (green) markers and the grey ramp
// between them (AcqHistogramModel). "Apply to Monitor", Enter and the markers
// give the acquisition window a gain and a display offset
// (WM_ACQ_HISTOGRAM_APPLY, posted); closing posts WM_ACQ_HISTOGRAM_CLOSED.
// The window's keys (Enter, Escape and the arrows that select and move the
// markers) work with the focus on any of its controls but its two edits,
// which keep their own.
#pragma once

#include "acquisition/AcqHistogramModel.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

class QLabel;
class QLineEdit;
class QWidget;

class CDlgAcquisHistgram : public CModelessWindow {
    Q_OBJECT
public:
    CDlgAcquisHistgram(CTarqoDoc& doc, QWidget* parent);
    ~CDlgAcquisHistgram() override;

    AcqHistogramModel model;
    // Recomputes the picture from the model's histogram, gain and offset and repaints.
    void Redraw();
    void OnApply();
    void OnSetValue();
    QImage Picture() const { return m_picture; }
    QWidget* PictureBox() const { return m_box; }
    QLineEdit* GainEdit() const { return m_gainEdit; }
    QLineEdit* OffsetEdit() const { return m_offsetEdit; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's own keys; false for any other key, and for every key
    // while the focus is in one of the two edits.
    bool HandleKey(QKeyEvent* event);
    void ShowValues();
    void Paint();

    QImage m_picture;
    QWidget* m_box = nullptr;
    QLineEdit* m_gainEdit = nullptr;
    QLineEdit* m_offsetEdit = nullptr;
    QLabel* m_cameraText = nullptr;
};
