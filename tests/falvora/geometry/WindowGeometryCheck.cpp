#include "WindowGeometryCheck.h"
#include "support/GuiWait.h"
#include "support/WindowManagerView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusFrame>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace geometrycheck {

namespace {

// The text a control shows: "&&" is an ampersand, a single "&" marks the
// mnemonic and is not drawn.
QString Shown(const QString& text)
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

std::string Rect(const QRect& r)
{
    std::ostringstream s;
    s << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
    return s.str();
}

std::string Size(const QSize& z)
{
    std::ostringstream s;
    s << z.width() << "x" << z.height();
    return s.str();
}

QString TextOf(const QWidget& w)
{
    if (auto* l = qobject_cast<const QLabel*>(&w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(&w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(&w))
        return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(&w))
        return c->currentText();
    if (auto* e = qobject_cast<const QLineEdit*>(&w))
        return e->text();
    return {};
}

std::string ControlName(const QWidget& w)
{
    std::string s = w.metaObject()->className();
    if (!w.objectName().isEmpty())
        s += " #" + w.objectName().toStdString();
    QString t = TextOf(w).simplified();
    if (t.size() > 40)
        t = t.left(37) + "...";
    if (!t.isEmpty())
        s += " \"" + t.toStdString() + "\"";
    return s;
}

// The size a plain text takes: its advance on one line, the bounding
// rectangle of its lines otherwise.
QSize TextSize(const QFontMetrics& fm, const QString& text)
{
    if (!text.contains('\n'))
        return QSize(fm.horizontalAdvance(text), fm.height());
    return fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, text)
        .size();
}

struct Checker {
    std::string window;
    std::vector<Failure> failures;

    void Fail(const QWidget& w, const std::string& what) { failures.push_back({window, ControlName(w), what}); }

    // `need` (the text) must fit `room` (the rectangle the control gives it).
    void Fits(const QWidget& w, const QSize& need, const QRect& room, const char* which)
    {
        if (need.width() > room.width() || need.height() > room.height())
            Fail(w, std::string(which) + " needs " + Size(need) + ", has " + Size(room.size()));
    }

    void CheckLabel(const QLabel& l)
    {
        if (l.text().isEmpty() || !l.pixmap().isNull())
            return;
        const int m = l.margin();
        const QRect room = l.contentsRect().adjusted(m, m, -m, -m);
        const QFontMetrics fm(l.font());
        const bool rich =
            l.textFormat() == Qt::RichText || (l.textFormat() == Qt::AutoText && Qt::mightBeRichText(l.text()));
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l.font());
            doc.setDocumentMargin(0);
            doc.setHtml(l.text());
            if (l.wordWrap())
                doc.setTextWidth(room.width());
            const QSize need(int(l.wordWrap() ? 0 : doc.idealWidth() + 0.999), int(doc.size().height() + 0.999));
            Fits(l, need, room, "text");
            return;
        }
        const QString text = l.buddy() ? Shown(l.text()) : l.text();
        if (l.wordWrap()) {
            const QRect r = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                            int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text);
            Fits(l, QSize(0, r.height()), room, "wrapped text");
            return;
        }
        Fits(l, TextSize(fm, text), room, "text");
    }

    void CheckButton(const QAbstractButton& b)
    {
        if (qobject_cast<const QToolButton*>(&b) || b.text().isEmpty())
            return;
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
        const QRect room = b.style()->subElementRect(element, &opt, &b);
        QSize need = TextSize(QFontMetrics(b.font()), Shown(b.text()));
        if (!b.icon().isNull())
            need.rwidth() += b.iconSize().width() + 4;
        Fits(b, need, room, "text");
    }

    void CheckGroupBox(const QGroupBox& g)
    {
        if (g.title().isEmpty())
            return;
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
        if (!g.rect().contains(label))
            Fail(g, "title " + Rect(label) + " outside the box " + Rect(g.rect()));
    }

    void CheckCombo(const QComboBox& c)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(&c);
        opt.editable = c.isEditable();
        opt.currentText = c.currentText();
        opt.frame = c.hasFrame();
        opt.subControls = QStyle::SC_All;
        const QRect room = c.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &c);
        const QFontMetrics fm(c.font());
        Fits(c, QSize(fm.horizontalAdvance(c.currentText()), fm.height()), room, "current text");
    }

    void CheckLineEdit(const QLineEdit& e)
    {
        QStyleOptionFrame opt;
        opt.initFrom(&e);
        opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
        const QMargins m = e.textMargins();
        // The edit keeps 2 pixels on either side of its text.
        const QRect room =
            e.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &e).marginsRemoved(m).adjusted(2, 0, -2, 0);
        const QFontMetrics fm(e.font());
        const QString shown = e.echoMode() == QLineEdit::Normal ? e.text() : QString();
        Fits(e, QSize(fm.horizontalAdvance(shown), fm.height()), room, "text");
    }

    void CheckSpinBox(const QAbstractSpinBox& s)
    {
        QStyleOptionSpinBox opt;
        opt.initFrom(&s);
        opt.frame = s.hasFrame();
        opt.subControls = QStyle::SC_All;
        opt.buttonSymbols = s.buttonSymbols();
        const QRect room =
            s.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, &s).adjusted(2, 0, -2, 0);
        const QFontMetrics fm(s.font());
        Fits(s, QSize(fm.horizontalAdvance(s.text()), fm.height()), room, "text");
    }

    void CheckText(const QWidget& w)
    {
        if (auto* l = qobject_cast<const QLabel*>(&w))
            CheckLabel(*l);
        else if (auto* b = qobject_cast<const QAbstractButton*>(&w))
            CheckButton(*b);
        else if (auto* g = qobject_cast<const QGroupBox*>(&w))
            CheckGroupBox(*g);
        else if (auto* c = qobject_cast<const QComboBox*>(&w))
            CheckCombo(*c);
        else if (auto* e = qobject_cast<const QLineEdit*>(&w))
            CheckLineEdit(*e);
        else if (auto* s = qobject_cast<const QAbstractSpinBox*>(&w))
            CheckSpinBox(*s);
    }

    // A box or frame drawn behind the controls it surrounds.
    static bool IsFrame(const QWidget& w)
    {
        if (qobject_cast<const QGroupBox*>(&w))
            return true;
        if (auto* l = qobject_cast<const QLabel*>(&w))
            return l->text().isEmpty() && l->pixmap().isNull() && l->frameShape() != QFrame::NoFrame;
        return std::string(w.metaObject()->className()) == "QFrame";
    }

    // Controls whose parts are their own business: their children are not
    // looked at.
    static bool IsLeaf(const QWidget& w)
    {
        return qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QLabel*>(&w) ||
               qobject_cast<const QComboBox*>(&w) || qobject_cast<const QLineEdit*>(&w) ||
               qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QAbstractSlider*>(&w) ||
               qobject_cast<const QToolBar*>(&w) || qobject_cast<const QMenuBar*>(&w) ||
               qobject_cast<const QStatusBar*>(&w) || qobject_cast<const QTabBar*>(&w) ||
               qobject_cast<const QProgressBar*>(&w) ||
               (qobject_cast<const QAbstractScrollArea*>(&w) && !qobject_cast<const QScrollArea*>(&w) &&
                !qobject_cast<const QMdiArea*>(&w));
    }

    // Parents that place their children themselves, over one another where
    // they mean to (docks, pages, splitter handles, sub-windows).
    static bool ArrangesItsChildren(const QWidget& w)
    {
        return qobject_cast<const QMainWindow*>(&w) || qobject_cast<const QSplitter*>(&w) ||
               qobject_cast<const QTabWidget*>(&w) || qobject_cast<const QStackedWidget*>(&w) ||
               qobject_cast<const QAbstractScrollArea*>(&w) ||
               (!w.isWindow() && w.parentWidget() &&
                qobject_cast<const QAbstractScrollArea*>(w.parentWidget()));
    }

    static bool Counts(const QWidget& w)
    {
        return !w.isWindow() && w.isVisible() && !qobject_cast<const QRubberBand*>(&w) &&
               !qobject_cast<const QSizeGrip*>(&w) && !qobject_cast<const QFocusFrame*>(&w) &&
               !w.testAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void Visit(const QWidget& parent)
    {
        std::vector<const QWidget*> shown;
        for (QObject* o : parent.children()) {
            auto* w = qobject_cast<const QWidget*>(o);
            if (!w || !Counts(*w))
                continue;
            shown.push_back(w);
            CheckText(*w);
            if (!IsLeaf(*w))
                Visit(*w);
        }
        if (ArrangesItsChildren(parent))
            return;
        // A hand-placed control past its parent's edge is cut off (a window
        // shrunk to the screen cuts what its page holds unless it scrolls).
        for (const QWidget* w : shown)
            if (!parent.rect().contains(w->geometry()))
                Fail(*w, "cut off: " + Rect(w->geometry()) + " outside its parent " + Rect(parent.rect()));
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const QRect a = shown[i]->geometry(), b = shown[j]->geometry();
                if (!a.intersects(b))
                    continue;
                if ((IsFrame(*shown[i]) && a.contains(b)) || (IsFrame(*shown[j]) && b.contains(a)))
                    continue;
                Fail(*shown[i], "overlaps " + ControlName(*shown[j]) + " " + Rect(a) + " / " + Rect(b));
            }
    }
};

std::string WindowName(const QWidget& window)
{
    std::string s = window.metaObject()->className();
    if (!window.windowTitle().isEmpty())
        s += " \"" + window.windowTitle().toStdString() + "\"";
    return s;
}

}  // namespace

QRect FrameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && window.isVisible() ? handle->frameGeometry() : window.frameGeometry();
}

namespace {

// How wide the window manager draws `title`: the title of a probe window
// wide enough for any title, read from the screen as the columns of its
// title bar that differ from the bar's plain background (the bar's shading
// runs from top to bottom only), between the icon and the buttons.
int DrawnTitleWidth(const QString& title)
{
    static std::map<QString, int> drawn;
    if (const auto it = drawn.find(title); it != drawn.end())
        return it->second;
    // Above every other window (a modal dialog being checked), so that the
    // screen shows its bar.
    QWidget probe(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    probe.setWindowTitle(title);
    probe.resize(std::min(1200, QApplication::primaryScreen()->availableGeometry().width() - 20), 40);
    probe.show();
    probe.raise();
    int width = -1;
    if (wmview::Steady([&] { return wmview::Framed(probe); })) {
        const QRect bar = wmview::TitleBar(probe);
        const int margin = 3 * bar.height();  // clear of the icon and the buttons
        int first = -1, last = -1;
        // The shot may come before the window manager has drawn the title.
        guitest::WaitForSteady(
            [&] {
                const QImage shot = probe.screen()->grabWindow(0, bar.x(), bar.y(), bar.width(), bar.height()).toImage();
                first = last = -1;
                for (int x = margin; x < shot.width() - margin; ++x)
                    for (int y = 0; y < shot.height(); ++y)
                        if (shot.pixel(x, y) != shot.pixel(margin, y)) {
                            if (first < 0)
                                first = x;
                            last = x;
                            break;
                        }
                return first >= 0;
            },
            5000);
        if (first >= 0)
            width = last - first + 1;
    }
    probe.hide();
    drawn[title] = width;
    return width;
}

}  // namespace

int TitleBarNeeds(const QWidget& window)
{
    const QString title = window.windowTitle();
    if (title.isEmpty())
        return 0;
    const QRect frame = FrameOf(window);
    const int top = window.geometry().top() - frame.top();
    if (qEnvironmentVariable("QV_WINDOW_MANAGER") == "openbox") {
        // openbox centres the title in the whole bar; the right end holds
        // three buttons, each (with its gap) 4 pixels narrower than the bar
        // under the top border, and the bar's padding and the label's edge
        // (11 pixels) beside them: the text and twice that side.
        const int button = top - 1 - 4;
        return DrawnTitleWidth(title) + 2 * (3 * button + 11);
    }
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int bar = std::max(fm.height(), top);
    return fm.horizontalAdvance(title) + 4 * bar - (frame.width() - window.width());
}

std::vector<Failure> CheckWindow(const QWidget& window)
{
    Checker c;
    c.window = WindowName(window);
    if (const QScreen* screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        const QRect frame = FrameOf(window);
        if (!available.contains(frame))
            c.failures.push_back(
                {c.window, "", "frame " + Rect(frame) + " outside the screen's available area " + Rect(available)});
    }
    // The title bar of a window or dialog shows the whole title: the window
    // is as wide as the title's text in the application's font (bold, as a
    // title bar draws it) and the bar's
    // icon and three buttons, each as wide as the bar is high (at least a
    // line), unless it already fills the screen's width. (A tool window, as
    // the canvas map that is as large as its map, has a bar of its own.)
    const Qt::WindowType type = window.windowType();
    if (const QScreen* screen = window.screen();
        screen && (type == Qt::Window || type == Qt::Dialog) && !window.windowTitle().isEmpty() &&
        !(window.windowState() & Qt::WindowMaximized)) {
        const QRect frame = FrameOf(window);
        const int need = TitleBarNeeds(window) + frame.width() - window.width();
        if (frame.width() < need && frame.width() < screen->availableGeometry().width())
            c.failures.push_back({c.window, "",
                                  "title needs " + std::to_string(need) + " pixels, the frame is " +
                                      std::to_string(frame.width()) + " wide"});
    }
    c.Visit(window);
    return c.failures;
}

std::vector<Failure> CheckSideBySide(const std::vector<const QWidget*>& windows)
{
    std::vector<Failure> failures;
    for (std::size_t i = 0; i < windows.size(); ++i)
        for (std::size_t j = i + 1; j < windows.size(); ++j) {
            const QWidget& a = *windows[i];
            const QWidget& b = *windows[j];
            const QScreen* screen = a.screen();
            if (!screen)
                continue;
            const QRect area = screen->availableGeometry(), fa = FrameOf(a), fb = FrameOf(b);
            const bool room = fa.width() + fb.width() <= area.width() || fa.height() + fb.height() <= area.height();
            if (room && fa.intersects(fb))
                failures.push_back({WindowName(a), WindowName(b),
                                    "covers it: " + Rect(fa) + " / " + Rect(fb) + " on " + Rect(area)});
        }
    return failures;
}

std::string Describe(const std::vector<Failure>& failures)
{
    std::string s;
    for (const Failure& f : failures) s += f.window + " | " + f.control + " | " + f.what + "\n";
    return s;
}

}  // namespace geometrycheck
