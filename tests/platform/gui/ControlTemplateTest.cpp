// A window's controls put back as they were built: each kind of control is
// changed the way a user or a handler changes it, and Restore brings back
// what Record noted, without a signal to the window; a kept control and a control made
// later stay as they are.
#include "platform/gui/ControlTemplate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace control_template {

// One kind of control and one way to change it. The function that build returns reads the live
// control, so the same reading can be taken before the change, after it and after Restore.
struct Case {
    const char* what;
    // Builds the control in `window` and answers what it shows.
    std::function<std::function<std::string()>(QDialog& window)> build;
    // Gets only the window and must look the control up again; it has to alter what the reading
    // shows, or the test stops.
    std::function<void(QDialog& window)> change;
};

// Gives the first child of type T, at any depth, so it suits windows with one such control. The
// cases with two radio buttons pick theirs by position instead. It gives null when there is none,
// which the callers do not check.
template <class T>
T* Only(QDialog& w)
{
    return w.findChild<T*>();
}

TEST(ControlTemplateTest, EachKindOfControlShowsItsTemplateAgain)
{
    const Case cases[] = {
        {"an edit's text and read-only",
         [](QDialog& w) {
             auto* e = new QLineEdit("10", &w);
             return [e] { return e->text().toStdString() + (e->isReadOnly() ? " ro" : ""); };
         },
         [](QDialog& w) {
             // The reading goes from "10" to "25 ro", so both the text and the read-only state
             // must come back.
             Only<QLineEdit>(w)->setText("25");
             Only<QLineEdit>(w)->setReadOnly(true);
         }},
        {"a multi-line text",
         [](QDialog& w) {
             auto* e = new QPlainTextEdit(&w);
             return [e] { return e->toPlainText().toStdString(); };
         },
         [](QDialog& w) { Only<QPlainTextEdit>(w)->setPlainText("wait=5"); }},
        {"a tick",
         [](QDialog& w) {
             auto* b = new QCheckBox("chart", &w);
             // Ticked before Record, so the template differs from a new check box, which starts
             // clear.
             b->setChecked(true);
             return [b] { return std::string(b->isChecked() ? "ticked" : "clear"); };
         },
         [](QDialog& w) { Only<QCheckBox>(w)->setChecked(false); }},
        {"a group of radio buttons none of which the template ticks",
         [](QDialog& w) {
             // A button group is exclusive by default, and Qt ignores setChecked(false) on the
             // ticked button of such a group. Going back from "01" to "00" therefore takes more
             // than unticking b.
             auto* g = new QButtonGroup(&w);
             auto* a = new QRadioButton("a", &w);
             auto* b = new QRadioButton("b", &w);
             g->addButton(a);
             g->addButton(b);
             return [a, b] { return std::to_string(a->isChecked()) + std::to_string(b->isChecked()); };
         },
         [](QDialog& w) { w.findChildren<QRadioButton*>().at(1)->setChecked(true); }},
        {"radio buttons on their own, the first ticked",
         [](QDialog& w) {
             // With no group, radio buttons of one parent exclude each other: ticking b clears a,
             // and the reading goes from "10" to "01".
             auto* a = new QRadioButton("a", &w);
             auto* b = new QRadioButton("b", &w);
             a->setChecked(true);
             return [a, b] { return std::to_string(a->isChecked()) + std::to_string(b->isChecked()); };
         },
         [](QDialog& w) { w.findChildren<QRadioButton*>().at(1)->setChecked(true); }},
        {"an editable combo box's entries and typed text",
         [](QDialog& w) {
             auto* c = new QComboBox(&w);
             c->setEditable(true);
             c->addItems({"1", "10", "100"});
             // On an editable box this sets only the typed text. The index stays at 0, the entry
             // "1", so the reading is "3:0:10" and the index alone cannot bring the text back.
             c->setCurrentText("10");
             return [c] {
                 std::string s = std::to_string(c->count()) + ":" + std::to_string(c->currentIndex());
                 return s + ":" + c->currentText().toStdString();
             };
         },
         [](QDialog& w) {
             Only<QComboBox>(w)->addItem("1000");
             Only<QComboBox>(w)->setEditText("25");
         }},
        {"a list's items and its current row",
         [](QDialog& w) {
             auto* l = new QListWidget(&w);
             l->addItems({"a", "b"});
             return [l] { return std::to_string(l->count()) + ":" + std::to_string(l->currentRow()); };
         },
         [](QDialog& w) {
             Only<QListWidget>(w)->addItem("c");
             // Row 2 is the item just added, so the item count and the current row have to go back
             // together.
             Only<QListWidget>(w)->setCurrentRow(2);
         }},
        {"a spin box's range and value",
         [](QDialog& w) {
             auto* s = new QSpinBox(&w);
             s->setRange(0, 10);
             s->setValue(3);
             return [s] { return std::to_string(s->maximum()) + ":" + std::to_string(s->value()); };
         },
         [](QDialog& w) {
             // The range is widened first, because setValue holds a value within the range: under
             // 0 to 10, the 40 would become 10.
             Only<QSpinBox>(w)->setRange(0, 50);
             Only<QSpinBox>(w)->setValue(40);
         }},
        {"a scroll bar's range and value",
         [](QDialog& w) {
             auto* s = new QScrollBar(Qt::Horizontal, &w);
             // A range of 0 to 0 leaves 0 as the one possible value; the reading goes from "0:0"
             // to "127:60" and must return.
             s->setRange(0, 0);
             return [s] { return std::to_string(s->maximum()) + ":" + std::to_string(s->value()); };
         },
         [](QDialog& w) {
             Only<QScrollBar>(w)->setRange(0, 127);
             Only<QScrollBar>(w)->setValue(60);
         }},
        {"a label, greyed and hidden",
         [](QDialog& w) {
             auto* l = new QLabel("Status", &w);
             return [l] {
                 // isHidden tells whether the label itself is hidden. isVisible would not do here,
                 // since it is false for every control once the window is hidden.
                 return l->text().toStdString() + (l->isEnabled() ? "" : " greyed") + (l->isHidden() ? " hidden" : "");
             };
         },
         [](QDialog& w) {
             Only<QLabel>(w)->setText("AutoExec End!");
             Only<QLabel>(w)->setEnabled(false);
             Only<QLabel>(w)->hide();
         }},
        {"the window's title",
         [](QDialog& w) {
             w.setWindowTitle("Auto Exec by sequencer");
             return [&w] { return w.windowTitle().toStdString(); };
         },
         [](QDialog& w) { w.setWindowTitle("other"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so the lookups by type meet no control of another case.
        QDialog window;
        const auto shows = c.build(window);
        // Needed before the first reading: a child made before its window is shown counts as
        // hidden until then, and the label would be recorded so.
        window.show();  // the window has been shown once
        dialogs::ControlTemplate t;
        t.Record(window);
        const std::string built = shows();
        c.change(window);
        // Guards the last check: if the change had no effect, equal readings after Restore would
        // prove nothing.
        ASSERT_NE(shows(), built);
        // Restore runs on a hidden window, so putting the controls back must not depend on their
        // being on the screen.
        window.hide();
        t.Restore();
        EXPECT_EQ(shows(), built);
    }
}

TEST(ControlTemplateTest, AKeptControlAndAControlMadeLaterKeepWhatTheyShow)
{
    QDialog window;
    auto* kept = new QLineEdit("1.00", &window);
    // The ordinary control of the three; its going back to empty shows that Restore did its work
    // while the other two were left alone.
    auto* plain = new QLineEdit("", &window);
    dialogs::ControlTemplate t;
    // Marked before Record runs, while the edit still shows "1.00".
    t.Keep(*kept);
    t.Record(window);
    // Made after Record, so the template has noted nothing about it.
    auto* later = new QLineEdit("made later", &window);
    kept->setText("2.50");
    plain->setText("typed");
    later->setText("changed");
    t.Restore();
    EXPECT_EQ(kept->text().toStdString(), "2.50");
    EXPECT_EQ(plain->text().toStdString(), "");
    EXPECT_EQ(later->text().toStdString(), "changed");
}

TEST(ControlTemplateTest, NoSignalReachesTheWindowWhileItsControlsGoBack)
{
    QDialog window;
    auto* edit = new QLineEdit("", &window);
    auto* box = new QCheckBox("Monitoring in Folder", &window);
    auto* combo = new QComboBox(&window);
    // Filling an empty combo box makes its first entry current, so index 0 is what Record notes.
    combo->addItems({"a", "b"});
    dialogs::ControlTemplate t;
    t.Record(window);
    edit->setText("x");
    box->setChecked(true);
    combo->setCurrentIndex(1);
    // The connections are made after the changes above, so the count covers Restore alone. All
    // three controls differ from the template by now, so setting them back with signals on would
    // be heard.
    int heard = 0;
    QObject::connect(edit, &QLineEdit::textChanged, [&] { ++heard; });
    QObject::connect(box, &QCheckBox::toggled, [&] { ++heard; });
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++heard; });
    t.Restore();
    EXPECT_EQ(heard, 0);
    // Silence is not enough, as a Restore that did nothing would be silent too; these checks show
    // that the values did go back.
    EXPECT_EQ(edit->text().toStdString(), "");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(combo->currentIndex(), 0);
}

}  // namespace control_template
