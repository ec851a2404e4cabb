// The controls of a window as the user sees them, for the tests that open a
// window again and compare: one line per control, by its place in the window
// (its name, else its kind and rank among its siblings of that kind), with
// its text, tick, entries, value, and whether it is greyed or hidden.
// Widgets inside a compound control (a combo box's edit, a spin box's edit,
// a list's scroll bars, a scroll area's viewport) belong to their control;
// other windows are left out.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace guitest {

// The controls of a window as the user sees them: one line per control, by
// its place in the window (its name, else its kind and rank among its
// siblings of that kind).
using Controls = std::map<std::string, std::string>;

inline bool PartOfCompound(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QTabBar*>(p) ||
            (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p)))
            return true;
        // A scroll area's viewport and bars are its own; its content's
        // controls are the window's.
        if (auto* area = qobject_cast<const QScrollArea*>(p)) {
            const QWidget* content = area->widget();
            return !content || (w != content && !content->isAncestorOf(w));
        }
    }
    return qobject_cast<const QTabBar*>(w) != nullptr;
}

inline std::string PlaceOf(const QWidget* w, const QWidget* window)
{
    std::string place;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        std::string step;
        if (!p->objectName().isEmpty() && !p->objectName().startsWith("qt_")) {
            step = p->objectName().toStdString();
        } else {
            int rank = 0;
            if (const QObject* parent = p->parent())
                for (const QObject* s : parent->children()) {
                    if (s == p)
                        break;
                    if (s->metaObject() == p->metaObject())
                        ++rank;
                }
            step = std::string(p->metaObject()->className()) + "[" + std::to_string(rank) + "]";
        }
        place = place.empty() ? step : step + "/" + place;
    }
    return place;
}

inline std::vector<QWidget*> ControlsOf(QWidget& window)
{
    std::vector<QWidget*> out;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->window() == &window && !PartOfCompound(w, &window))
            out.push_back(w);
    return out;
}

inline std::string StateOf(QWidget* w)
{
    std::string s;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        s = "button '" + b->text().toStdString() + "'";
        if (b->isCheckable())
            s += b->isChecked() ? " ticked" : " clear";
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        s = "label '" + l->text().toStdString() + "'";
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        s = "edit '" + e->text().toStdString() + "'" + (e->isReadOnly() ? " read-only" : "");
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        s = "text '" + e->toPlainText().toStdString() + "'";
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        s = "combo " + std::to_string(c->count()) + " at " + std::to_string(c->currentIndex()) + " '" +
            c->currentText().toStdString() + "'";
    } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        s = "spin " + std::to_string(sb->minimum()) + ".." + std::to_string(sb->maximum()) + " at " +
            std::to_string(sb->value());
    } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
        s = "bar " + std::to_string(sl->minimum()) + ".." + std::to_string(sl->maximum()) + " at " +
            std::to_string(sl->value());
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        s = "list at " + std::to_string(lw->currentRow());
        for (int i = 0; i < lw->count(); ++i) s += " '" + lw->item(i)->text().toStdString() + "'";
    } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
        s = "table";
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                s += " '" + (t->item(r, c) ? t->item(r, c)->text().toStdString() : std::string()) + "'";
    } else {
        s = w->metaObject()->className();
    }
    if (w->testAttribute(Qt::WA_ForceDisabled))
        s += " greyed";
    if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden))
        s += " hidden";
    return s;
}

inline Controls Read(QWidget& window)
{
    Controls out;
    out["(title)"] = window.windowTitle().toStdString();
    for (QWidget* w : ControlsOf(window)) out[PlaceOf(w, &window)] = StateOf(w);
    return out;
}

// Every control of `window` changed, as a user or a handler leaves it: a
// text typed, a tick turned, another entry or value chosen, a control
// greyed or enabled. (No handler runs: what stays is what the widgets keep.)
inline void ChangeEveryControl(QWidget& window)
{
    for (QWidget* w : ControlsOf(window)) {
        const QSignalBlocker block(w);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->isCheckable())
                b->setChecked(!b->isChecked());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->pixmap().isNull())
                l->setText(l->text() + "~");
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(e->text() + "7");
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            e->setPlainText(e->toPlainText() + "x=1");
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->count() > 1)
                c->setCurrentIndex((c->currentIndex() + 1) % c->count());
        } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
            sb->setValue(sb->value() == sb->minimum() ? sb->maximum() : sb->minimum());
        } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
            sl->setValue(sl->value() == sl->minimum() ? sl->maximum() : sl->minimum());
        } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
            lw->addItem("added");
        } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
            if (t->rowCount() > 0 && t->columnCount() > 0)
                t->setItem(0, 0, new QTableWidgetItem("typed"));
        }
        w->setEnabled(w->testAttribute(Qt::WA_ForceDisabled));
    }
    window.setWindowTitle(window.windowTitle() + "~");
}

inline std::string Differences(const Controls& first, const Controls& again, const std::set<std::string>& kept)
{
    std::string out;
    for (const auto& [place, state] : first) {
        if (kept.count(place))
            continue;
        const auto at = again.find(place);
        const std::string now = at == again.end() ? "(gone)" : at->second;
        if (now != state)
            out += "\n  " + place + ": first " + state + ", again " + now;
    }
    return out;
}

}  // namespace guitest
