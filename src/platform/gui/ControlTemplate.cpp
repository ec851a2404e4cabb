/*
 * Notes what a window's controls hold and puts it back later, as often as asked. Record builds a
 * fresh State, whose Walk and Note call each other down the widget tree; Note stores the
 * attributes common to widgets and asks KindOf for a closure that holds the rest. Restore runs
 * through the stored list in the order it was made, parents before their children, with the
 * control's signals blocked meanwhile. QPointers let controls be destroyed in between, and the
 * closures keep their own item clones, so repeated restores start from the same content.
 */
#include "platform/gui/ControlTemplate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dialogs {

namespace {

// One control's noted state: what every widget has, then what its kind has.
struct Control {
    // Turns null when the widget is destroyed; Restore then skips the entry.
    QPointer<QWidget> widget;
    bool enabled = true;
    bool hidden = false;
    QString styleSheet;
    // Empty when the kind has nothing more to put back, so it is tested before the call.
    std::function<void()> restoreKind;
};

// Both attributes are needed: a child of a window not yet shown is hidden too, but without an
// explicit call, and must not count as hidden on purpose.
bool HiddenOnPurpose(const QWidget& w)
{
    return w.testAttribute(Qt::WA_WState_ExplicitShowHide) && w.testAttribute(Qt::WA_WState_Hidden);
}

// A check set as noted, also an uncheck within an exclusive group (which
// the group would refuse).
void SetCheck(QAbstractButton& b, bool on)
{
    if (b.isChecked() == on)
        return;
    if (on) {
        b.setChecked(true);
        return;
    }
    // A QButtonGroup and autoExclusive each refuse to uncheck the checked button, so whichever is
    // on is lifted for the uncheck and put back after it.
    QButtonGroup* group = b.group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = b.autoExclusive();
    if (groupExclusive)
        group->setExclusive(false);
    if (autoExclusive)
        b.setAutoExclusive(false);
    b.setChecked(false);
    if (autoExclusive)
        b.setAutoExclusive(true);
    if (groupExclusive)
        group->setExclusive(true);
}

// Copies are needed because a view deletes its own items when cleared. They are shared pointers
// since std::function requires a copyable closure. A null item stays as a null entry, so positions
// still match.
template <class Item>
std::vector<std::shared_ptr<Item>> Clones(const std::vector<Item*>& items)
{
    std::vector<std::shared_ptr<Item>> out;
    for (Item* i : items) out.emplace_back(i ? i->clone() : nullptr);
    return out;
}

// The restore of `w`'s own kind of state, and whether the widgets inside it
// are its own parts (not controls of the window).
std::function<void()> KindOf(QWidget* w, bool& compound)
{
    // The order of the casts matters: a derived class must be tested before its base, such as
    // QSpinBox before QAbstractSpinBox and QListWidget before QAbstractItemView and
    // QAbstractScrollArea, or the base's branch would take it and lose its content.
    compound = false;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString text = b->text();
        const std::optional<bool> checked = b->isCheckable() ? std::optional<bool>(b->isChecked()) : std::nullopt;
        return [p = QPointer<QAbstractButton>(b), text, checked] {
            if (!p)
                return;
            if (p->text() != text)
                p->setText(text);
            if (checked && p->isCheckable()) {
                QButtonGroup* group = p->group();
                // The group sends signals of its own, which Restore's blocker on the button does
                // not stop. A null group is accepted.
                const QSignalBlocker groupBlock(group);
                SetCheck(*p, *checked);
            }
        };
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QString text = l->text();
        const QPixmap picture = l->pixmap();
        return [p = QPointer<QLabel>(l), text, picture] {
            if (!p)
                return;
            // A label shows either a picture or text. The picture is checked besides the text
            // because a label that was built empty and now shows a picture has equal, empty texts,
            // yet still needs setText to drop the picture.
            if (!picture.isNull())
                p->setPixmap(picture);
            else if (p->text() != text || !p->pixmap().isNull())
                p->setText(text);
        };
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const QString text = e->text();
        const bool readOnly = e->isReadOnly();
        return [p = QPointer<QLineEdit>(e), text, readOnly] {
            if (!p)
                return;
            if (p->text() != text)
                p->setText(text);
            p->setReadOnly(readOnly);
        };
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        compound = true;
        const QString text = e->toPlainText();
        const bool readOnly = e->isReadOnly();
        return [p = QPointer<QPlainTextEdit>(e), text, readOnly] {
            if (!p)
                return;
            if (p->toPlainText() != text)
                p->setPlainText(text);
            p->setReadOnly(readOnly);
        };
    }
    if (auto* e = qobject_cast<QTextEdit*>(w)) {
        compound = true;
        const QString html = e->toHtml();
        const bool readOnly = e->isReadOnly();
        return [p = QPointer<QTextEdit>(e), html, readOnly] {
            if (!p)
                return;
            p->setHtml(html);
            p->setReadOnly(readOnly);
        };
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        compound = true;
        struct Entry {
            QString text;
            QIcon icon;
            QVariant data;
        };
        std::vector<Entry> entries;
        for (int i = 0; i < c->count(); ++i) entries.push_back({c->itemText(i), c->itemIcon(i), c->itemData(i)});
        const int current = c->currentIndex();
        const QString typed = c->isEditable() ? c->currentText() : QString();
        return [p = QPointer<QComboBox>(c), entries, current, typed] {
            if (!p)
                return;
            // The entries are rebuilt only when the count, a text or a data value differs.
            bool same = p->count() == int(entries.size());
            for (int i = 0; same && i < p->count(); ++i)
                same = p->itemText(i) == entries[std::size_t(i)].text &&
                       p->itemData(i) == entries[std::size_t(i)].data;
            if (!same) {
                p->clear();
                for (const Entry& e : entries) p->addItem(e.icon, e.text, e.data);
            }
            // Needed after a rebuild too, since adding to an empty combo box selects its first
            // entry; -1 selects none.
            p->setCurrentIndex(current);
            // Comes after setCurrentIndex, which overwrites the edit text with the entry's own.
            if (p->isEditable())
                p->setEditText(typed);
        };
    }
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        compound = true;
        const int lo = s->minimum(), hi = s->maximum(), step = s->singleStep(), value = s->value();
        return [p = QPointer<QSpinBox>(s), lo, hi, step, value] {
            if (!p)
                return;
            // The range goes first because setValue clamps to it: with 0 to 100 still in force, a
            // noted 300 would end as 100.
            p->setRange(lo, hi);
            p->setSingleStep(step);
            p->setValue(value);
        };
    }
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
        compound = true;
        const int decimals = s->decimals();
        const double lo = s->minimum(), hi = s->maximum(), step = s->singleStep(), value = s->value();
        return [p = QPointer<QDoubleSpinBox>(s), decimals, lo, hi, step, value] {
            if (!p)
                return;
            // Decimals come before the range and value, which are rounded to them: 0.125 would not
            // survive a box still set to 2 decimals.
            p->setDecimals(decimals);
            p->setRange(lo, hi);
            p->setSingleStep(step);
            p->setValue(value);
        };
    }
    // Other spin boxes get no restore of their own kind, but count as compound so that Walk does
    // not note their inner edit.
    if (qobject_cast<QAbstractSpinBox*>(w)) {
        compound = true;
        return {};
    }
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
        const int lo = s->minimum(), hi = s->maximum(), single = s->singleStep(), page = s->pageStep(),
                  value = s->value();
        return [p = QPointer<QAbstractSlider>(s), lo, hi, single, page, value] {
            if (!p)
                return;
            p->setRange(lo, hi);
            p->setSingleStep(single);
            p->setPageStep(page);
            p->setValue(value);
        };
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        compound = true;
        std::vector<QListWidgetItem*> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i));
        // Cloned at noting time, as the list's own items may be changed or deleted before the
        // restore.
        auto clones = Clones(items);
        const int current = list->currentRow();
        return [p = QPointer<QListWidget>(list), clones, current] {
            if (!p)
                return;
            // The selection model is a separate object, so blocking the widget alone would let its
            // signals through.
            const QSignalBlocker modelBlock(p->selectionModel());
            p->clear();
            // The list takes ownership of what it is given and deletes it at the next clear, so it
            // gets a clone of the clone and the noted one remains for later restores.
            for (const auto& i : clones) p->addItem(i ? i->clone() : new QListWidgetItem);
            p->setCurrentRow(current);
            if (current < 0)
                p->clearSelection();
        };
    }
    if (auto* table = qobject_cast<QTableWidget*>(w)) {
        compound = true;
        const int rows = table->rowCount(), columns = table->columnCount();
        std::vector<QTableWidgetItem*> items;
        // Row by row; a cell without an item gives null, which keeps its place.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) items.push_back(table->item(r, c));
        auto clones = Clones(items);
        const int row = table->currentRow(), column = table->currentColumn();
        return [p = QPointer<QTableWidget>(table), rows, columns, clones, row, column] {
            if (!p)
                return;
            const QSignalBlocker modelBlock(p->selectionModel());
            // Leaves the header items alone; they are not noted.
            p->clearContents();
            p->setRowCount(rows);
            p->setColumnCount(columns);
            // The index follows the order of noting: with 3 columns, row 2 and column 1 is entry 2
            // * 3 + 1 = 7. Cells noted as null stay empty.
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    if (const auto& i = clones[std::size_t(r * columns + c)])
                        p->setItem(r, c, i->clone());
            p->clearSelection();
            // NoUpdate moves the current cell without selecting it, so the selection stays
            // cleared.
            p->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
        };
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        compound = true;
        std::vector<QTreeWidgetItem*> items;
        // Top-level items are enough, since QTreeWidgetItem::clone copies the children as well.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) items.push_back(tree->topLevelItem(i));
        auto clones = Clones(items);
        return [p = QPointer<QTreeWidget>(tree), clones] {
            if (!p)
                return;
            const QSignalBlocker modelBlock(p->selectionModel());
            p->clear();
            for (const auto& i : clones)
                if (i)
                    p->addTopLevelItem(i->clone());
        };
    }
    if (qobject_cast<QAbstractItemView*>(w)) {
        compound = true;
        return {};
    }
    // A scroll area's content holds controls of the window (Walk notes
    // them); its scroll bars are its own.
    if (qobject_cast<QScrollArea*>(w))
        return {};
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QTabBar*>(w)) {
        compound = true;
        return {};
    }
    // Not compound: the widgets inside a group box are controls of the window and are noted one by
    // one.
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const QString title = g->title();
        const std::optional<bool> checked = g->isCheckable() ? std::optional<bool>(g->isChecked()) : std::nullopt;
        return [p = QPointer<QGroupBox>(g), title, checked] {
            if (!p)
                return;
            if (p->title() != title)
                p->setTitle(title);
            if (checked && p->isCheckable())
                p->setChecked(*checked);
        };
    }
    // Also not compound, so Walk goes on through the inner stacked widget to the controls on the
    // pages.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        const int current = tabs->currentIndex();
        return [p = QPointer<QTabWidget>(tabs), current] {
            if (p)
                p->setCurrentIndex(current);
        };
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
        if (qobject_cast<QTabWidget*>(stack->parentWidget()))
            return {};  // its tab widget's page
        const int current = stack->currentIndex();
        return [p = QPointer<QStackedWidget>(stack), current] {
            if (p)
                p->setCurrentIndex(current);
        };
    }
    if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        const int lo = bar->minimum(), hi = bar->maximum(), value = bar->value();
        return [p = QPointer<QProgressBar>(bar), lo, hi, value] {
            if (!p)
                return;
            p->setRange(lo, hi);
            p->setValue(value);
        };
    }
    return {};
}

}  // namespace

struct ControlTemplate::State {
    QPointer<QWidget> window;
    // A copy taken by Record; a later Keep has no effect until the next Record.
    std::vector<QPointer<QWidget>> kept;
    QString title;
    std::vector<Control> controls;

    // Visits direct children only; the depth comes from Note calling back. Child windows and
    // objects that are not widgets are passed over.
    void Walk(QWidget& parent)
    {
        // A scroll area's controls are those of its content.
        if (auto* area = qobject_cast<QScrollArea*>(&parent)) {
            if (QWidget* content = area->widget())
                Note(*content);
            return;
        }
        for (QObject* child : parent.children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isWindow())
                continue;
            Note(*w);
        }
    }
    void Note(QWidget& w)
    {
        // Returning here also leaves out everything inside the kept control, as Walk is never
        // called on it.
        for (const QPointer<QWidget>& k : kept)
            if (k == &w)
                return;
        bool compound = false;
        Control c;
        c.widget = &w;
        // ForceDisabled marks a widget disabled by itself. isEnabled() would also be false for a
        // child of a disabled group box, and Restore would then disable that child for good.
        c.enabled = !w.testAttribute(Qt::WA_ForceDisabled);
        c.hidden = HiddenOnPurpose(w);
        c.styleSheet = w.styleSheet();
        c.restoreKind = KindOf(&w, compound);
        // Stored before its children are walked, so at the restore a stacked widget switches its
        // page before the pages' own noted visibility is applied.
        controls.push_back(std::move(c));
        if (!compound)
            Walk(w);
    }
};

// Defined here, where State is complete, as the unique_ptr needs that to delete it.
ControlTemplate::ControlTemplate() = default;
ControlTemplate::~ControlTemplate() = default;

// Starts from a new State, so a repeated call replaces the earlier notes.
void ControlTemplate::Record(QWidget& window)
{
    m_state = std::make_unique<State>();
    m_state->window = &window;
    m_state->kept = m_kept;
    m_state->title = window.windowTitle();
    m_state->Walk(window);
}

void ControlTemplate::Keep(QWidget& control) { m_kept.emplace_back(&control); }

bool ControlTemplate::Recorded() const { return m_state != nullptr; }

void ControlTemplate::Restore()
{
    if (!m_state || !m_state->window)
        return;
    QWidget& window = *m_state->window;
    if (window.windowTitle() != m_state->title)
        window.setWindowTitle(m_state->title);
    for (const Control& c : m_state->controls) {
        QWidget* w = c.widget;
        if (!w)
            continue;
        // Holds to the end of this turn of the loop, covering the steps below as well as the
        // closure.
        const QSignalBlocker block(w);
        if (c.restoreKind)
            c.restoreKind();
        // Compared first because setting a style sheet makes Qt style the widget again, even with
        // the same text.
        if (w->styleSheet() != c.styleSheet)
            w->setStyleSheet(c.styleSheet);
        // The two flags have opposite senses, so equality means a change is due: ForceDisabled
        // true with enabled noted as true calls setEnabled(true).
        if (w->testAttribute(Qt::WA_ForceDisabled) == c.enabled)
            w->setEnabled(c.enabled);
        // A widget noted as not hidden is shown only if it was hidden explicitly since; otherwise
        // it goes on following its parent's visibility.
        if (c.hidden)
            w->hide();
        else if (HiddenOnPurpose(*w))
            w->setVisible(true);
    }
}

}  // namespace dialogs
