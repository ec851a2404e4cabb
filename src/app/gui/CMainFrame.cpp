/*
 * Sets the main window's names, start size and first status text.
 */
#include "app/gui/CMainFrame.h"

#include <QStatusBar>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Falvora");
    setWindowTitle("Falvora");
    resize(1200, 900);
    statusBar()->showMessage("Ready");
}
