// The frame setup dialog of a tile view: per mode Large, Small and 3D a
// series (start frame, step) or a free list of frames; Apply hands all three
// stored setups and the chosen mode to the view; the setups are saved to and
// loaded from the frame list file "-Tile.csv".
#pragma once

#include "tilepanel/TileFrameSetup.h"

#include <QDialog>

#include <string>

class CTovrelleView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class CDlgSetupFrame : public QDialog {
    Q_OBJECT
public:
    CDlgSetupFrame(CTovrelleView* owner, const TileFrameSetups& setups, int mode,
                   std::string dataPath, const QString& title, QWidget* parent = nullptr);

    const TileFrameSetups& Setups() const { return m_setups; }
    int CurrentMode() const { return m_mode; }

    // Controls (for the view and tests).
    QComboBox* ModeBox() const { return m_modeBox; }
    QRadioButton* SeriesRadio() const { return m_series; }
    QRadioButton* FreeRadio() const { return m_free; }
    QLineEdit* StartEdit() const { return m_start; }
    QLineEdit* StepEdit() const { return m_step; }
    QPlainTextEdit* ListEdit() const { return m_list; }

    void ShowModeSetup(int mode);
    void EnableSetupControls();
    // Takes the controls into the stored setup of the current mode.
    void ReadModeSetup();
    void OnApply();

    // The file operations behind "Save CSV" and "Load CSV" (the buttons ask
    // for the file first). false after "Error:can not file open! " + path.
    bool SaveCsvTo(const std::string& path);
    bool LoadCsvFrom(const std::string& path);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void OnSaveCsv();
    void OnLoadCsv();

    CTovrelleView* m_owner;
    TileFrameSetups m_setups;
    int m_mode;
    std::string m_dataPath;
    QComboBox* m_modeBox;
    QRadioButton* m_series;
    QRadioButton* m_free;
    QLineEdit* m_start;
    QLineEdit* m_step;
    QPlainTextEdit* m_list;
    QLabel* m_startLabel;
    QLabel* m_stepLabel;
    QLabel* m_listLabel;
};
