// "Setup display option": the less common display options of the current
// measurement's record (axis units, auxiliary lines, image annotations and,
// for normalised data, the threshold and colour-table top as percentages).
// A modeless window of the Control page: every change is written into the
// page's shown record at once and announced (changed), and the page reloads
// both itself and this window. The rules are view/DisplayOptions.h.
#pragma once

#include <QDialog>

#include <functional>

struct RmGeometry;
struct RmInfoBlock;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgControlOption : public QDialog {
    Q_OBJECT
public:
    explicit CDlgControlOption(QWidget* parent = nullptr);

    // Binds the window to the record and geometry and loads every control.
    void ShowOptions(RmInfoBlock* record, RmGeometry* geometry);
    void EnableControls(bool enable);

    // What the owner page hears.
    std::function<void()> changed;
    std::function<void()> applyAll;
    std::function<void()> closed;

    // The "set" buttons (tests call them).
    void OnSetTimeSpan();
    void OnSetYUnit();
    void OnSetThreshold();
    void OnSetTableTop();
    void OnFixTable();

    QCheckBox *timeUnder = nullptr, *xUnit = nullptr, *colorBar = nullptr, *frameLine = nullptr,
              *xLower = nullptr, *yUnit = nullptr, *thresholdLine = nullptr, *pointerLine = nullptr,
              *zeroBottom = nullptr, *valueShown = nullptr, *pixelCount = nullptr,
              *fixYUnit = nullptr, *fixTimeSpan = nullptr, *fixTable = nullptr;
    QRadioButton *onePixel = nullptr, *filtered = nullptr;
    QLineEdit *yUnitEdit = nullptr, *timeSpanEdit = nullptr, *thresholdEdit = nullptr,
              *tableTopEdit = nullptr;
    QPushButton *yUnitSet = nullptr, *timeSpanSet = nullptr, *thresholdSet = nullptr,
                *tableTopSet = nullptr, *applyAllButton = nullptr, *closeButton = nullptr;
    QLabel *yUnitLabel = nullptr, *timeSpanLabel = nullptr, *thresholdLabel = nullptr,
           *tableTopLabel = nullptr, *normalisedNote = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Notify();
    bool Bound() const { return m_record && m_geometry; }

    RmInfoBlock* m_record = nullptr;
    RmGeometry* m_geometry = nullptr;
    bool m_loaded = false;
};
