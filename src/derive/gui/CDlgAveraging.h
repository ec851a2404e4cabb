// "Averaging": the modal window in which the user collects recordings,
// previews the first one's image with two point waves of every recording, and
// runs the averaging into a .gsd file (derive/Averaging.h).
#pragma once

#include "derive/Averaging.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <vector>

class CTarqoDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QScrollBar;
class QTreeWidget;

// Colours of the entries by list position mod 8 (red, green, blue).
extern const std::uint32_t AVERAGING_COLORS[8];

class CDlgAveraging : public QDialog {
    Q_OBJECT
public:
    // `doc` shows the status text after a successful run (may be null).
    explicit CDlgAveraging(CTarqoDoc* doc = nullptr, QWidget* parent = nullptr);
    ~CDlgAveraging() override;

    std::int32_t m_dataKind = 0;
    QPoint m_points[2] = {QPoint(40, 50), QPoint(60, 50)};
    std::int32_t m_waveGain = 50;
    std::int32_t m_monitorGain = 10;
    std::int32_t m_personalMark = 0;
    std::int32_t m_smallestFrames = 32767;
    std::int32_t m_sortDirection = 1;
    bool m_averageShown = false;
    std::vector<std::int32_t> m_average[2];

    // The actions of the window's buttons; AddFiles takes the chosen paths.
    void AddFiles(const std::vector<std::string>& paths);
    void OnDelete();
    void OnClear();
    void OnRefer();
    void OnExec();
    void OnAveragePreview();
    void SortByFileName();
    void SetTicked(int row, bool ticked);

    const std::vector<derive::AveragingEntry>& Entries() const { return m_entries; }
    const QImage& Preview() const { return m_preview; }
    // The top-left of the preview picture (picture 1356) in the window: right
    // of the controls as they are laid out.
    QPoint PreviewOrigin() const;
    // The status-bar text after a successful run ("file saved : ...").
    std::string m_lastStatus;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A press in the file list's viewport (WM_AVERAGING_REFRESH's work).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void done(int result) override;

private:
    void OnAdd();
    void RefillList();
    void DrawPreview();
    void OnKindChanged(int kind);
    // Entry 0's image and the marker of its wave `j`, in window coordinates.
    QRect ImageRectInWindow() const;
    QRect MarkerRectInWindow(int j) const;
    // The first recording's pixel under window point p (image rectangle `image`).
    QPoint PixelAt(QPoint p, const QRect& image) const;

    CTarqoDoc* m_doc = nullptr;
    std::vector<derive::AveragingEntry> m_entries;
    QImage m_preview;
    QComboBox* m_kind = nullptr;
    QTreeWidget* m_list = nullptr;
    QWidget* m_picture = nullptr;
    QLineEdit* m_output = nullptr;
    // The folder of the output name proposed at opening: a name typed
    // without a folder lies there.
    std::string m_outputFolder;
    QCheckBox* m_analog = nullptr;
    QCheckBox* m_markBox = nullptr;
    QScrollBar* m_monBar = nullptr;
    QLabel* m_monText = nullptr;
    QScrollBar* m_waveBar = nullptr;
    QLabel* m_waveText = nullptr;
    bool m_filling = false;
    // Dragging one of the two wave points on entry 0's image.
    bool m_dragging = false;
    int m_dragWave = 0;
};
