// Glimsett's preview pane: the 500 x 260 preview picture of the loaded file
// and below it the frame scroll bar, "EliminateNeg", "Auto set", the gain and
// offset edits with their spin buttons and the camera choice of a two-camera
// recording.
#pragma once

#include "viewer/ViewerPreview.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QScrollBar;
class QSpinBox;

class CGlimsettView : public QWidget {
    Q_OBJECT
public:
    explicit CGlimsettView(QWidget* parent = nullptr);
    ~CGlimsettView() override;

    void LoadPreview(const std::string& path);
    // The pane draws nothing on a printer: printing gives one empty page.
    void Print(QPrinter& printer) const;
    viewer::ViewerPreview& Preview() { return *m_preview; }
    std::optional<GainInfo> GetGainInfo() const { return m_preview->GetGainInfo(); }

    // The controls, for the tests.
    QScrollBar* FrameBar() const { return m_frameBar; }
    QCheckBox* AutoSetBox() const { return m_autoSet; }
    QLineEdit* Edit(int which) const { return m_edits[which]; }  // 0 MonGain .. 4 WaveOfset
    QSpinBox* Spin(int which) const { return m_spins[which]; }   // the spin beside Edit(which)
    QGroupBox* DualGroup() const { return m_dual; }
    QWidget* Canvas() const { return m_canvas; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValues();
    void UpdateEditModes();
    void Redraw();
    void OnScroll(int action);
    void OnEditChanged(int which, const QString& text);

    std::unique_ptr<viewer::ViewerPreview> m_preview;
    QWidget* m_canvas = nullptr;
    QScrollBar* m_frameBar = nullptr;
    QCheckBox* m_eliminateNeg = nullptr;
    QCheckBox* m_autoSet = nullptr;
    QLineEdit* m_edits[5] = {};
    QSpinBox* m_spins[5] = {};
    QGroupBox* m_dual = nullptr;
    QRadioButton* m_camera1 = nullptr;
    QRadioButton* m_camera2 = nullptr;
    bool m_showing = false;
};
