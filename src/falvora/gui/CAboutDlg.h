// "Falvora Version Information": the About box with the program's picture,
// its edition and its version.
#pragma once

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kEdition = "Falvora( USB ) x64 Edition";
    static constexpr const char* kVersion = "Version 16.04.20";

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Sets the edition (text 1104) and the version (text 1107).
    void OnInitDialog();

    QLabel* EditionText() const { return m_edition; }
    QLabel* VersionText() const { return m_version; }

private:
    QLabel* m_edition = nullptr;
    QLabel* m_version = nullptr;
};
