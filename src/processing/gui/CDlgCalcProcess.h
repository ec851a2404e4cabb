// The progress window of long calculations ("Remove Calculation ....." unless
// the calculation names itself).
//
// A calculation on the GUI thread shows it while it runs: the caller sets the
// maximum, creates the window (it shows at once), reports positions and
// destroys it at the end. The bar takes 32-bit ranges (maxima above 2^31 - 1
// are scaled down), so it runs from empty to full over any pixel count. No
// message loop runs meanwhile: each position change repaints the bar
// directly, and the window takes no input.
//
// The calculations themselves report through processing::ScopedProgress;
// InstallCalcProcessWindow makes this window the program's progress.
#pragma once

#include <QDialog>

#include <cstdint>

class QProgressBar;

class CDlgCalcProcess : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCalcProcess(QWidget* owner = nullptr);
    ~CDlgCalcProcess() override;

    // Upper end of the range; set between construction and Create.
    std::int64_t m_maximum = 0;

    // Makes and shows the window; true when it was made.
    bool Create();
    // Sets the bar's position (clamped to 0 .. maximum) and repaints it.
    void SetProgress(std::int64_t position);

    QProgressBar* Bar() const { return m_bar; }

protected:
    bool OnInitDialog();

private:
    QProgressBar* m_bar = nullptr;
    int m_shift = 0;  // positions are divided by 2^m_shift for the bar
};

// Makes CDlgCalcProcess (owned by the active window, if any) the progress of
// every calculation that reports through processing::ScopedProgress.
void InstallCalcProcessWindow();
