// "Read condensed data": when a recording does not fit the memory limit, the
// user chooses a start frame and a step; the dialog shows the block of frames
// that will be read, up to the end frame that still fits.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class CDlgDataCompact : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDataCompact(QWidget* parent = nullptr);

    // Set by the caller before the dialog is shown.
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_frameCount = 0;
    std::string m_path;
    double m_samplingTime = 0;
    std::int32_t m_dual = 0;
    // Read after OK.
    std::int32_t m_startFrame = 0;
    std::int32_t m_step = 1;
    std::int32_t m_endFrame = 0;
    // The memory limit in MB (taken when the dialog opens).
    std::int32_t m_memoryLimit = 0;

    // Fills the texts from the members (start frame 0, step 1) and shows the
    // dialog modally.
    int exec() override;

    QLabel* Description() const { return m_description; }  // static 1239
    QLineEdit* StartEdit() const { return m_startEdit; }   // edit 1240
    QLineEdit* StepEdit() const { return m_stepEdit; }     // edit 1241
    QLabel* Block() const { return m_block; }              // static 1016
    QPushButton* OkButton() const { return m_ok; }

    // Opening: the description and the first block; exec() calls it.
    void Prepare();

private:
    void Recompute();

    QLabel* m_description = nullptr;
    QLineEdit* m_startEdit = nullptr;
    QLineEdit* m_stepEdit = nullptr;
    QLabel* m_block = nullptr;
    QPushButton* m_ok = nullptr;
};
