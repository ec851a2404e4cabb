// "Stimulation Wave Display": picks which stimulation inputs of a Sarnex
// recording (bits of the raw frame words) are shown as waves.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;

class CDlgStimWave : public QDialog {
    Q_OBJECT
public:
    explicit CDlgStimWave(QWidget* parent = nullptr);

    // The choice after OK: 0x100 "Stimulation 1", plus 0x200 "Stimulation 2".
    std::int32_t GetMask() const { return m_mask; }

    QCheckBox* Stimulation1() const { return m_stim1; }
    QCheckBox* Stimulation2() const { return m_stim2; }

    void accept() override;

    // The mask the view uses: shifted right by 4 for data written by the
    // HX05 acquisition (0x10 / 0x20).
    static std::int32_t MaskForData(std::int32_t mask, bool hx05Format)
    {
        return hx05Format ? mask >> 4 : mask;
    }

private:
    QCheckBox* m_stim1 = nullptr;  // 1464
    QCheckBox* m_stim2 = nullptr;  // 1048
    std::int32_t m_mask = 0;
};
