// "Analog wave data to be import from CSV file": the column layout of a CSV
// file of analog channels, kept in the profile section "ImportWave". The
// caller sets the three target values; after OK the five result members
// hold the layout.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
namespace platform {
class Profile;
}

class CDlgImportAnaWave : public QDialog {
    Q_OBJECT
public:
    // `profile` null: the program's profile ("Falvora").
    explicit CDlgImportAnaWave(QWidget* parent = nullptr, platform::Profile* profile = nullptr);
    ~CDlgImportAnaWave() override;

    // Set by the caller.
    double m_targetSamplingTime = 0;
    std::int32_t m_targetFrameCount = 0;
    std::int32_t m_defaultChannelCount = 0;
    // Results (line and column count from 1).
    double m_samplingTime = 0;
    std::int32_t m_frameCount = 0;
    std::int32_t m_channelCount = 0;
    std::int32_t m_startLine = 0;
    std::int32_t m_startColumn = 0;

    void OnInitDialog();
    // Checks the five fields in order; the first that fails shows its
    // message and the dialog stays open. Else the values are stored, written
    // to "ImportWave" and the dialog ends with OK.
    void OnOK();

    // A text that is a valid unsigned integer (blanks around it allowed).
    static bool ParseUnsigned(const std::string& text, std::int32_t& value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::Profile& Profile();

    platform::Profile* m_profile = nullptr;
    platform::Profile* m_ownProfile = nullptr;
    QLabel* m_targetTime = nullptr;
    QLabel* m_targetFrames = nullptr;
    QLineEdit* m_sampling = nullptr;
    QLineEdit* m_frames = nullptr;
    QComboBox* m_channels = nullptr;
    QComboBox* m_startLineBox = nullptr;
    QComboBox* m_startColumnBox = nullptr;
    bool m_initialised = false;
};
