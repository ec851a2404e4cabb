// Checks of a window's fixed texts: the label is there with its exact text,
// it has room for the whole text, and no other control of the window covers
// it.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace guitest {

// The one label of `window` whose text is exactly `text` (null when there is
// none or more than one).
inline QLabel* LabelWithText(QWidget* window, const QString& text)
{
    QLabel* found = nullptr;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text() == text) {
            if (found)
                return nullptr;
            found = l;
        }
    return found;
}

// Whether the label has room for its whole text: wrapped, no more height
// than it has at its width; otherwise the text's own size.
inline bool HasRoomForItsText(const QLabel* l)
{
    if (l->wordWrap())
        return l->heightForWidth(l->width()) <= l->height();
    return l->sizeHint().width() <= l->width() && l->sizeHint().height() <= l->height();
}

// The visible controls of `window` (not the label, nor its ancestors or
// descendants) whose rectangles meet the label's.
inline std::vector<QWidget*> ControlsOver(QWidget* window, const QLabel* label)
{
    const QRect r(label->mapTo(window, QPoint(0, 0)), label->size());
    std::vector<QWidget*> over;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (c == label || c->isAncestorOf(label) || label->isAncestorOf(c) || !c->isVisibleTo(window))
            continue;
        if (c->isWindow())
            continue;
        const QRect cr(c->mapTo(window, QPoint(0, 0)), c->size());
        if (cr.intersects(r))
            over.push_back(c);
    }
    return over;
}

// The lock-key panes of a status bar: after the message pane, "CAP", "NUM"
// and "SCRL" in this order, each wide enough for its text and empty while its
// lock is off (a test's keyboard has no lights on).
inline void ExpectLockKeyPanesOff(const QStatusBar& bar)
{
    std::vector<std::string> names;
    for (QLabel* l : bar.findChildren<QLabel*>())
        if (l->objectName() == "CAP" || l->objectName() == "NUM" || l->objectName() == "SCRL") {
            names.push_back(l->objectName().toStdString());
            EXPECT_TRUE(l->text().isEmpty()) << names.back();
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->objectName())) << names.back();
            EXPECT_GT(l->x(), bar.width() / 2) << names.back();
        }
    EXPECT_EQ(names, (std::vector<std::string>{"CAP", "NUM", "SCRL"}));
}

}  // namespace guitest
