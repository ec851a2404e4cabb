// The small modal dialogs of the derivations: reversal, rotation, frame
// replacement and the size and time change. Each control carries its id as
// object name.
#pragma once

#include "data/RmRecords.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class CRmData;

// "Reverse & Rotation Image": horizontal, vertical or 180 degrees.
class CDlgMirrorReverse : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMirrorReverse(QWidget* parent = nullptr);
    std::int32_t m_choice = 0;  // REVERSE_HORIZONTAL, REVERSE_VERTICAL, REVERSE_ROTATE_180
    void OnOK();

private:
    QRadioButton* m_radio[3] = {};
};

// "Data Rotation": right or left by 90 degrees.
class CDlgRotate : public QDialog {
    Q_OBJECT
public:
    explicit CDlgRotate(QWidget* parent = nullptr);
    std::int32_t m_right = 1;
    void OnOK();

private:
    QRadioButton* m_rightButton = nullptr;
    QRadioButton* m_leftButton = nullptr;
};

// "Replace frames with surrounding frames": the start frame (set by the
// caller) and the count; OK gives the end frame.
class CDlgFrmDelete : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFrmDelete(QWidget* parent = nullptr, std::int32_t startFrame = 0);
    std::int32_t m_startFrame = 0;
    std::int32_t m_endFrame = 0;
    void OnOK();

private:
    QLineEdit* m_start = nullptr;
    QLineEdit* m_count = nullptr;
};

// "Data Imge&Frame Size": edits a copy of a measurement's size-change record.
class CDlgUniqSize : public QDialog {
    Q_OBJECT
public:
    // `help` opens the program's help (the Help button is off without it).
    CDlgUniqSize(QWidget* parent, const CRmData& data, std::function<void()> help = {});
    RmResizeSettings m_record;
    void OnOK();

private:
    void UpdateEnabling();
    QCheckBox* m_imageOriginal = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QRadioButton* m_mode[3] = {};
    QCheckBox* m_frameOriginal = nullptr;
    QRadioButton* m_frameNum = nullptr;
    QRadioButton* m_sampling = nullptr;
    QLineEdit* m_frames = nullptr;
    QLineEdit* m_samplingEdit = nullptr;
    QTreeWidget* m_info = nullptr;
};
