// Dialog units from the real font, controls that grow to their texts with
// their neighbours and boxes, and windows kept on the screen.
#include "platform/gui/DialogUnits.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/gui/SuiteFont.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, MapLikeWindowsWithRoundingToTheNearestPixel)
{
    // A font 6 pixels wide on average and 13 high (Windows' dialog font).
    const dialogs::DialogUnits du(6, 13);
    struct Case {
        int units, x, y;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 2}, Case{4, 6, 7}, Case{8, 12, 13}, Case{3, 5, 5},
                          Case{-3, -5, -5}, Case{100, 150, 163}, Case{433, 650, 704}}) {
        EXPECT_EQ(du.X(c.units), c.x) << c.units;
        EXPECT_EQ(du.Y(c.units), c.y) << c.units;
    }
    EXPECT_EQ(du.Rect(4, 8, 40, 16), QRect(6, 13, 60, 26));
    // Edges map, not sizes: rectangles that meet in units meet in pixels.
    EXPECT_EQ(du.Rect(1, 1, 1, 1), QRect(2, 2, 1, 1));
    EXPECT_EQ(du.Rect(0, 0, 3, 3).bottom() + 1, du.Rect(0, 3, 3, 3).top());
    EXPECT_EQ(du.Rect(0, 0, 3, 3).right() + 1, du.Rect(3, 0, 3, 3).left());
    EXPECT_EQ(du.Size(160, 80), QSize(240, 130));
}

TEST(DialogUnits, ComeFromTheFontsAverageLetterWidthAndHeight)
{
    struct Case {
        int pixels;
        bool bold;
    };
    for (const Case& c : {Case{12, false}, Case{12, true}, Case{20, false}}) {
        const QFont font = platform::SuiteFont(c.pixels, c.bold);
        const QFontMetrics fm(font);
        const dialogs::DialogUnits du(font);
        EXPECT_EQ(du.BaseY(), fm.height()) << c.pixels;
        // Half the advance of the 52 Latin letters over 26, rounded up at .5.
        const int letters = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(du.BaseX(), (letters / 26 + 1) / 2) << c.pixels;
        // 4 horizontal units are one average letter, to a pixel.
        EXPECT_NEAR(du.X(4 * 52), letters, 52) << c.pixels;
    }
    // A larger font gives the whole layout more room; a widget maps with its own font.
    EXPECT_GT(dialogs::DialogUnits(platform::SuiteFont(20)).BaseX(), dialogs::DialogUnits(platform::SuiteFont(12)).BaseX());
    QLabel label;
    label.setFont(platform::SuiteFont(20));
    EXPECT_EQ(dialogs::DialogUnits(&label).BaseY(), QFontMetrics(platform::SuiteFont(20)).height());
}

// Left of b, no overlap, and in the same order as before.
void ExpectLeftOf(const QWidget& a, const QWidget& b)
{
    EXPECT_LE(a.geometry().right(), b.geometry().left() - 1)
        << a.objectName().toStdString() << " / " << b.objectName().toStdString();
}

TEST(ReadableWindows, ControlsGrowToTheirTextsWithTheirNeighboursBoxesAndWindow)
{
    QDialog dialog;
    dialog.setFont(platform::SuiteFont(12));
    dialog.resize(300, 140);
    // A box around a narrow label, its edit right of it, a button right of
    // the box; below them a wide row that spans the label's edge; a combo
    // box too low for its text.
    auto* box = new QGroupBox("Range", &dialog);
    box->setGeometry(10, 10, 200, 60);
    auto* label = new QLabel("Repolarization time (%) :", box);
    label->setObjectName("label");
    label->setGeometry(8, 20, 40, 16);
    auto* edit = new QLineEdit("12", box);
    edit->setObjectName("edit");
    edit->setGeometry(52, 18, 60, 22);
    auto* button = new QPushButton("Apply", &dialog);
    button->setObjectName("button");
    button->setGeometry(220, 20, 70, 24);
    auto* check = new QCheckBox("Use every beat of the measurement", &dialog);
    check->setObjectName("check");
    check->setGeometry(10, 80, 280, 20);
    auto* combo = new QComboBox(&dialog);
    combo->addItem("x1");
    combo->setGeometry(10, 104, 60, 8);
    auto* fits = new QLabel("ok", &dialog);
    fits->setObjectName("fits");
    fits->setGeometry(10, 120, 60, 16);

    const QSize grew = dialogs::FitTexts(dialog);
    EXPECT_GT(grew.width(), 0);
    EXPECT_GT(grew.height(), 0);
    EXPECT_EQ(dialog.size(), QSize(300, 140) + grew);
    for (QWidget* w : std::initializer_list<QWidget*>{label, edit, button, check, combo, box, fits})
        EXPECT_EQ(dialogs::MissingTextRoom(*w), QSize(0, 0)) << w->objectName().toStdString();
    // Order, grouping and distances kept.
    ExpectLeftOf(*label, *edit);
    ExpectLeftOf(*box, *button);
    EXPECT_EQ(edit->x() - label->geometry().right(), 52 - 47);
    EXPECT_TRUE(QRect(QPoint(), box->size()).contains(edit->geometry()));
    EXPECT_EQ(button->size(), QSize(70, 24));
    EXPECT_EQ(fits->size(), QSize(60, 16));
    EXPECT_LE(box->geometry().bottom(), check->y() - 1);
    EXPECT_LE(combo->geometry().bottom(), fits->y() - 1);
    // Fitted once, it stays as it is.
    EXPECT_EQ(dialogs::FitTexts(dialog), QSize(0, 0));
}

TEST(ReadableWindows, WindowsAreKeptOnTheScreenAndMapWindowsOpenBesideTheirWindow)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect asked;
        QRect expected;
    };
    const int w = area.width(), h = area.height();
    for (const Case& c : {
             Case{QRect(area.left() + 20, area.top() + 30, 200, 100), QRect(area.left() + 20, area.top() + 30, 200, 100)},
             Case{QRect(area.left() - 101, area.top() + 30, 200, 100), QRect(area.left(), area.top() + 30, 200, 100)},
             Case{QRect(area.left() + 30, area.bottom() - 20, 200, 100),
                  QRect(area.left() + 30, area.bottom() + 1 - 100, 200, 100)},
             Case{QRect(area.right() - 20, area.top() - 5, 200, 100),
                  QRect(area.right() + 1 - 200, area.top(), 200, 100)},
             Case{QRect(area.left() + 10, area.top() + 10, w + 50, h + 40), QRect(area.topLeft(), area.size())},
         }) {
        QWidget window;
        window.setGeometry(c.asked);
        dialogs::PlaceOnScreen(window);
        EXPECT_EQ(window.geometry(), c.expected) << c.asked.x() << "," << c.asked.y();
    }

    // Beside the control window: right of it when there is room, else left.
    QWidget control, map;
    map.resize(150, 120);
    control.setGeometry(area.left() + 10, area.top() + 20, 200, 300);
    dialogs::PlaceBeside(map, control);
    EXPECT_EQ(map.pos(), QPoint(control.geometry().right() + 1, control.y()));
    control.setGeometry(area.right() + 1 - 220, area.top() + 20, 200, 300);
    dialogs::PlaceBeside(map, control);
    EXPECT_EQ(map.pos(), QPoint(control.x() - 150, control.y()));
    // No room on either side: inside the screen, not past its edge.
    control.setGeometry(area.left() + 40, area.top() + 20, w - 60, 300);
    dialogs::PlaceBeside(map, control);
    EXPECT_TRUE(area.contains(QRect(map.pos(), map.size())));

    // Room on neither side of where the control window stands, while the two
    // fit the screen's width: the control window moves over, the map stands
    // beside it on the side that had more room, and neither covers the other.
    struct Pair {
        int controlX, controlWidth, mapWidth;
    };
    for (const Pair& c : {Pair{w / 2 - (w / 2 - 40) / 2, w / 2 - 40, w / 2 - 20},
                          Pair{60, w / 2, w / 2 - 10}}) {
        QWidget pairControl, pairMap;
        pairMap.resize(c.mapWidth, 100);
        pairControl.setGeometry(area.left() + c.controlX, area.top() + 20, c.controlWidth, 200);
        const int roomRight = area.right() - pairControl.geometry().right();
        const int roomLeft = pairControl.x() - area.left();
        ASSERT_LT(roomRight, c.mapWidth);
        ASSERT_LT(roomLeft, c.mapWidth);
        dialogs::PlaceBeside(pairMap, pairControl);
        const QRect m(pairMap.pos(), pairMap.size()), k = pairControl.geometry();
        EXPECT_FALSE(m.intersects(k)) << c.controlX;
        EXPECT_TRUE(area.contains(m)) << c.controlX;
        EXPECT_TRUE(area.contains(k)) << c.controlX;
        EXPECT_EQ(m.top(), k.top());
        EXPECT_EQ(m.left() > k.left(), roomRight >= roomLeft) << c.controlX;
    }
    // Too wide for that, but room below: under the control window.
    QWidget tall, wide;
    tall.setGeometry(area.left() + 20, area.top() + 10, w - 100, h / 3);
    wide.resize(w - 40, h / 3);
    dialogs::PlaceBeside(wide, tall);
    EXPECT_EQ(wide.pos(), QPoint(tall.x(), tall.geometry().bottom() + 1));
    EXPECT_EQ(tall.pos(), QPoint(area.left() + 20, area.top() + 10));
}

// Shown through the programs' window rules: a tool window of another window
// opens beside it and keeps its place when shown again; a window asked off
// the screen comes inside it; texts fit once shown.
class ShownDialog : public QDialog {
public:
    using QDialog::QDialog;
};

TEST(ReadableWindows, ShownWindowsFollowTheRulesOfThePrograms)
{
    dialogs::InstallReadableWindows();
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    ShownDialog control;
    control.setGeometry(area.left() + 20, area.top() + 20, 260, 300);
    auto* label = new QLabel("A caption far too long for its place", &control);
    label->setGeometry(10, 10, 40, 20);
    control.show();
    EXPECT_EQ(dialogs::MissingTextRoom(*label), QSize(0, 0));
    EXPECT_GT(control.width(), 260);

    // A dialog of its own stays where the toolkit puts it.
    ShownDialog alone;
    alone.resize(200, 100);
    alone.show();
    const QPoint toolkitPlace = alone.pos();
    QApplication::processEvents();
    EXPECT_EQ(alone.pos(), toolkitPlace);

    ShownDialog map(&control);
    map.resize(200, 150);
    map.show();
    QApplication::processEvents();
    EXPECT_FALSE(map.frameGeometry().intersects(control.frameGeometry()));
    EXPECT_TRUE(area.contains(map.frameGeometry()));
    const QPoint place = map.pos();
    map.hide();
    map.resize(260, 150);  // its own controls change it
    map.show();
    EXPECT_EQ(map.pos(), place);

    // Asked off the screen's left edge: brought inside.
    ShownDialog off;
    off.setGeometry(area.left() - 101, area.top() + 30, 200, 100);
    off.show();
    EXPECT_GE(off.frameGeometry().left(), area.left());
}

// A map window kept beside its control window: placed when the control
// window shows, and placed again when its own growth (its first pictures)
// makes it cover the control window, but not when the user had put it there.
TEST(ReadableWindows, MapWindowsThatGrowOverTheirControlWindowArePlacedBesideItAgain)
{
    dialogs::InstallReadableWindows();
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        bool controlShownFirst;
        bool userPutItOver;
        bool placedAgain;
    };
    for (const Case& c : {Case{"control shown first", true, false, true},
                          Case{"control shown after", false, false, true},
                          Case{"moved over it by the user", true, true, false}}) {
        SCOPED_TRACE(c.name);
        ShownDialog control;
        // Near the right edge: the map goes to its left.
        control.setGeometry(area.right() + 1 - 300, area.top() + 40, 250, 200);
        ShownDialog map;
        map.resize(200, 150);
        if (c.controlShownFirst)
            control.show();
        map.show();
        QApplication::processEvents();
        dialogs::PlaceBesideWhenShown(map, control);
        if (!c.controlShownFirst)
            control.show();
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_FALSE(map.frameGeometry().intersects(control.frameGeometry()));
        ASSERT_LT(map.x(), control.x());
        if (c.userPutItOver) {
            map.move(control.pos() + QPoint(10, 10));
            QApplication::processEvents();
        }
        const QPoint before = map.pos();
        map.resize(map.width() + 180, map.height() + 40);  // its first pictures
        QApplication::processEvents();
        EXPECT_EQ(map.frameGeometry().intersects(control.frameGeometry()), !c.placedAgain);
        if (c.placedAgain)
            EXPECT_TRUE(area.contains(map.frameGeometry()));
        else
            EXPECT_EQ(map.pos(), before);
        // Shrinking never moves it.
        const QPoint placed = map.pos();
        map.resize(map.width() - 100, map.height());
        QApplication::processEvents();
        EXPECT_EQ(map.pos(), placed);
    }
}

// A dialog that names what it works on as it shows (as the data dialogs put
// the measurement's name in their titles), at a fixed size or a free one.
class NamedAsItShows : public QDialog {
public:
    NamedAsItShows(QString title, bool fixed) : m_title(std::move(title))
    {
        setWindowTitle("Edit");
        if (fixed)
            setFixedSize(260, 90);
        else
            resize(260, 90);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        setWindowTitle(m_title);
        QDialog::showEvent(event);
    }

private:
    QString m_title;
};

TEST(ReadableWindows, WindowsGrowToShowTheirWholeTitleButNeverPastTheScreen)
{
    dialogs::InstallReadableWindows();
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    // The title's text in the application's font and a title bar's icon and
    // three buttons, each at least a line high.
    const auto covered = [](const QWidget& w) {
        const QFontMetrics fm(QApplication::font());
        return fm.horizontalAdvance(w.windowTitle()) + 4 * fm.height();
    };
    struct Case {
        const char* title;
        bool fixed;
        bool grows;
    };
    const QString tooLong = QString("Edit Sampling Time(%1)").arg(QString("heart(01)").repeated(60));
    for (const Case& c : {Case{"Edit Sampling Time(heart(01))", true, true},
                          Case{"Edit Sampling Time(heart(01))", false, true}, Case{"Time", true, false},
                          Case{nullptr, true, true}}) {
        const QString title = c.title ? QString(c.title) : tooLong;
        SCOPED_TRACE(title.left(40).toStdString() + (c.fixed ? " fixed" : " free"));
        NamedAsItShows dlg(title, c.fixed);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), title);
        EXPECT_EQ(dlg.height(), 90);
        EXPECT_EQ(dlg.width() > 260, c.grows);
        // A fixed dialog stays fixed; a free one can still be made narrower again.
        EXPECT_EQ(dlg.minimumSize() == dlg.maximumSize(), c.fixed);
        if (!c.fixed) {
            EXPECT_LE(dlg.minimumWidth(), 260);
        }
        // Growing is for the title alone: the dialog stays on the screen.
        EXPECT_LE(dlg.frameGeometry().width(), area.width());
        if (c.title) {
            EXPECT_GE(dlg.width(), covered(dlg));
        } else {
            EXPECT_EQ(dlg.frameGeometry().width(), area.width());
        }
        EXPECT_EQ(dialogs::FitTitle(dlg), 0);
    }
}

}  // namespace
