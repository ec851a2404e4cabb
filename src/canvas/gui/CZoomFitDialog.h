// The base of the modal dialogs that show their measurement's image fitted
// into a box of their own (data separation, background level correction,
// pulse-noise removal): the measurement's zoom is fitted when the dialog
// starts and put back once on the way out, whichever way the dialog ends.
// Cancel, Esc and the close box all reach OnCancelRestoreZoom.
#pragma once

#include <QDialog>

class CRmData;

class CZoomFitDialog : public QDialog {
    Q_OBJECT
public:
    // Puts the zoom back, then ends the dialog with Cancel.
    void OnCancelRestoreZoom();
    void reject() override;

protected:
    explicit CZoomFitDialog(QWidget* parent = nullptr);

    // Fits the measurement's zoom into width x height while the dialog runs.
    void FitZoom(CRmData& data, int width, int height);
    // Puts the fitted zoom back (once; the ways out that end with OK call it).
    void RestoreZoom();

private:
    CRmData* m_fitted = nullptr;
};
