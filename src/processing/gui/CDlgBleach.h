// "Bleaching Remove": the user drags four reference points and a preview
// point on the image and two frame windows on the reference box; Preview
// removes the windows' slope from the preview wave (red curve). OK hands the
// points and windows to RemoveBleachingWithDialog; the dialog itself never
// changes the measurement's frames. Return and Escape do nothing in it
// (dialogs::IgnoreEnterEsc): OK, Cancel and the close box end it.
#pragma once

#include "processing/gui/CPointPickDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QScrollBar;
class CCalcView;
class CTarqoDoc;

class CDlgBleach : public CPointPickDialog {
    Q_OBJECT
public:
    explicit CDlgBleach(CRmData* data, QWidget* parent = nullptr);
    ~CDlgBleach() override;

    void OnPreview() override;
    void SetHalfWidthText(const QString& text);
    // OK: keeps the points; windows the removal would refuse keep the
    // dialog open with the message.
    void accept() override;

    std::array<QPoint, 5> m_points{};
    int m_start = 0, m_end = 0, m_halfWidth = 0;
    bool m_previewDone = false;
    const std::vector<std::int32_t>& Preview() const { return m_preview; }

protected:
    bool OnOpen() override;
    void Render() override;
    void DrawLegend(QPainter& dc) override;
    // The start and end windows on the reference graph (1 and 2).
    int GraphHandleAt(QPoint p) override;
    void OnGraphDrag(int handle, QPoint p) override;

private:
    int X(int frame) const;

    std::vector<std::int32_t> m_preview;
    QLineEdit* m_startEdit = nullptr;
    QLineEdit* m_endEdit = nullptr;
    QLineEdit* m_halfEdit = nullptr;
};

// The Calculation page's "Bleaching" step: runs the dialog (run: exec, or a
// test's stand-in), stores the points, removes the bleaching and puts the
// history text into `text`. 1 done, 0 cancelled or refused.
int RemoveBleachingWithDialog(CRmData& data, std::string& text,
                              const std::function<int(CDlgBleach&)>& run = {});

// Binds the page's Remove-group buttons that have a dialog here; afterStep
// refreshes the canvas after a step.
void InstallRemovalHandlers(CCalcView& page, CTarqoDoc& doc, std::function<void(CRmData*)> afterStep);
