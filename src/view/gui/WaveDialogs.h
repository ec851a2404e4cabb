// The small modal dialogs of the wave display commands: "Wave Display Point"
// (the pixel of a new point wave), "Wave Line Width" (normal or thick) and
// "Image Zoom & Wave Length Size ". A value changes only when the user
// changes its control, so OK without a change keeps what the dialog was
// given (a zoom of 6 stays 6).
#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;

class CDlgWaveDisp : public QDialog {
    Q_OBJECT
public:
    explicit CDlgWaveDisp(QWidget* parent = nullptr);
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    int exec() override;
    // OK: both values must be integers.
    void accept() override;
    QLineEdit* XEdit() const { return m_xEdit; }  // 1003
    QLineEdit* YEdit() const { return m_yEdit; }  // 1004

private:
    bool Take();
    QLineEdit* m_xEdit = nullptr;
    QLineEdit* m_yEdit = nullptr;
};

class CDlgWaveLine : public QDialog {
    Q_OBJECT
public:
    explicit CDlgWaveLine(QWidget* parent = nullptr);
    std::int32_t m_lineWidth = 0;  // 0 normal, 1 thick
    int exec() override;
    QComboBox* List() const { return m_list; }  // 1244

private:
    QComboBox* m_list = nullptr;
};

class CDlgWaveSize : public QDialog {
    Q_OBJECT
public:
    explicit CDlgWaveSize(QWidget* parent = nullptr);
    std::int32_t m_waveSize = 200;
    std::int32_t m_zoom = 2;
    int exec() override;
    QComboBox* ZoomList() const { return m_zoomList; }  // 1120
    QComboBox* SizeList() const { return m_sizeList; }  // 1082

private:
    QComboBox* m_zoomList = nullptr;
    QComboBox* m_sizeList = nullptr;
};
