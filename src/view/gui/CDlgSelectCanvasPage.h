// "Select canvas page(Canas Image Save As..)": which page of the canvas the
// canvas image holds (0 = all pages, 1 to 3).
#pragma once

#include <QDialog>

class QComboBox;

class CDlgSelectCanvasPage : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSelectCanvasPage(QWidget* parent = nullptr, int page = 0);
    // The chosen page after OK (0 to 3).
    int m_page = 0;
    QComboBox* PageList() const { return m_list; }

    void accept() override;

private:
    QComboBox* m_list = nullptr;
};

// The page kept within 0 to 3 (what the dialog takes).
int ValidCanvasImagePage(int page);
