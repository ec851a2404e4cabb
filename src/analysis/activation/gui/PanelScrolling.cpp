#include "analysis/activation/gui/PanelScrolling.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace panelscroll {

namespace {

// Asks for the panel's whole size and the vertical bar's room, as its least
// too (a plain scroll area asks for far less, and a window's first size is
// bounded by less than the screen): the window is as tall as the panel, and
// where the screen is lower the screen's rules shrink the window and the area
// scrolls (sideways too where the screen is narrower than the window).
class PanelArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        return widget() ? widget()->size() + QSize(BarRoom(), 0) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The bar's room is kept and the area grows no wider, so the controls
    // beside it never move.
    void FitWidth()
    {
        if (widget())
            setMaximumWidth(sizeHint().width());
        updateGeometry();
    }

protected:
    // The text fitting of a window that shows grows the panel (whose controls
    // grew) and then the viewport as well, as it grows a hand-placed box; a
    // viewport taller than the area would hide the panel's foot, so the area
    // keeps it to its own size and scrolls to all of the panel.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            viewport()->setMinimumSize(0, 0);
        return QScrollArea::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool done = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize) {
            FitWidth();
            // The window takes the new size at once, before the screen's
            // rules bound it to the screen as it shows.
            if (QLayout* layout = window()->layout())
                layout->activate();
        }
        return done;
    }

private:
    int BarRoom() const { return verticalScrollBar()->sizeHint().width(); }
};

// The column's area: asks for the column's whole size and the bar's room, as
// its least too, and follows the column when it asks for more (its texts are
// fitted when the window shows).
class ColumnArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) +
               QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool done = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return done;
    }
};

}  // namespace

QWidget* ScrollingColumn(QLayout* column, QWidget* parent)
{
    auto* area = new ColumnArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget(area);
    // The column keeps the place it had in the window's layout.
    column->setContentsMargins(0, 0, 0, 0);
    box->setLayout(column);
    area->setWidget(box);
    return area;
}

QWidget* Scrolling(QWidget* panel)
{
    auto* area = new PanelArea(panel->parentWidget());
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setWidget(panel);
    area->FitWidth();
    return area;
}

}  // namespace panelscroll
