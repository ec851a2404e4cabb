#include "platform/gui/ReadableWindows.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVariant>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dialogs {

namespace {

// The text a control draws: "&&" is an ampersand, a single "&" marks the
// mnemonic and takes no room.
QString Drawn(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

QSize TextSize(const QFontMetrics& fm, const QString& text)
{
    if (!text.contains('\n'))
        return QSize(fm.horizontalAdvance(text), fm.height());
    return fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, text)
        .size();
}

QSize Lack(const QSize& need, const QRect& room)
{
    return QSize(std::max(0, need.width() - room.width()), std::max(0, need.height() - room.height()));
}

QSize LabelLack(const QLabel& l)
{
    if (l.text().isEmpty() || !l.pixmap().isNull())
        return QSize(0, 0);
    const int m = l.margin();
    const QRect room = l.contentsRect().adjusted(m, m, -m, -m);
    const bool rich =
        l.textFormat() == Qt::RichText || (l.textFormat() == Qt::AutoText && Qt::mightBeRichText(l.text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l.font());
        doc.setDocumentMargin(0);
        doc.setHtml(l.text());
        if (l.wordWrap())
            doc.setTextWidth(room.width());
        return Lack(QSize(l.wordWrap() ? 0 : int(doc.idealWidth() + 0.999), int(doc.size().height() + 0.999)),
                    room);
    }
    const QFontMetrics fm(l.font());
    const QString text = l.buddy() ? Drawn(l.text()) : l.text();
    if (l.wordWrap()) {
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, room.width()), 100000),
                                        int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text);
        return Lack(QSize(0, r.height()), room);
    }
    return Lack(TextSize(fm, text), room);
}

QSize ButtonLack(const QAbstractButton& b)
{
    if (qobject_cast<const QToolButton*>(&b) || b.text().isEmpty())
        return QSize(0, 0);
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    opt.icon = b.icon();
    opt.iconSize = b.iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&b))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&b))
        element = QStyle::SE_RadioButtonContents;
    else if (auto* p = qobject_cast<const QPushButton*>(&b); p && p->isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    QSize need = TextSize(QFontMetrics(b.font()), Drawn(b.text()));
    if (!b.icon().isNull())
        need.rwidth() += b.iconSize().width() + 4;
    return Lack(need, b.style()->subElementRect(element, &opt, &b));
}

QSize GroupBoxLack(const QGroupBox& g)
{
    if (g.title().isEmpty())
        return QSize(0, 0);
    QStyleOptionGroupBox opt;
    opt.initFrom(&g);
    opt.text = g.title();
    opt.lineWidth = 1;
    opt.textAlignment = g.alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g.isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g.isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect label = g.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &g);
    // Room on the right as on the left of the title.
    return QSize(std::max(0, label.right() + 1 + label.left() - g.width()), 0);
}

QSize ComboLack(const QComboBox& c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(&c);
    opt.editable = c.isEditable();
    opt.currentText = c.currentText();
    opt.frame = c.hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect room = c.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &c);
    const QFontMetrics fm(c.font());
    return Lack(QSize(fm.horizontalAdvance(c.currentText()), fm.height()), room);
}

QSize LineEditLack(const QLineEdit& e)
{
    QStyleOptionFrame opt;
    opt.initFrom(&e);
    opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
    // The edit keeps 2 pixels on either side of its text.
    const QRect room = e.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &opt, &e)
                           .marginsRemoved(e.textMargins())
                           .adjusted(2, 0, -2, 0);
    const QFontMetrics fm(e.font());
    const QString shown = e.echoMode() == QLineEdit::Normal ? e.text() : QString();
    return Lack(QSize(fm.horizontalAdvance(shown), fm.height()), room);
}

QSize SpinBoxLack(const QAbstractSpinBox& s)
{
    QStyleOptionSpinBox opt;
    opt.initFrom(&s);
    opt.frame = s.hasFrame();
    opt.subControls = QStyle::SC_All;
    opt.buttonSymbols = s.buttonSymbols();
    const QRect room =
        s.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, &s).adjusted(2, 0, -2, 0);
    const QFontMetrics fm(s.font());
    return Lack(QSize(fm.horizontalAdvance(s.text()), fm.height()), room);
}

// Controls whose inner parts are their own business.
bool IsControl(const QWidget& w)
{
    return qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QLabel*>(&w) ||
           qobject_cast<const QComboBox*>(&w) || qobject_cast<const QLineEdit*>(&w) ||
           qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QAbstractSlider*>(&w) ||
           (qobject_cast<const QAbstractScrollArea*>(&w) && !qobject_cast<const QScrollArea*>(&w));
}

// Parents that place their children themselves (layouts, pages, docks,
// splitters): their children keep their places; only hand-placed boxes
// among them are fitted.
bool ArrangesItsChildren(const QWidget& w)
{
    return w.layout() || qobject_cast<const QMainWindow*>(&w) || qobject_cast<const QSplitter*>(&w) ||
           qobject_cast<const QTabWidget*>(&w) || qobject_cast<const QAbstractScrollArea*>(&w);
}

// Labels on one line and buttons with a text.
bool KeepsItsTextWidth(const QWidget& w)
{
    if (auto* l = qobject_cast<const QLabel*>(&w))
        return !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull();
    if (auto* b = qobject_cast<const QAbstractButton*>(&w))
        return !qobject_cast<const QToolButton*>(&w) && !b->text().isEmpty();
    return false;
}

// Points where a column (row) of extra room goes in: at coordinate p, the
// amount; every coordinate at or after p moves by the sum of the amounts at
// or before it.
class Insertions {
public:
    void Add(int at, int amount)
    {
        if (amount > 0)
            m_at[at] = std::max(m_at[at], amount);
    }
    bool Empty() const { return m_at.empty(); }
    int Shift(int coordinate) const
    {
        int s = 0;
        for (const auto& [at, amount] : m_at) {
            if (at > coordinate)
                break;
            s += amount;
        }
        return s;
    }

private:
    std::map<int, int> m_at;
};

void SetGrownGeometry(QWidget& w, const QRect& r)
{
    if (w.maximumWidth() < r.width() || w.maximumHeight() < r.height())
        w.setMaximumSize(std::max(w.maximumWidth(), r.width()), std::max(w.maximumHeight(), r.height()));
    w.setGeometry(r);
}

std::vector<QWidget*> ChildWidgets(const QWidget& parent)
{
    std::vector<QWidget*> out;
    for (QObject* o : parent.children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            out.push_back(w);
    return out;
}

QSize Fit(QWidget& w);

// A box or frame drawn behind the controls it surrounds.
bool IsFrame(const QWidget& w)
{
    if (qobject_cast<const QGroupBox*>(&w))
        return true;
    if (auto* l = qobject_cast<const QLabel*>(&w))
        return l->text().isEmpty() && l->pixmap().isNull() && l->frameShape() != QFrame::NoFrame;
    return std::string(w.metaObject()->className()) == "QFrame";
}

// The few pixels by which a layout's rectangles overlap (controls that
// share an edge row, a control on its box's edge) go: the upper (left)
// control ends where the next begins, and a box takes in a control that
// sticks out of it by no more than that.
void MendEdgeOverlaps(const std::vector<QWidget*>& children)
{
    constexpr int kEdge = 4;
    for (std::size_t i = 0; i < children.size(); ++i)
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            QWidget* a = children[i];
            QWidget* b = children[j];
            const QRect ga = a->geometry(), gb = b->geometry();
            const QRect common = ga & gb;
            if (common.isEmpty())
                continue;
            const bool frameA = IsFrame(*a), frameB = IsFrame(*b);
            if (frameA != frameB) {
                QWidget* box = frameA ? a : b;
                const QRect g = box->geometry(), both = ga | gb;
                if (!g.contains(both) && both.left() >= g.left() - kEdge && both.top() >= g.top() - kEdge &&
                    both.right() <= g.right() + kEdge && both.bottom() <= g.bottom() + kEdge)
                    box->setGeometry(both);
                continue;
            }
            if (frameA)
                continue;
            if (common.height() <= kEdge && common.width() > common.height()) {
                QWidget* upper = ga.top() <= gb.top() ? a : b;
                upper->setGeometry(upper->geometry().adjusted(0, 0, 0, -common.height()));
            } else if (common.width() <= kEdge && common.height() > common.width()) {
                QWidget* left = ga.left() <= gb.left() ? a : b;
                left->setGeometry(left->geometry().adjusted(0, 0, -common.width(), 0));
            }
        }
}

// A hand-placed box or page: fits what it holds, then gives each child the
// room it lacks by columns and rows; returns how much the box itself must
// grow.
QSize FitPlaced(QWidget& box)
{
    Insertions columns, rows;
    const std::vector<QWidget*> children = ChildWidgets(box);
    MendEdgeOverlaps(children);
    for (QWidget* c : children) {
        if (c->isHidden() && c->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        const QSize lack = IsControl(*c) ? MissingTextRoom(*c) : Fit(*c).expandedTo(MissingTextRoom(*c));
        const QRect g = c->geometry();
        columns.Add(g.x() + g.width(), lack.width());
        rows.Add(g.y() + g.height(), lack.height());
    }
    if (columns.Empty() && rows.Empty())
        return QSize(0, 0);
    for (QWidget* c : children) {
        const QRect g = c->geometry();
        const int left = g.x() + columns.Shift(g.x()), right = g.x() + g.width() + columns.Shift(g.x() + g.width());
        const int top = g.y() + rows.Shift(g.y()), bottom = g.y() + g.height() + rows.Shift(g.y() + g.height());
        if (QRect(left, top, right - left, bottom - top) != g)
            SetGrownGeometry(*c, QRect(left, top, right - left, bottom - top));
    }
    return QSize(columns.Shift(box.width()), rows.Shift(box.height()));
}

// Fits `w` and what it holds; returns how much `w` must grow (only a
// hand-placed box grows; a widget whose parent arranges it gets a larger
// minimum size instead).
QSize Fit(QWidget& w)
{
    if (IsControl(w))
        return QSize(0, 0);
    if (!ArrangesItsChildren(w))
        return FitPlaced(w);
    for (QWidget* c : ChildWidgets(w)) {
        if (IsControl(*c)) {
            // A layout may squeeze a label or button below its text (on a
            // page not shown yet, too): it keeps at least the width it asks for.
            if (w.layout() && KeepsItsTextWidth(*c))
                c->setMinimumWidth(std::max(c->minimumWidth(), c->sizeHint().width()));
            continue;
        }
        const QSize grow = Fit(*c);
        if (grow.width() <= 0 && grow.height() <= 0)
            continue;
        const QSize size = c->size() + grow;
        c->setMinimumSize(c->minimumSize().expandedTo(size));
        SetGrownGeometry(*c, QRect(c->pos(), size));
    }
    return QSize(0, 0);
}

// Our own windows, not the toolkit's standard dialogs (files, messages,
// colours, fonts, progress, printing), which lay themselves out.
bool IsOurWindow(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    for (const char* standard : {"QFileDialog", "QMessageBox", "QColorDialog", "QFontDialog", "QInputDialog",
                                 "QProgressDialog", "QErrorMessage", "QAbstractPrintDialog", "QPageSetupDialog",
                                 "QPrintPreviewDialog", "QWizard"})
        if (w.inherits(standard))
            return false;
    return true;
}

// ---- frames -------------------------------------------------------------------

// Where a window's frame is to stand once it is framed (a QRect), while its
// own frame is not known yet.
constexpr const char* kFrameTarget = "qv_frame_target";

// Set while a window hidden again waits for the window system to show it
// anew: until then the toolkit may still call it exposed (the window system
// has not told it of the hiding), and its frame of the last showing is not
// the one to come.
constexpr const char* kExposureStale = "qv_exposure_stale";

// The widest frame seen on each side (a dialog of fixed size may have no
// handle at its foot where a sizeable window has one): the stand-in for a
// frame not known yet, so that a window shrunk to the screen by it fits.
QMargins& SeenFrames()
{
    static QMargins seen;
    return seen;
}

// Windows the window manager does not frame.
bool Frameless(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    return (w.windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)) || type == Qt::Popup ||
           type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop;
}

// Platforms that draw windows on a screen a window manager may share: on the
// others (offscreen, minimal) no frame ever comes.
bool FramesCanCome()
{
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// The window's own frame: none until it is shown and framed (on a screen a
// window manager may share, once the window is on the screen; elsewhere the
// frame is known as the window shows). From the window system's window: the
// widget's frame geometry may keep a frame of none it read before the window
// manager framed the window. The widget's frame geometry can also keep a
// frame read while the window manager's frame was still being made, smaller
// than the window (a side less than none): the window system's window reads
// it anew, and a frame with such a side is not known yet.
QMargins OwnFrame(const QWidget& w)
{
    const QWindow* handle = w.windowHandle();
    if (!w.isVisible() || !handle || Frameless(w) ||
        (FramesCanCome() && (!handle->isExposed() || w.property(kExposureStale).toBool())))
        return {};
    const QMargins m = handle->frameMargins();
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return {};
    return m;
}

// The 32-bit values of an X window's property (none when it has none or the
// window is gone).
std::vector<std::uint32_t> XProperty(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    std::vector<std::uint32_t> values;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (reply && reply->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    std::free(atom);
    return values;
}

// On X under a window manager that tells each window's frame
// (_NET_FRAME_EXTENTS): the shown window is still to be framed, or is framed
// and the program has not read its frame yet. On a machine whose every core
// is busy either may take seconds; the window is slow to frame then, not
// frameless. A window the window manager keeps iconic (with the window it
// stands above) is framed when it comes back.
bool FrameStillComing(const QWidget& w)
{
    if (!w.isVisible() || w.isMinimized() || QGuiApplication::platformName() != "xcb")
        return false;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A window manager runs: its check window names itself.
    const std::vector<std::uint32_t> check = XProperty(c, root, "_NET_SUPPORTING_WM_CHECK");
    if (check.empty() || XProperty(c, check.front(), "_NET_SUPPORTING_WM_CHECK") != check)
        return false;
    xcb_intern_atom_reply_t* extentsAtom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen("_NET_FRAME_EXTENTS")), "_NET_FRAME_EXTENTS"), nullptr);
    const xcb_atom_t extentsName = extentsAtom ? extentsAtom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(extentsAtom);
    const std::vector<std::uint32_t> supported = XProperty(c, root, "_NET_SUPPORTED");
    if (extentsName == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), extentsName) == supported.end())
        return false;
    const xcb_window_t id = xcb_window_t(w.winId());
    constexpr std::uint32_t kIconicState = 3;
    const std::vector<std::uint32_t> state = XProperty(c, id, "WM_STATE");
    if (!state.empty() && state.front() == kIconicState)
        return false;
    // Not framed yet, or framed with a frame of some size.
    const std::vector<std::uint32_t> extents = XProperty(c, id, "_NET_FRAME_EXTENTS");
    return extents.size() < 4 || std::any_of(extents.begin(), extents.end(), [](std::uint32_t e) { return e != 0; });
}

// Follows a shown window until the window manager has framed it, then places
// it again by its own frame: at the frame place it was given (SetFrameRect),
// inside the screen. A window that is not framed within a second of being
// on the screen (within ten of its showing) has no frame (no window
// manager), unless the window manager says its frame is still to come; the
// watch then ends. What waits for the window's place (a window to put
// beside it) runs then.
class FrameWatch : public QObject {
public:
    static constexpr const char* kName = "qv_frame_watch";

    static void Start(QWidget& window)
    {
        if (Frameless(window) || !FramesCanCome())
            return;
        FrameWatch* watch = Of(window);
        if (!watch)
            watch = new FrameWatch(window);
        watch->m_started.start();
        watch->m_exposed.invalidate();
        watch->m_timer.start(10);
    }

    // The window's frame is still to come.
    static bool Watching(const QWidget& window)
    {
        const FrameWatch* watch = Of(window);
        return watch && watch->m_timer.isActive();
    }

    // Runs `then` once the window stands where it will stay: at once when no
    // frame is to come (no window of the program was ever framed), else when
    // the watch ends.
    static void WhenPlaced(QWidget& window, QObject* context, std::function<void()> then)
    {
        if (!Watching(window) || FrameMargins(window).isNull()) {
            then();
            return;
        }
        Of(window)->m_then.push_back({context, std::move(then)});
    }

private:
    explicit FrameWatch(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(kName);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
    }

    static FrameWatch* Of(const QWidget& window)
    {
        for (QObject* o : window.findChildren<QObject*>(kName, Qt::FindDirectChildrenOnly))
            if (auto* watch = dynamic_cast<FrameWatch*>(o))
                return watch;
        return nullptr;
    }

    void Look()
    {
        const QWindow* handle = m_window.windowHandle();
        const bool exposed = m_window.isVisible() && handle && handle->isExposed();
        if (exposed && !m_exposed.isValid())
            m_exposed.start();
        if (!OwnFrame(m_window).isNull()) {
            // Known now: the stand-in for the frames still to come.
            FrameMargins(m_window);
            End();
            const QVariant target = m_window.property(kFrameTarget);
            m_window.setProperty(kFrameTarget, QVariant());
            // A maximised (or minimised) window keeps its state.
            if (target.isValid() && !(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen |
                                                                  Qt::WindowMinimized))) {
                // A place without a size (MoveFrameTo) keeps the window's size.
                QRect frame = target.toRect();
                if (frame.isEmpty())
                    frame.setSize(FrameRect(m_window).size());
                SetFrameRect(m_window, frame);
            }
            PlaceOnScreen(m_window);
            RunWaiting();
            return;
        }
        // Shown, and no window of the program ever had a frame: none to wait for.
        if (exposed && FrameMargins(m_window).isNull())
            RunWaiting();
        if ((m_exposed.isValid() && m_exposed.elapsed() > 1000) || m_started.elapsed() > 10000) {
            // Slow, not frameless: placed once its frame is known, however
            // long that takes (looked at less often meanwhile).
            if (FrameStillComing(m_window)) {
                m_timer.setInterval(100);
                return;
            }
            End();
            m_window.setProperty(kFrameTarget, QVariant());
            RunWaiting();
        }
    }

    void End() { m_timer.stop(); }

    void RunWaiting()
    {
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
        waiting.swap(m_then);
        for (auto& [context, then] : waiting)
            if (context)
                then();
    }

    QWidget& m_window;
    QTimer m_timer;
    QElapsedTimer m_started, m_exposed;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_then;
};

class ReadableFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange && watched->isWidgetType()) {
            // A shown window named anew (a dialog names its measurement as
            // it shows): its title bar shows the whole title.
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isVisible() && IsOurWindow(*w) && FitTitle(*w) > 0)
                PlaceOnScreen(*w);
            return false;
        }
        if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            // Made narrower than its title by its own code once shown (a
            // map window sized to its picture): widened again once that code
            // is done.
            // Only once it is on the screen: the sizes of its own showing
            // come before the window manager has framed it, and the showing
            // fits its title itself.
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isVisible() && IsOurWindow(*w) && w->windowHandle() &&
                w->windowHandle()->isExposed() && !w->property(kTitleRefit).toBool() && TitleLacks(*w)) {
                w->setProperty(kTitleRefit, true);
                QTimer::singleShot(0, w, [w] {
                    w->setProperty(kTitleRefit, QVariant());
                    if (w->isVisible() && FitTitle(*w) > 0)
                        PlaceOnScreen(*w);
                });
            }
            return false;
        }
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            static_cast<QWidget*>(watched)->setProperty(kExposureStale, true);
            return false;
        }
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            // Shown anew by the window system (the toolkit marks the window
            // exposed before it hands the event on).
            auto* handle = static_cast<QWindow*>(watched);
            if (handle->isExposed())
                if (QWidget* w = QWidget::find(handle->winId()); w && w->isWindow())
                    w->setProperty(kExposureStale, QVariant());
            return false;
        }
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // Tool windows (small control windows) are placed on the screen as well.
        if (!w->isWindow() ||
            (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog && w->windowType() != Qt::Tool))
            return false;
        // Placed again by its frame once the window manager has framed it.
        FrameWatch::Start(*w);
        if (IsOurWindow(*w)) {
            FitTexts(*w);
            if (!w->property(kPlaced).toBool()) {
                w->setProperty(kPlaced, true);
                // After the window's own show handling (a dialog centres
                // itself over its parent there).
                const bool placedByItsCode = w->testAttribute(Qt::WA_Moved);
                QTimer::singleShot(0, w, [w, placedByItsCode] {
                    PlaceFirstShowing(*w, placedByItsCode);
                    PlaceOnScreen(*w);
                });
            }
        }
        PlaceOnScreen(*w);
        return false;
    }

private:
    static constexpr const char* kPlaced = "qv_placed";
    static constexpr const char* kTitleRefit = "qv_title_refit";

    // Narrower than its title needs, where the screen has the room.
    static bool TitleLacks(const QWidget& w)
    {
        if (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return false;
        const QScreen* screen = w.screen();
        if (!screen)
            return false;
        const QMargins m = FrameMargins(w);
        const int widest = screen->availableGeometry().width() - m.left() - m.right();
        return std::min(TitleWidth(w) - m.left() - m.right(), widest) > w.width();
    }

    // A modeless window of another window (not of the main window), left
    // where the toolkit centres it over that window, opens beside it instead
    // of over it. Afterwards every window keeps its place when it is shown
    // again (the toolkit would centre it anew).
    static void PlaceFirstShowing(QWidget& w, bool placedByItsCode, bool framed = false)
    {
        QWidget* owner = w.parentWidget() ? w.parentWidget()->window() : nullptr;
        if (owner && owner != &w && owner->isVisible() && !qobject_cast<QMainWindow*>(owner) && !w.isModal() &&
            !placedByItsCode && FrameRect(*owner).intersects(FrameRect(w)))
            PlaceBeside(w, *owner);
        w.setAttribute(Qt::WA_Moved, true);
        if (!owner || owner == &w || framed)
            return;
        // Its frame and its owner's may still be to come, and with them
        // their places and sizes (the window manager may apply older ones as
        // it frames a window): looked at again once both stand.
        FrameWatch::WhenPlaced(w, &w, [&w, owner = QPointer<QWidget>(owner), placedByItsCode] {
            if (owner)
                FrameWatch::WhenPlaced(*owner, &w, [&w, placedByItsCode] {
                    if (w.isVisible()) {
                        PlaceFirstShowing(w, placedByItsCode, true);
                        PlaceOnScreen(w);
                    }
                });
        });
    }
};

}  // namespace

QSize MissingTextRoom(const QWidget& control)
{
    if (auto* l = qobject_cast<const QLabel*>(&control))
        return LabelLack(*l);
    if (auto* b = qobject_cast<const QAbstractButton*>(&control))
        return ButtonLack(*b);
    if (auto* g = qobject_cast<const QGroupBox*>(&control))
        return GroupBoxLack(*g);
    if (auto* c = qobject_cast<const QComboBox*>(&control))
        return ComboLack(*c);
    if (auto* e = qobject_cast<const QLineEdit*>(&control))
        return LineEditLack(*e);
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(&control))
        return SpinBoxLack(*s);
    return QSize(0, 0);
}

QSize FitTexts(QWidget& window)
{
    QSize grow = Fit(window);
    if (auto* g = qobject_cast<QGroupBox*>(&window))
        grow = grow.expandedTo(GroupBoxLack(*g));
    if (grow.width() > 0 || grow.height() > 0) {
        const QSize size = window.size() + grow;
        if (window.minimumSize() == window.maximumSize())
            window.setFixedSize(size);
        else {
            window.setMaximumSize(window.maximumSize().expandedTo(size));
            if (!window.minimumSize().isEmpty())
                window.setMinimumSize(window.minimumSize() + grow);
            window.resize(size);
        }
    }
    if (window.isWindow())
        grow.rwidth() = std::max(0, grow.width()) + FitTitle(window);
    return grow.expandedTo(QSize(0, 0));
}

int TitleWidth(const QWidget& window)
{
    if (window.windowTitle().isEmpty())
        return 0;
    // The bar is as high as the window manager's frame above the window
    // once it is known.
    return TitleWidth(window, FrameMargins(window).top());
}

int TitleWidth(const QWidget& window, int barHeight)
{
    // "[*]" marks where a modified window shows its asterisk.
    QString title = window.windowTitle();
    title.replace("[*]", window.isWindowModified() ? "*" : "");
    if (title.isEmpty())
        return 0;
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics fm(font);
    // At least a line of the font with a little room.
    const int bar = std::max(barHeight, fm.height() + 8);
    return fm.horizontalAdvance(title) + 2 * (fm.averageCharWidth() + 3 * bar);
}

int FitTitle(QWidget& window)
{
    if (!window.isWindow() || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen |
                                                       Qt::WindowMinimized)))
        return 0;
    const QScreen* screen = window.screen();
    if (!screen)
        return 0;
    const QMargins m = FrameMargins(window);
    // The client width whose frame is as wide as the screen's free area.
    const int widest = screen->availableGeometry().width() - m.left() - m.right();
    const int want = std::min(TitleWidth(window) - m.left() - m.right(), widest);
    if (want <= window.width())
        return 0;
    const int grow = want - window.width();
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(want, window.height());
    else {
        window.setMaximumWidth(std::max(window.maximumWidth(), want));
        window.resize(want, window.height());
    }
    return grow;
}

QMargins FrameMargins(const QWidget& window)
{
    if (Frameless(window))
        return {};
    QMargins& seen = SeenFrames();
    const auto note = [&seen](const QMargins& m) {
        seen = QMargins(std::max(seen.left(), m.left()), std::max(seen.top(), m.top()),
                        std::max(seen.right(), m.right()), std::max(seen.bottom(), m.bottom()));
    };
    const QMargins own = OwnFrame(window);
    if (!own.isNull()) {
        note(own);
        return own;
    }
    // None noted yet (the watches of the framed windows may still be behind
    // on a busy machine): the frames of the program's windows on the screen.
    if (seen.isNull())
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w != &window && !Frameless(*w))
                note(OwnFrame(*w));
    return seen;
}

QRect FrameRect(const QWidget& window)
{
    return window.geometry().marginsAdded(FrameMargins(window));
}

void SetFrameRect(QWidget& window, const QRect& frame)
{
    const QMargins m = FrameMargins(window);
    if (m.isNull() && !window.testAttribute(Qt::WA_WState_Created)) {
        // No frame known and the window not made yet: until it is made its
        // position is its frame's, so the window manager puts the frame
        // there; the size is the client's until the frame is known.
        window.resize(frame.size());
        window.move(frame.topLeft());
    } else {
        window.setGeometry(frame.marginsRemoved(m));
    }
    if (!OwnFrame(window).isNull() || Frameless(window) || !FramesCanCome()) {
        window.setProperty(kFrameTarget, QVariant());
        return;
    }
    window.setProperty(kFrameTarget, frame);
    FrameWatch::Start(window);
}

namespace {

// The title bar of a shown window's frame `frame` (the frame's top margin:
// the bar and the border above it).
QRect TitleBarOf(const QWidget& window, const QRect& frame)
{
    return QRect(frame.left(), frame.top(), frame.width(), FrameMargins(window).top());
}

// The title bars a side window `window` leaves free: its owner's (at
// `ownerFrame`, where it is about to stand) and every shown main window's.
std::vector<QRect> TitleBarsToKeepFree(const QWidget& window, const QWidget* owner, const QRect& ownerFrame)
{
    std::vector<QRect> bars;
    if (owner && owner != &window && owner->isVisible())
        bars.push_back(TitleBarOf(*owner, ownerFrame));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w != owner && qobject_cast<QMainWindow*>(w) && w->isVisible() && !w->isMinimized())
            bars.push_back(TitleBarOf(*w, FrameRect(*w)));
    std::erase_if(bars, [](const QRect& bar) { return bar.isEmpty(); });
    return bars;
}

// `frame` moved down below every title bar of `bars` it covers, inside
// `area`; as it was where the bars leave it no room.
QRect ClearOfTitleBars(const QRect& frame, const std::vector<QRect>& bars, const QRect& area)
{
    QRect r = frame;
    // Each round moves it below one more bar: it ends after as many rounds.
    for (std::size_t round = 0; round <= bars.size(); ++round) {
        int top = r.top();
        for (const QRect& bar : bars)
            if (r.intersects(bar))
                top = std::max(top, bar.bottom() + 1);
        if (top == r.top())
            return r.bottom() <= area.bottom() ? r : frame;
        r.moveTop(top);
    }
    return frame;
}

// A window that stands beside another (a side window, a panel, a map):
// shown without a modal loop, and not a main window itself.
bool IsSideWindow(const QWidget& w)
{
    return !w.isModal() && !qobject_cast<const QMainWindow*>(&w) &&
           (w.windowType() == Qt::Tool || IsOurWindow(w));
}

}  // namespace

void PlaceOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QMargins m = FrameMargins(window);
    const QRect area = screen->availableGeometry();
    const QSize margins(m.left() + m.right(), m.top() + m.bottom());
    QRect frame = window.geometry().marginsAdded(m);
    if (frame.width() > area.width() || frame.height() > area.height()) {
        // Shrunk before the window manager frames it, so that it never
        // fits it to the screen by a frame of its own idea.
        const QSize fit(std::min(window.width(), area.width() - margins.width()),
                        std::min(window.height(), area.height() - margins.height()));
        window.setMinimumSize(window.minimumSize().boundedTo(fit));
        window.resize(fit);
        frame.setSize(fit + margins);
    }
    // A shown window whose frame is still to come is moved once it is framed
    // (until then its place may still count the frame or not).
    if (!m.isNull() && OwnFrame(window).isNull() && window.isVisible() && FrameWatch::Watching(window))
        return;
    const int x = std::clamp(frame.x(), area.left(), area.right() + 1 - frame.width());
    const int y = std::clamp(frame.y(), area.top(), area.bottom() + 1 - frame.height());
    const bool moved = QPoint(x, y) != frame.topLeft();
    frame.moveTo(x, y);
    // A side window moved onto the screen (its place beside its owner lay
    // off it) leaves its owner's and the main window's title bars (their
    // close and minimise buttons) free where the screen has room.
    if (moved && IsSideWindow(window)) {
        QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
        frame = ClearOfTitleBars(frame, TitleBarsToKeepFree(window, owner, owner ? FrameRect(*owner) : QRect()),
                                 area);
    }
    if (frame.marginsRemoved(m) != window.geometry())
        window.setGeometry(frame.marginsRemoved(m));
}

void MoveFrameTo(QWidget& window, QPoint at)
{
    const QMargins m = FrameMargins(window);
    window.setGeometry(QRect(at + QPoint(m.left(), m.top()), window.size()));
    if (!OwnFrame(window).isNull() || Frameless(window) || !FramesCanCome() || !window.isVisible())
        return;
    // Its frame is still to come: the window manager may yet apply an older
    // place (and size) as it frames the window. Moved there again once it is
    // framed, at the size it then has.
    window.setProperty(kFrameTarget, QRect(at, QSize()));
    FrameWatch::Start(window);
}

void PlaceBeside(QWidget& window, QWidget& anchor)
{
    const QScreen* screen = anchor.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect a = FrameRect(anchor);
    const QMargins m = FrameMargins(window);
    const QSize frame = window.size() + QSize(m.left() + m.right(), m.top() + m.bottom());
    const int roomRight = area.right() + 1 - (a.right() + 1), roomLeft = a.left() - area.left();
    const int roomBelow = area.bottom() + 1 - (a.bottom() + 1), roomAbove = a.top() - area.top();
    const auto clampX = [&](int x) {
        return std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    };
    const auto clampY = [&](int y) {
        return std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    };
    QPoint at;
    if (frame.width() <= roomRight) {
        at = QPoint(a.right() + 1, clampY(a.top()));
    } else if (frame.width() <= roomLeft) {
        at = QPoint(a.left() - frame.width(), clampY(a.top()));
    } else if (a.width() + frame.width() <= area.width()) {
        // Side by side the two fit the screen: the anchor moves over so that
        // the window stands on the side that had more room.
        const bool right = roomRight >= roomLeft;
        const int anchorX = right ? area.right() + 1 - frame.width() - a.width() : area.left() + frame.width();
        MoveFrameTo(anchor, QPoint(anchorX, a.top()));
        a.moveLeft(anchorX);
        at = QPoint(right ? a.right() + 1 : a.left() - frame.width(), clampY(a.top()));
    } else if (frame.height() <= roomBelow) {
        at = QPoint(clampX(a.left()), a.bottom() + 1);
    } else if (frame.height() <= roomAbove) {
        at = QPoint(clampX(a.left()), a.top() - frame.height());
    } else {
        // No place beside it: on the side with more room, inside the screen.
        const int x = roomLeft > roomRight ? a.left() - frame.width() : a.right() + 1;
        at = QPoint(clampX(x), clampY(a.top()));
    }
    // Where it covers the anchor's title bar or the main window's, below
    // them (the anchor at its new place).
    const QRect target = ClearOfTitleBars(QRect(at, frame), TitleBarsToKeepFree(window, &anchor, a), area);
    MoveFrameTo(window, target.topLeft());
}

namespace {

// Waits for the anchor's showing, then places the window beside it after the
// anchor's own placing (queued when the anchor was shown, so it runs first).
// Afterwards it keeps the window beside the anchor while the window grows: a
// map window widens when its first pictures are made, and a growth that comes
// to cover the anchor places it beside the anchor again. A window that
// covered the anchor before it grew (the user put it there) stays.
class KeepBeside : public QObject {
public:
    static constexpr const char* kName = "qv_keep_beside";

    KeepBeside(QWidget& window, QWidget& anchor, bool placed)
        : QObject(&window), m_window(&window), m_anchor(&anchor), m_placed(placed)
    {
        setObjectName(kName);
        window.installEventFilter(this);
        if (!placed)
            anchor.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_anchor && event->type() == QEvent::Show && !m_placed) {
            m_anchor->removeEventFilter(this);
            // After the anchor's own placing (queued when it was shown, and
            // once it is framed).
            QTimer::singleShot(0, this, [this] {
                if (!m_anchor)
                    return;
                FrameWatch::WhenPlaced(*m_anchor, this, [this] {
                    if (m_window && m_anchor && m_window->isVisible())
                        PlaceBeside(*m_window, *m_anchor);
                    m_placed = true;
                });
            });
        } else if (watched == m_window && event->type() == QEvent::Resize && m_placed) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (m_window->isVisible() && m_anchor && m_anchor->isVisible() && Grew(*resize)) {
                const QRect now = FrameRect(*m_window);
                const QRect before(now.topLeft(), now.size() - resize->size() + resize->oldSize());
                const QRect anchor = FrameRect(*m_anchor);
                if (now.intersects(anchor) && !before.intersects(anchor))
                    PlaceBeside(*m_window, *m_anchor);
            }
        }
        return false;
    }

private:
    static bool Grew(const QResizeEvent& e)
    {
        return e.oldSize().isValid() &&
               (e.size().width() > e.oldSize().width() || e.size().height() > e.oldSize().height());
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_anchor;
    bool m_placed;
};

}  // namespace

void PlaceBesideWhenShown(QWidget& window, QWidget& anchor)
{
    // One keeper per window: the latest anchor counts.
    for (QObject* keeper : window.findChildren<QObject*>(KeepBeside::kName, Qt::FindDirectChildrenOnly))
        delete keeper;
    const bool shown = anchor.isVisible();
    if (shown)
        PlaceBeside(window, anchor);
    auto* keeper = new KeepBeside(window, anchor, shown);
    // An anchor whose frame is still to come may move once it is framed.
    if (shown && FrameWatch::Watching(anchor))
        FrameWatch::WhenPlaced(anchor, keeper, [w = QPointer<QWidget>(&window), a = QPointer<QWidget>(&anchor)] {
            if (w && a && a->isVisible())
                PlaceBeside(*w, *a);
        });
}

void InstallReadableWindows()
{
    static ReadableFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new ReadableFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace dialogs
