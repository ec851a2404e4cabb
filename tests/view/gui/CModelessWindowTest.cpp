#include "view/gui/CModelessWindow.h"

#include "data/CRmData.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kClosed = 0x7A0;

// Records the key events it gets.
class KeyProbe : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<std::pair<QEvent::Type, int>> keys;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            keys.push_back({e->type(), static_cast<QKeyEvent*>(e)->key()});
        return QWidget::event(e);
    }
};

// A window with an edit, a default button and a close button; a key probe
// comes with each opening, after the window was made.
class TestWindow : public CModelessWindow {
public:
    TestWindow(CTarqoDoc& doc, Options options) : CModelessWindow(doc, nullptr, options)
    {
        edit = new QPlainTextEdit(this);
        ok = new QPushButton("OK", this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { ++okClicks; });
        closeButton = new QPushButton("Close", this);
        connect(closeButton, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    }
    static Options Defaults(bool keyFilter = true)
    {
        Options o;
        o.closedMessage = kClosed;
        o.keyFilter = keyFilter;
        return o;
    }

    QPlainTextEdit* edit;
    QPushButton* ok;
    QPushButton* closeButton;
    KeyProbe* probe = nullptr;
    int okClicks = 0, inits = 0, closes = 0, destroys = 0, removals = 0;

protected:
    void OnInitDialog() override
    {
        ++inits;
        if (!probe)
            probe = new KeyProbe(new QWidget(this));  // a grandchild, added late
    }
    void OnClose() override { ++closes; }
    void OnDestroyWindow() override { ++destroys; }
    void OnDataRemoved(CRmData* data) override
    {
        ++removals;
        CModelessWindow::OnDataRemoved(data);
    }
};

// Stands in for the owner: counts the closed messages once they are delivered.
class Owner : public view::PrivateMessageReceiver {
public:
    explicit Owner(CTarqoDoc& doc) : m_registration(doc.Hub(), this) {}
    view::ReceiverId Id() const { return m_registration.Id(); }
    std::intptr_t OnPrivateMessage(const view::PrivateMessage& m) override
    {
        closed += m.message == kClosed ? 1 : 0;
        return 0;
    }
    int Closed()
    {
        QCoreApplication::sendPostedEvents();
        return closed;
    }
    int closed = 0;

private:
    view::ReceiverRegistration m_registration;
};

void Press(QWidget* w, int key, Qt::KeyboardModifiers mods, QEvent::Type type = QEvent::KeyPress)
{
    QKeyEvent e(type, key, mods, key == Qt::Key_Tab ? "\t" : key == Qt::Key_A ? "a" : "");
    QApplication::sendEvent(w, &e);
}

class CModelessWindowTest : public ::testing::Test {
protected:
    void SetUp() override { data = doc.AppendData(std::make_unique<CRmData>()); }
    CTarqoDoc doc;
    CRmData* data = nullptr;
};

TEST_F(CModelessWindowTest, EnterAndEscapeKeyPressesAreDroppedEverywhereOthersPass)
{
    Owner owner(doc);
    TestWindow w(doc, TestWindow::Defaults());
    w.SetOwner(owner.Id());
    w.SetData(data);
    ASSERT_TRUE(w.Create());
    ASSERT_TRUE(w.probe);

    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        bool dropped;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Return, Qt::ShiftModifier, true},
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier, true},
        {Qt::Key_Escape, Qt::NoModifier, true},
        {Qt::Key_Escape, Qt::ShiftModifier, true},
        {Qt::Key_Escape, Qt::ControlModifier, true},
        {Qt::Key_Return, Qt::AltModifier, false},
        {Qt::Key_Escape, Qt::AltModifier, false},
        {Qt::Key_Tab, Qt::NoModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " mods " << c.mods);
        w.probe->keys.clear();
        Press(w.probe, c.key, c.mods);
        EXPECT_EQ(w.probe->keys.size(), c.dropped ? 0u : 1u);
        // Releases always pass.
        Press(w.probe, c.key, c.mods, QEvent::KeyRelease);
        EXPECT_EQ(w.probe->keys.size(), c.dropped ? 1u : 2u);
        if (!c.dropped)
            continue;
        // On the window itself and in the edit: nothing closes, no default
        // button is pressed, the edit is unchanged.
        Press(&w, c.key, c.mods);
        Press(w.edit, c.key, c.mods);
        Press(w.ok, c.key, c.mods);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.IsOpen());
        EXPECT_EQ(w.okClicks, 0);
        EXPECT_TRUE(w.edit->toPlainText().isEmpty());
        EXPECT_EQ(owner.Closed(), 0);
    }
    // Typing still reaches the edit.
    Press(w.edit, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(w.edit->toPlainText(), "a");
    w.DestroyWindow();
}

TEST_F(CModelessWindowTest, AModalDialogOpenedOverTheWindowKeepsItsKeys)
{
    // A message box or file dialog that the window opens over itself (its
    // child) answers Return and Escape: the window drops them only on its
    // own controls, not on any other window.
    Owner owner(doc);
    TestWindow w(doc, TestWindow::Defaults());
    w.SetOwner(owner.Id());
    w.SetData(data);
    ASSERT_TRUE(w.Create());
    const struct {
        int key;
        int result;
    } cases[] = {
        {Qt::Key_Return, QDialog::Accepted},
        {Qt::Key_Escape, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key);
        QDialog box(&w);
        auto* ok = new QPushButton("OK", &box);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        auto* edit = new QLineEdit(&box);
        edit->setFocus();
        bool pressed = false;
        QTimer::singleShot(0, &box, [&] {
            Press(edit, c.key, Qt::NoModifier);
            pressed = true;
            // A dropped key leaves the box open: it ends on its own, neither
            // accepted nor rejected by the key.
            QTimer::singleShot(200, &box, [&] { box.done(-1); });
        });
        EXPECT_EQ(box.exec(), c.result);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(owner.Closed(), 0);
    }
    // A modeless window of the window's own (a map, a side window) keeps
    // them too: the filter stops at the window's edge. A widget put into it
    // later is not watched either.
    KeyProbe map(&w);
    map.setWindowFlag(Qt::Window);
    auto* inside = new KeyProbe(&map);
    Press(&map, Qt::Key_Return, Qt::NoModifier);
    Press(&map, Qt::Key_Escape, Qt::NoModifier);
    const std::vector<std::pair<QEvent::Type, int>> mapKeys = {{QEvent::KeyPress, Qt::Key_Return},
                                                               {QEvent::KeyPress, Qt::Key_Escape}};
    EXPECT_EQ(map.keys, mapKeys);
    Press(inside, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(inside->keys, (std::vector<std::pair<QEvent::Type, int>>{{QEvent::KeyPress, Qt::Key_Return}}));
    w.DestroyWindow();
}

TEST_F(CModelessWindowTest, AWindowThatKeepsTheDialogKeysOptsOut)
{
    Owner owner(doc);
    TestWindow w(doc, TestWindow::Defaults(false));
    w.SetOwner(owner.Id());
    w.SetData(data);
    ASSERT_TRUE(w.Create());
    EXPECT_FALSE(w.FiltersKeys());
    Press(w.probe, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(w.probe->keys.size(), 1u);
    Press(w.edit, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(w.edit->toPlainText(), "\n");
    // Escape is the dialog's cancel, which is the one close.
    Press(&w, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(owner.Closed(), 1);
    EXPECT_EQ(w.closes, 1);
    w.DestroyWindow();
}

TEST_F(CModelessWindowTest, CloseButtonCloseBoxAndCancelGiveOneClosedMessageEach)
{
    Owner owner(doc);
    TestWindow w(doc, TestWindow::Defaults());
    w.SetOwner(owner.Id());
    w.SetData(data);

    const std::function<void()> ways[] = {
        [&] { w.closeButton->click(); },
        [&] { w.close(); },  // the close box
        [&] { w.reject(); },
    };
    int expected = 0;
    for (const auto& closeIt : ways) {
        ASSERT_TRUE(w.Create());
        closeIt();
        // Asked again before the owner acts: the message went once.
        closeIt();
        EXPECT_EQ(owner.Closed(), ++expected);
        EXPECT_EQ(w.closes, expected);
        EXPECT_TRUE(w.IsOpen());  // only the owner destroys the window
        w.DestroyWindow();
        EXPECT_FALSE(w.IsOpen());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.destroys, expected);
    }
    EXPECT_EQ(w.inits, 3);  // the object stays for every opening
}

TEST_F(CModelessWindowTest, AWindowManagersCloseRequestDoesWhatTheWindowsCloseBoxDoes)
{
    using Request = CModelessWindow::Options::CloseRequest;
    // Two requests of the window manager (Alt+F4, its close button), then
    // the program's own close: the closed messages the owner hears and the
    // window's own close handling after each.
    const struct {
        const char* kind;
        Request request;
        int closedAfterRequests, closesAfterRequests;
        int closedAfterProgram, closesAfterProgram;
    } cases[] = {
        {"closes", Request::Closes, 1, 1, 1, 1},
        {"only tells its owner", Request::NotifiesOnly, 2, 0, 3, 0},
        {"has no close box", Request::Refused, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Owner owner(doc);
        TestWindow::Options options = TestWindow::Defaults();
        options.closeRequest = c.request;
        TestWindow w(doc, options);
        w.SetOwner(owner.Id());
        w.SetData(data);
        ASSERT_TRUE(w.Create());
        ASSERT_TRUE(w.windowHandle());
        for (int k = 0; k < 2; ++k) EXPECT_FALSE(guitest::WindowManagerClose(w));
        EXPECT_EQ(owner.Closed(), c.closedAfterRequests);
        EXPECT_EQ(w.closes, c.closesAfterRequests);
        // Until its owner destroys it, the window is open and shown.
        EXPECT_TRUE(w.IsOpen());
        EXPECT_TRUE(w.isVisible());
        w.close();
        EXPECT_EQ(owner.Closed(), c.closedAfterProgram);
        EXPECT_EQ(w.closes, c.closesAfterProgram);
        EXPECT_TRUE(w.isVisible());
        w.DestroyWindow();
        EXPECT_FALSE(w.isVisible());
    }
    // Without an owner, a window that would only tell it closes itself.
    TestWindow::Options options = TestWindow::Defaults();
    options.closeRequest = Request::NotifiesOnly;
    TestWindow lone(doc, options);
    lone.SetData(data);
    ASSERT_TRUE(lone.Create());
    EXPECT_FALSE(guitest::WindowManagerClose(lone));
    EXPECT_FALSE(lone.IsOpen());
    EXPECT_FALSE(lone.isVisible());
}

// A window with two panels: a tool window that is its child, and a window of
// its own named by AddPanel. Its opening runs `onOpening` (while it is not
// yet shown).
class PanelWindow : public CModelessWindow {
public:
    explicit PanelWindow(CTarqoDoc& doc) : CModelessWindow(doc, nullptr, Defaults())
    {
        child = new QWidget(this, Qt::Tool);
        child->resize(80, 60);
        added = std::make_unique<QDialog>();
        added->resize(80, 60);
        AddPanel(*added);
    }
    static Options Defaults()
    {
        Options o;
        o.needsData = false;
        return o;
    }
    // On the screen: shown, and its platform window shown too.
    static bool OnScreen(const QWidget& w) { return w.isVisible() && w.windowHandle() && w.windowHandle()->isVisible(); }

    QWidget* child;
    std::unique_ptr<QDialog> added;
    std::function<void()> onOpening;

protected:
    void OnInitDialog() override
    {
        if (onOpening)
            onOpening();
    }
};

TEST_F(CModelessWindowTest, ItsPanelsStandAboveItAndThoseShownWhileItOpensWaitForIt)
{
    struct Case {
        const char* what;
        QWidget* (*panel)(PanelWindow&);
    };
    const Case cases[] = {
        {"its child tool window", [](PanelWindow& w) { return w.child; }},
        {"a window named by AddPanel", [](PanelWindow& w) -> QWidget* { return w.added.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Shown while the window opens: it waits off the screen and
            // comes once the window is shown, standing above it.
            PanelWindow w(doc);
            QWidget& panel = *c.panel(w);
            bool onScreenWhileOpening = true;
            w.onOpening = [&] {
                panel.show();
                onScreenWhileOpening = PanelWindow::OnScreen(panel);
            };
            ASSERT_TRUE(w.Create());
            EXPECT_FALSE(onScreenWhileOpening);
            EXPECT_TRUE(guitest::WaitFor([&] { return PanelWindow::OnScreen(panel); }, 2000));
            EXPECT_FALSE(panel.testAttribute(Qt::WA_DontShowOnScreen));
            ASSERT_TRUE(panel.windowHandle());
            EXPECT_EQ(panel.windowHandle()->transientParent(), w.windowHandle());
        }
        {
            // Shown and hidden again while the window opens: it stays hidden,
            // and its next showing puts it on the screen at once.
            PanelWindow w(doc);
            QWidget& panel = *c.panel(w);
            w.onOpening = [&] {
                panel.show();
                panel.hide();
            };
            ASSERT_TRUE(w.Create());
            guitest::Spin(100);
            EXPECT_FALSE(panel.isVisible());
            EXPECT_FALSE(panel.testAttribute(Qt::WA_DontShowOnScreen));
            panel.show();
            EXPECT_TRUE(PanelWindow::OnScreen(panel));
            EXPECT_EQ(panel.windowHandle()->transientParent(), w.windowHandle());
        }
        {
            // Shown once the window is open: on the screen at once.
            PanelWindow w(doc);
            QWidget& panel = *c.panel(w);
            ASSERT_TRUE(w.Create());
            panel.show();
            EXPECT_TRUE(PanelWindow::OnScreen(panel));
            EXPECT_EQ(panel.windowHandle()->transientParent(), w.windowHandle());
        }
    }
}

TEST_F(CModelessWindowTest, WithoutAnOwnerTheWindowDestroysItself)
{
    TestWindow w(doc, TestWindow::Defaults());
    EXPECT_FALSE(w.Create());  // it needs a measurement
    w.SetData(data);
    ASSERT_TRUE(w.Create());
    EXPECT_FALSE(w.Create());  // open already
    w.closeButton->click();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.closes, 1);
    EXPECT_EQ(w.destroys, 1);
}

TEST_F(CModelessWindowTest, TheWindowHoldsItsMeasurementByIdAndHearsItGo)
{
    Owner owner(doc);
    TestWindow w(doc, TestWindow::Defaults());
    w.SetOwner(owner.Id());
    CRmData* other = doc.AppendData(std::make_unique<CRmData>());
    w.SetData(data);
    EXPECT_EQ(w.GetDataId(), doc.Registry().IdOf(data));
    ASSERT_TRUE(w.Create());

    doc.DestroyData(other);  // another measurement: nothing happens
    EXPECT_EQ(w.removals, 0);
    EXPECT_EQ(w.GetData(), data);

    doc.DestroyData(data);
    EXPECT_EQ(w.removals, 1);
    EXPECT_EQ(w.GetData(), nullptr);
    EXPECT_EQ(w.GetDataId(), view::kNoData);
    EXPECT_EQ(owner.Closed(), 1);  // it closed the one way

    // A measurement that is not on the canvas is not held.
    CRmData outside;
    w.SetData(&outside);
    EXPECT_EQ(w.GetData(), nullptr);
}

TEST_F(CModelessWindowTest, TheWindowSetOwnsOpensAndDestroysItsWindows)
{
    CWindowSet set(doc);
    TestWindow& w = set.AddWithCommand(ID_SHOW_STATISTIC,
                                       std::make_unique<TestWindow>(doc, TestWindow::Defaults()));
    EXPECT_EQ(set.Find<TestWindow>(), &w);
    EXPECT_EQ(w.Owner(), doc.HubId());
    EXPECT_TRUE(doc.HasMessageHandler(kClosed));

    // The command opens the window on the current measurement.
    EXPECT_TRUE(doc.Commands().Query(ID_SHOW_STATISTIC).handled);
    EXPECT_FALSE(doc.Commands().Query(ID_SHOW_STATISTIC).enabled);
    doc.SetCurrentData(data);
    EXPECT_TRUE(doc.Commands().Query(ID_SHOW_STATISTIC).enabled);
    EXPECT_TRUE(doc.Commands().Run(ID_SHOW_STATISTIC));
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(w.GetData(), data);

    // Its closed message makes the set destroy it; the object stays.
    w.closeButton->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.destroys, 1);
    EXPECT_EQ(set.Find<TestWindow>(), &w);

    EXPECT_TRUE(set.OpenOnCurrent(w));
    EXPECT_FALSE(set.OpenOnCurrent(w));  // open already
    set.DestroyAll();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.destroys, 2);
}

}  // namespace
