// "Activation Pixel Num": the number of area pixels activated at each step
// of the last activation map, over time, with its CSV.
#pragma once

#include "view/gui/CModelessWindow.h"

#include <QImage>

class CDlgActivationMap;

class CDlgActivationPixNum : public CModelessWindow {
    Q_OBJECT
public:
    CDlgActivationPixNum(CTarqoDoc& doc, CDlgActivationMap& owner);
    ~CDlgActivationPixNum() override;

    void DrawGraph();
    void Redraw();
    void OnExportCsv();
    const QImage& Picture() const { return m_picture; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    CDlgActivationMap& m_owner;
    QImage m_picture;
};
