// "File Header Information": the sizes, timing and header text of a
// measurement in a list (view command "Imformation" on the current
// measurement).
#pragma once

#include <QDialog>

class CRmData;
class QListWidget;

class CDlgInformation : public QDialog {
    Q_OBJECT
public:
    explicit CDlgInformation(QWidget* parent = nullptr);

    // The measurement to show, set before the dialog runs (null: empty).
    CRmData* m_data = nullptr;

    // Fills the list from the measurement and shows the dialog modally.
    int exec() override;
    // Fills the list (exec() calls it).
    void Prepare();

    QListWidget* List() const { return m_list; }  // list box 1044

private:
    QListWidget* m_list = nullptr;
};
