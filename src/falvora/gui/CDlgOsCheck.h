// "OS setting": asked once at start-up which language the operating system
// uses, so that the tab pages show correctly. m_engMode: 1 non-Japanese,
// 0 Japanese (also the answer when the dialog is closed without OK).
#pragma once

#include <QDialog>

class QRadioButton;

class CDlgOsCheck : public QDialog {
    Q_OBJECT
public:
    explicit CDlgOsCheck(QWidget* parent = nullptr);

    int m_engMode = 0;

    void OnOK();

private:
    QRadioButton* m_japanese = nullptr;
    QRadioButton* m_other = nullptr;
};
