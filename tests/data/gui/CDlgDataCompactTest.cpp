// "Read condensed data": the numbers and texts the dialog shows, how it
// refuses a step of 0 or a start beyond the end, and what the load gets.
#include "data/gui/CDlgDataCompact.h"

#include "data/DataSettings.h"
#include "data/gui/QtDataDialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

namespace {

struct ScopedMaxMem {
    explicit ScopedMaxMem(int mb) : old(GetMaxMemSizeMb()) { SetMaxMemSizeMb(mb); }
    ~ScopedMaxMem() { SetMaxMemSizeMb(old); }
    int old;
};

// As the user types: the text, filtered by the edit's validator, then the
// edit's change notification.
void Type(QLineEdit* edit, const QString& text)
{
    QString t;
    for (QChar c : text) {
        QString candidate = t + c;
        int pos = int(candidate.size());
        if (!edit->validator() ||
            edit->validator()->validate(candidate, pos) != QValidator::Invalid)
            t = candidate;
    }
    edit->setText(t);
    Q_EMIT edit->textEdited(t);
}

}  // namespace

TEST(CDlgDataCompact, ShowsTheBlockThatFitsTheLimit)
{
    ScopedMaxMem mem(64);
    CDlgDataCompact dlg;
    dlg.m_width = 128, dlg.m_height = 100, dlg.m_frameCount = 5000;
    dlg.m_path = "c:\\data\\long.gsd";
    dlg.m_samplingTime = 0.5;
    dlg.Prepare();
    EXPECT_EQ(dlg.windowTitle(), "Read condensed data");
    EXPECT_EQ(
        dlg.Description()->text().toStdString(),
        "Single Camera:\nc:\\data\\long.gsd\nsize(128 x 100),  frm= 5000,  Max Size =64Mbyte");
    EXPECT_EQ(dlg.StartEdit()->text(), "0");
    EXPECT_EQ(dlg.StepEdit()->text(), "1");
    EXPECT_EQ(dlg.m_endFrame, 2610);
    EXPECT_EQ(dlg.Block()->text().toStdString(),
              "0 frm - 2610 frm\n0.00msec - 1305.00msec: interval= 0.50msec");

    Type(dlg.StepEdit(), "2");  // 5230, limited to the last frame
    EXPECT_EQ(dlg.m_step, 2);
    EXPECT_EQ(dlg.m_endFrame, 4999);
    EXPECT_EQ(dlg.Block()->text().toStdString(),
              "0 frm - 4999 frm\n0.00msec - 2499.50msec: interval= 1.00msec");
    EXPECT_TRUE(dlg.OkButton()->isEnabled());

    Type(dlg.StartEdit(), "100");
    EXPECT_EQ(dlg.m_startFrame, 100);
    EXPECT_EQ(dlg.m_endFrame, 4999);
}

TEST(CDlgDataCompact, RefusesStepZeroAndStartBeyondTheEnd)
{
    ScopedMaxMem mem(64);
    CDlgDataCompact dlg;
    dlg.m_width = 128, dlg.m_height = 100, dlg.m_frameCount = 5000, dlg.m_dual = 1;
    dlg.Prepare();
    EXPECT_TRUE(dlg.Description()->text().startsWith("Dual Camera:\n"));
    Type(dlg.StepEdit(), "0");
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    Type(dlg.StepEdit(), "");
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    Type(dlg.StepEdit(), "1");
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    Type(dlg.StartEdit(), "6000");  // the end frame is held to 4999
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    Type(dlg.StartEdit(), "4999");
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    // What is typed stays as typed and reads as unsigned: a sign makes no
    // number (0).
    Type(dlg.StartEdit(), "-5");
    EXPECT_EQ(dlg.StartEdit()->text(), "-5");
    EXPECT_EQ(dlg.m_startFrame, 0);
}

// Typed key by key into the edits, each change re-reads its number: its
// leading digits; a text without (a sign, letters) or with more than 32 bits
// of them reads as 0, one above the largest int32 as that largest (past
// every frame, never negative).
TEST(CDlgDataCompact, ReadsWhateverIsTypedAsUnsigned)
{
    ScopedMaxMem mem(64);
    CDlgDataCompact dlg;
    dlg.m_width = 128, dlg.m_height = 100, dlg.m_frameCount = 5000, dlg.m_samplingTime = 1;
    dlg.Prepare();
    auto typeInto = [](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A,
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    };
    struct Case {
        bool step;  // typed into "step num", else into "start frame No."
        const char* typed;
        int start, stepRead, end;
        bool ok;
    };
    const Case cases[] = {
        {false, "12", 12, 1, 2622, true},
        {false, "abc", 0, 1, 2610, true},
        {false, "12x", 12, 1, 2622, true},
        {false, "-5", 0, 1, 2610, true},
        {false, "1234567890", 1234567890, 1, 4999, false},  // a tenth digit
        {false, "3000000000", 0x7fffffff, 1, 4999, false},
        {false, "4294967296", 0, 1, 2610, true},  // no 32-bit number
        {false, "0", 0, 1, 2610, true},
        {true, "x", 0, 0, -10, false},
        {true, "-2", 0, 0, -10, false},
        {true, "99999999999", 0, 0, -10, false},
        {true, "3000000000", 0, 0x7fffffff, 4999, true},  // frame 0 alone
        {true, "2", 0, 2, 4999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = c.step ? dlg.StepEdit() : dlg.StartEdit();
        typeInto(edit, c.typed);
        EXPECT_EQ(edit->text(), c.typed);
        EXPECT_EQ(dlg.m_startFrame, c.start);
        EXPECT_EQ(dlg.m_step, c.stepRead);
        EXPECT_EQ(dlg.m_endFrame, c.end);
        EXPECT_EQ(dlg.OkButton()->isEnabled(), c.ok);
    }
}

TEST(QtDataDialogs, OkHandsTheChoiceToTheLoadAndCancelRefuses)
{
    ScopedMaxMem mem(64);
    QtDataDialogs dialogs;
    CondensedReadRequest r;
    r.width = 128, r.height = 100, r.frameCount = 5000, r.path = "x.gsd", r.samplingTime = 1;

    auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* dlg = qobject_cast<CDlgDataCompact*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            if (ok) {
                Type(dlg->StepEdit(), "3");
                dlg->OkButton()->click();
            } else {
                dlg->reject();
            }
        });
    };
    answer(true);
    ASSERT_TRUE(dialogs.AskCondensedRead(r));
    EXPECT_EQ(r.startFrame, 0);
    EXPECT_EQ(r.step, 3);
    EXPECT_EQ(r.endFrame, 4999);  // 7850 held to the last frame

    answer(false);
    EXPECT_FALSE(dialogs.AskCondensedRead(r));

    FrameRangeRequest range;
    EXPECT_FALSE(dialogs.AskFrameRange(range));  // no range dialog installed
    dialogs.SetFrameRangeDialog([](FrameRangeRequest& q) {
        q.step = 4;
        return true;
    });
    EXPECT_TRUE(dialogs.AskFrameRange(range));
    EXPECT_EQ(range.step, 4);
}
