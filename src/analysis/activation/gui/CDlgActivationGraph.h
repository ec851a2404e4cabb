// "Stripe Information": activation time against distance along one or two
// stripes of the activation map, with a CSV of each profile.
#pragma once

#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>

class CDlgActivationMap;
class QLabel;

class CDlgActivationGraph : public CModelessWindow {
    Q_OBJECT
public:
    CDlgActivationGraph(CTarqoDoc& doc, CDlgActivationMap& owner);
    ~CDlgActivationGraph() override;

    // Draws graph s (1 or 2) into its picture; Redraw also repaints.
    void DrawGraph(int s);
    void Redraw(int s);
    // "Export CSV" of stripe s (the path asked for).
    void OnExportCsv(int s);
    const QImage& Picture(int s) const { return m_pictures[std::size_t(s - 1)]; }
    QString EndsText(int s) const;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    CDlgActivationMap& m_owner;
    std::array<QImage, 2> m_pictures;
    std::array<QLabel*, 2> m_ends{};
};
