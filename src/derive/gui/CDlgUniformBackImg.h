// "Check the uniformity of brightness of back image": the background of a
// measurement in grey with a draggable row line and column line, and for the
// chosen row and column the deviations from their mean as bars, with mean and
// standard deviation. It changes no data.
#pragma once

#include "derive/BackUniformity.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

class QPushButton;

class CDlgUniformBackImg : public CModelessWindow {
    Q_OBJECT
public:
    CDlgUniformBackImg(CTarqoDoc& doc, QWidget* parent);

    std::int32_t m_profileRow = 0;
    std::int32_t m_profileColumn = 0;
    std::int32_t m_drag = 0;  // 0 none, 1 row line, 2 column line
    // Size of the shown image.
    std::int32_t m_w = 0, m_h = 0;

    // "Update": the document's current measurement (none: nothing happens).
    void OnUpdate();
    void RenderProfiles();
    const QImage& Bitmap() const { return m_bitmap; }
    const derive::ProfileStats& RowStats() const { return m_row; }
    const derive::ProfileStats& ColumnStats() const { return m_column; }

protected:
    void OnInitDialog() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Setup();
    QImage m_bitmap;
    derive::ProfileStats m_row, m_column;
    QPushButton* m_update = nullptr;
};
