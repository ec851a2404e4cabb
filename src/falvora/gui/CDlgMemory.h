// "Memory Control": the memory limit per measurement, with the number of
// frames it allows for the usual image sizes, and the HX02 camera's memory
// settings (enabled only while the camera is online). The caller sets the
// three members before exec() and takes them after OK.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QTreeWidget;

class CDlgMemory : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMemory(QWidget* parent = nullptr, bool cameraOnline = false);

    int m_maxMemSizeMb = 256;
    int m_doubleDimm = 0;
    int m_hx02MemSize = 512;

    void OnInitDialog();
    // Fills the frame-count table for m_maxMemSizeMb.
    void FillFrameTable();

    QTreeWidget* FrameTable() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_cameraOnline = false;
    bool m_initialised = false;
    QComboBox* m_memory = nullptr;
    QTreeWidget* m_table = nullptr;
    QCheckBox* m_dimm = nullptr;
    QComboBox* m_hx02 = nullptr;
};
