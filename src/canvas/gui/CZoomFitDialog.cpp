#include "canvas/gui/CZoomFitDialog.h"

#include "data/CRmData.h"

CZoomFitDialog::CZoomFitDialog(QWidget* parent) : QDialog(parent) {}

void CZoomFitDialog::FitZoom(CRmData& data, int width, int height)
{
    data.FitZoomToWindow(width, height);
    m_fitted = &data;
}

void CZoomFitDialog::RestoreZoom()
{
    // A dialog that never fitted the zoom has nothing to put back (the
    // measurement's saved zoom may be another dialog's).
    if (CRmData* d = m_fitted) {
        m_fitted = nullptr;
        d->RestoreZoom();
    }
}

void CZoomFitDialog::OnCancelRestoreZoom()
{
    RestoreZoom();
    QDialog::reject();
}

void CZoomFitDialog::reject()
{
    OnCancelRestoreZoom();
}
