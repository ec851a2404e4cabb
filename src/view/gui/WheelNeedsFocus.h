// The mouse wheel over the side panels' controls: a slider or scroll bar, a
// spin box or a combo box takes the wheel only while it has the focus; over
// one without the focus the wheel goes on to the page, which scrolls. So
// scrolling a page never changes a value the pointer merely passes over.
#pragma once

#include <QObject>

class QWidget;

class WheelNeedsFocus : public QObject {
public:
    // Watches `root` and every widget below it, also the ones added later;
    // the watcher belongs to `root`.
    static void Install(QWidget& root);
    // True for a control that takes the wheel only with the focus (the
    // scroll bars of a scroll area are the area's own and always scroll).
    static bool NeedsFocus(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelNeedsFocus(QObject* parent) : QObject(parent) {}
    void Watch(QObject* object);
};
