// "Set Range of AVI/TIFF File": when a movie or stack does not fit the memory
// limit, the user chooses the first and last frame and a step.
#pragma once

#include <QDialog>

#include <cstdint>

struct FrameRangeRequest;
class QLabel;
class QLineEdit;

class CDlgAVISetRange : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAVISetRange(QWidget* parent = nullptr);

    std::int32_t m_startFrame = 0;
    std::int32_t m_endFrame = 0;
    std::int32_t m_step = 1;
    std::int32_t m_maximum = 0;

    // Shows the members and runs the dialog; OK stores each number typed.
    int exec() override;
    void Prepare();

    // The frame-range question of a load answered with this dialog (for
    // QtDataDialogs::SetFrameRangeDialog): false when cancelled.
    static bool Ask(FrameRangeRequest& request);

    QLineEdit* StartEdit() const { return m_start; }    // edit 1103
    QLineEdit* EndEdit() const { return m_end; }        // edit 1104
    QLineEdit* StepEdit() const { return m_stepEdit; }  // edit 1005
    QLabel* MaximumLabel() const { return m_max; }      // static 1549

    void accept() override;

private:
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QLineEdit* m_stepEdit = nullptr;
    QLabel* m_max = nullptr;
};
