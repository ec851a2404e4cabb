// "Setting parameter for tab control": the divisor of the side-panel pages'
// width ("TabPrm"), applied from the next new or opened canvas.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

class CDlgTabParam : public QDialog {
    Q_OBJECT
public:
    explicit CDlgTabParam(QWidget* parent = nullptr);
    // OK keeps the dialog open until the text reads as a number.
    void accept() override;

    std::string m_valueText = "4.5";
    QLineEdit* edit = nullptr;
    QLabel* resolution = nullptr;
};
