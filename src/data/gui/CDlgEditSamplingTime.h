// "Edit sampling time": the sampling time of a measurement in ms.
#pragma once

#include <QDialog>

class CRmData;
class QLineEdit;

class CDlgEditSamplingTime : public QDialog {
    Q_OBJECT
public:
    explicit CDlgEditSamplingTime(QWidget* parent = nullptr, CRmData* data = nullptr);

    CRmData* m_data = nullptr;

    // Title and edit from the measurement (done when the dialog is shown).
    void OnInitDialog();
    // The edit as a number: a time above 0 is stored and the dialog ends with
    // OK; a time of 0 or below is refused with a message; a text that is not
    // a number is refused silently. The dialog stays open when refused.
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
    bool m_initialised = false;
};
