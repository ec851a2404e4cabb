// The main window's key table from a side panel without key handling of its
// own (the memory list, the Calculation page): a function key of the table
// pressed with the focus anywhere in the panel runs what it runs with the
// focus on the canvas (CTarqoView::RunTableKey); so does Delete, except in a
// control that edits text, which deletes its own text. The arrows stay the
// controls' own (a list moves its row, a combo box its choice). The Control
// page hands on its keys itself (the arrows too).
#pragma once

#include <QObject>

class CTarqoView;
class QWidget;

class SidePanelKeys : public QObject {
public:
    // Watches `panel` and every widget below it, also the ones added later;
    // the watcher belongs to `panel`.
    static void Install(QWidget& panel, CTarqoView& view);
    // True for a control that uses Delete itself (an edit, a spin box, an
    // editable combo box).
    static bool EditsText(const QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SidePanelKeys(QObject* parent, CTarqoView& view) : QObject(parent), m_view(view) {}
    void Watch(QObject* object);

    CTarqoView& m_view;
};
