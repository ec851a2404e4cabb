// The manual APD correction window ("Modify by Muanual"): one pixel's wave
// with its automatic activation and repolarisation lines, a second pair of
// lines the user drags, "Set" (the moved lines become the pixel's manual
// frames), "Apply to Map", and the manual tables as a CSV file.
#pragma once

#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>
#include <QPoint>

#include <memory>
#include <string>

class CDlgAPD;
class CRmWave;
class QLabel;
class QScrollBar;
class QSpinBox;

class CDlgAPD_manual : public CModelessWindow {
    Q_OBJECT
public:
    CDlgAPD_manual(CTarqoDoc& doc, CDlgAPD& owner);
    ~CDlgAPD_manual() override;

    void SetPixel(QPoint pixel);
    void OnSet();
    void OnApply();
    void OnSaveCsv();
    void OnLoadCsv();
    void OnGainScroll(int action);
    // A line dragged to chart x (1 activation, 2 repolarisation), as the mouse does.
    void DragLine(int line, int chartX);

    QPoint Pixel() const { return m_pixel; }
    int LineActivationX() const { return m_lineActivationX; }
    int LineRepolX() const { return m_lineRepolX; }
    int AutoActivationX() const { return m_autoActivationX; }
    int AutoRepolX() const { return m_autoRepolX; }
    QString InfoText() const;
    int Gain() const { return m_gain; }
    const QImage& Chart() const { return m_picture; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool PixelValid() const;
    void UpdateLinePositions();
    void DrawChart();
    void ShowPixelInfo();

    CDlgAPD& m_owner;
    std::unique_ptr<CRmWave> m_wave;
    QPoint m_pixel{10, 10};
    QImage m_picture;
    RmInfoBlock m_infoCopy;
    int m_gain = 100, m_gainPos = 0;
    bool m_ready = false;
    int m_dragLine = -1;
    int m_effActivation = -1, m_effRepol = -1;
    int m_autoActivationX = 0, m_lineActivationX = 0, m_autoRepolX = 0, m_lineRepolX = 0;

    QSpinBox* m_x = nullptr;
    QSpinBox* m_y = nullptr;
    QLabel* m_info = nullptr;
    QScrollBar* m_gainBar = nullptr;
    QLabel* m_gainText = nullptr;
};
