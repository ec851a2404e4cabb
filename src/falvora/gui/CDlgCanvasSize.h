// "Canvas Size": the canvas size (one of four) and the number of pages. The
// caller sets both choices before exec() and reads them after OK.
#pragma once

#include <QDialog>

class QComboBox;

class CDlgCanvasSize : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCanvasSize(QWidget* parent = nullptr);

    int m_sizeIndex = -1;  // 0..3 of the size list (-1: none chosen)
    int m_pageIndex = 3;   // 0..9: 1 to 10 pages

    // Shows the two choices (done when the dialog is shown).
    void OnInitDialog();
    // Takes the two choices and closes with OK.
    void OnOK();

    QComboBox* SizeList() const { return m_sizes; }
    QComboBox* PageList() const { return m_pages; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_sizes = nullptr;
    QComboBox* m_pages = nullptr;
};
