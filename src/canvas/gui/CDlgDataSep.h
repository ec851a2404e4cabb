// "Data Separate": two equal areas cut out of a measurement (area 1 red,
// area 2 blue), placed by typing their size and dragging them over the
// image, and saved as "<path>_p1.gsd" and "<path>_p2.gsd". After OK the view
// opens the files written (m_written). While open, the measurement's zoom is
// fitted to the 420 x 320 image box; both exits put it back. Return and Escape do
// nothing in it (dialogs::IgnoreEnterEsc).
#pragma once

#include "canvas/gui/CZoomFitDialog.h"
#include "data/gui/DataSeparation.h"

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

class CRmData;
class QLineEdit;

// The program's help command for the dialog's Help button.
struct DataSepLinks {
    std::function<void()> help;
};

class CDlgDataSep : public CZoomFitDialog {
    Q_OBJECT
public:
    explicit CDlgDataSep(QWidget* parent = nullptr, CRmData* data = nullptr,
                         DataSepLinks links = {});

    CRmData* m_data = nullptr;
    std::string m_name1;  // as typed
    std::string m_name2;
    // The .gsd files "Separate && Save" wrote, as the writers named them (a
    // typed name without a folder lies in the measurement's folder; one
    // without ".gsd" gets it), in part order; a part not written is left
    // out.
    std::vector<std::string> m_written;
    datasep::Areas m_areas;
    SepRect m_client1;
    SepRect m_client2;

    void OnInitDialog();
    // Edits 1169 and 1005 changed: both must hold an unsigned number.
    void OnSizeChanged();
    void OnSeparate();
    void OnCloseButton();
    int Zoom() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ComputeClientRects();

    DataSepLinks m_links;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    bool m_drag1 = false;
    bool m_drag2 = false;
    QPoint m_last;
    bool m_initialised = false;
    bool m_updatingEdits = false;
};
