// "PixelRatio Remove": a reference point (with its spatial filter radius) and
// a preview point dragged on the image; Preview shows the preview pixel as
// the ratio to the reference (red curve) and enables OK. The removal itself
// runs after OK, from the point and radius then in force.
#pragma once

#include "processing/gui/CPointPickDialog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class CPixelRatioRemove : public CPointPickDialog {
    Q_OBJECT
public:
    explicit CPixelRatioRemove(CRmData* data, QWidget* parent = nullptr);
    ~CPixelRatioRemove() override;

    void OnPreview() override;
    void accept() override;
    void SetRadiusPosition(int position);

    QPoint m_referencePoint{0, 0}, m_previewPoint{0, 0};
    int m_radius = 4;
    bool m_previewDone = false;
    const std::vector<std::int32_t>& Preview() const { return m_preview; }

protected:
    bool OnOpen() override;
    void Render() override;
    void DrawLegend(QPainter& dc) override;

private:
    void OnRadiusScroll(int action);

    std::vector<std::int32_t> m_preview;
    QScrollBar* m_radiusBar = nullptr;
    QLabel* m_radiusText = nullptr;
    QPushButton* m_ok = nullptr;
};

// The Calculation page's "PixelRatio Remove" step: 1 done with `text` the
// history text, 0 cancelled (frames, history and undo copy unchanged).
int RemovePixelRatioWithDialog(CRmData& data, std::string& text,
                               const std::function<int(CPixelRatioRemove&)>& run = {});
