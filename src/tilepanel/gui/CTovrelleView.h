// The one view of a tile document: a scrolling window over the 1024 x 760
// panel picture, the display mode and the frame setup of each mode, the 3D
// control and frame setup dialogs, saving the panel as BMP and printing it.
#pragma once

#include "tilepanel/TileFrameSetup.h"
#include "tilepanel/gui/CDlg3D_Ctrl.h"
#include "tilepanel/gui/CDlgSetupFrame.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>

#include <memory>
#include <string>

class CTovrelleDoc;
class QPrinter;

class CTovrelleView : public QScrollArea {
    Q_OBJECT
public:
    explicit CTovrelleView(std::shared_ptr<CTovrelleDoc> doc, QWidget* parent = nullptr);
    ~CTovrelleView() override;

    CTovrelleDoc& Doc() const { return *m_doc; }
    const std::shared_ptr<CTovrelleDoc>& SharedDoc() const { return m_doc; }

    // Attaches the shared sections, loads the colour table, sets the first
    // frame setups and draws the panel.
    void OnInitialUpdate();
    // The view came forward: redraw and raise the main window.
    void OnActivateView();

    // Draws the panel afresh into the picture the window shows.
    void RedrawPanel();
    const QImage& Panel() const { return m_panel; }

    int Mode() const { return m_mode; }
    const TileFrameSetups& Setups() const { return m_setups; }
    void SetSetups(const TileFrameSetups& setups) { m_setups = setups; }

    // The view commands.
    void OnLargeImage();
    void OnSmallImage();
    void On3DImage();
    void OnMultiWave();
    void OnFrameSetup();
    bool CanFrameSetup() const;
    // From the frame setup dialog: take its setups and mode.
    void OnApplyFrameSetup();
    void OnFrameSetupClosed();
    // From the 3D control dialog's Set button.
    void Apply3DAngles();

    CDlg3D_Ctrl* Dlg3D() const { return m_dlg3D; }
    CDlgSetupFrame* DlgSetup() const { return m_dlgSetup; }

    // Saving: asks for a file (title + ".bmp" proposed) and writes it.
    void OnFileSave();
    // Writes the panel BMP to `path` when its extension is ".bmp" (any
    // case); anything else gets a message and no file. true when written.
    bool WriteBitmapFile(const std::string& path);

    // Prints the panel on one page of `printer`.
    void Print(QPrinter& printer);

signals:
    // The mode or the frame setup dialog changed: the commands' states follow.
    void CommandStateChanged();

private:
    void SetMode(int mode);
    void Close3DDialog();

    std::shared_ptr<CTovrelleDoc> m_doc;
    QImage m_panel;
    class PanelWidget;
    PanelWidget* m_widget = nullptr;
    int m_mode = TILE_MODE_SMALL;
    TileFrameSetups m_setups;
    QPointer<CDlg3D_Ctrl> m_dlg3D;
    QPointer<CDlgSetupFrame> m_dlgSetup;
};
