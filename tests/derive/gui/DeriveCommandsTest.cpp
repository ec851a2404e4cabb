// The derivation commands on a document: dialogs answered by the test, the
// new measurement handed to the canvas hook under its derived name, and the
// refusals that come before the sequence.
#include "derive/gui/DeriveCommands.h"
#include "derive/gui/DeriveDialogs.h"

#include "../DeriveFixture.h"
#include "app/CommandTable.h"
#include "data/CanvasDataFixture.h"
#include "derive/Derivation.h"
#include "platform/MessageReport.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using derivefx::Make;
using derivefx::DataShape;

// Answers the next modal dialog: `fill` sets its controls, then "OK" (id 1)
// or "Cancel" (id 2) is clicked.
void AnswerNextDialog(std::function<void(QDialog*)> fill, bool ok = true)
{
    // The zero timer only queues the answer, so this must be called before the command runs. The
    // lambda fires inside the event loop that the modal dialog starts, while the command is still
    // waiting for it. By then this function has returned, hence the captures by value.
    QTimer::singleShot(0, [fill, ok] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        if (fill)
            fill(d);
        // Child widgets are found by object name, which is the control's number as text. The click
        // ends the dialog's loop and lets the waiting command go on.
        d->findChild<QPushButton*>(ok ? "1" : "2")->click();
    });
}

// Each test starts with one current source measurement of 20 frames. Results arrive through the
// add-data hook and wait in `added`, owned by the fixture; they enter the document only when a
// test appends them itself.
class DeriveCommands : public ::testing::Test {
protected:
    DeriveCommands()
    {
        derive::SetAddDataHook(
            [this](std::unique_ptr<CRmData> d) { added.push_back(std::move(d)); });
        DataShape s;
        s.frames = 20;
        CRmData* src = doc.AppendData(Make(s));
        doc.SetCurrentData(src);
    }
    // The hook is shared beyond this object and its lambda holds `this`, so it must be cleared
    // before the members go. Otherwise a later derivation would push into a destroyed vector.
    ~DeriveCommands() override { derive::SetAddDataHook(nullptr); }

    CTarqoDoc doc;
    std::vector<std::unique_ptr<CRmData>> added;
    msg::ScopedMessageCapture messages;
};

}  // namespace

TEST_F(DeriveCommands, DialogChoicesNameTheNewMeasurement)
{
    struct Case {
        CommandId command;
        std::function<void(QDialog*)> fill;
        const char* name;
        // After the mapping name: the size change makes its store again
        // under the name followed by "~1".
        const char* store = "";
    };
    const Case cases[] = {
        {ID_REVERSE_DATA, [](QDialog* d) { d->findChild<QRadioButton*>("1350")->setChecked(true); },
         "X_VerticalReverse"},
        {ID_ROTATE_DATA, [](QDialog* d) { d->findChild<QRadioButton*>("1466")->setChecked(true); },
         "X_RotateLeft90"},
        {ID_REPLACE_FRAMES,
         [](QDialog* d) {
             // Start 10 and count 3 cover frames 10, 11 and 12, and the name carries that first
             // and last frame.
             d->findChild<QLineEdit*>("1103")->setText("10");
             d->findChild<QLineEdit*>("1104")->setText("3");
         },
         "X_DelFrm10-12"},
        {ID_CHANGE_DATA_SIZE_TIME,
         [](QDialog* d) {
             // The frames' "Data original" tick has to go for the count typed in 1188 to be used;
             // the 20 source frames then become 40.
             d->findChild<QCheckBox*>("1048")->setChecked(false);
             d->findChild<QLineEdit*>("1188")->setText("40");
             d->findChild<QRadioButton*>("1195")->setChecked(true);
         },
         "X_modify", "~1"},
        {ID_BINNING_2X2, nullptr, "X_Binning"},
    };
    derive::BindDeriveCommands(doc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command twice, the first result kept in the data list: the
        // second is counted in its title, display name and mapping name alike.
        std::vector<CRmData*> kept;
        for (const std::string& name : {std::string(c.name), std::string(c.name) + "(1)"}) {
            // The binning case has no fill because it opens no dialog. An answer queued for it
            // would stay pending and fire later, with no dialog active or on the wrong one.
            if (c.fill)
                AnswerNextDialog(c.fill);
            ASSERT_TRUE(doc.Commands().Query(c.command).enabled);
            doc.Commands().Run(c.command);
            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(added[0]->GetName(), name);
            EXPECT_EQ(added[0]->m_info.title, name);
            // The store suffix comes after the counter, so the second size change maps as
            // "X_modify(1)~1".
            EXPECT_EQ(added[0]->m_info.mappingName, name + c.store);
            if (c.command == ID_CHANGE_DATA_SIZE_TIME) {
                EXPECT_EQ(added[0]->GetFrameCount(), 40);
            }
            // Appending gives the document the first result, so its name is taken when the second
            // round runs. The move leaves a null pointer in `added`, which the clear removes so
            // that the size check holds next time.
            kept.push_back(doc.AppendData(std::move(added[0])));
            added.clear();
        }
        // The results are dropped again, so the next case starts with just the source measurement
        // in the list.
        for (CRmData* k : kept) doc.DestroyData(k);
    }
    EXPECT_TRUE(messages.Messages().empty());

    // Cancel makes nothing; without a current measurement the commands are off.
    AnswerNextDialog(nullptr, false);
    doc.Commands().Run(ID_ROTATE_DATA);
    EXPECT_TRUE(added.empty());
    doc.SetCurrentData(nullptr);
    EXPECT_FALSE(doc.Commands().Query(ID_BINNING_2X2).enabled);
}

TEST_F(DeriveCommands, RefusalsComeBeforeTheSequence)
{
    derive::BindDeriveCommands(doc, nullptr);
    AnswerNextDialog([](QDialog* d) { d->findChild<QLineEdit*>("1103")->setText("0"); });
    doc.Commands().Run(ID_REPLACE_FRAMES);
    // Comparing the whole list also proves that exactly one message was reported.
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[RM 0337]: Start frm No."});

    messages.Clear();
    AnswerNextDialog([](QDialog* d) {
        d->findChild<QCheckBox*>("1048")->setChecked(false);
        d->findChild<QRadioButton*>("1196")->setChecked(true);
        d->findChild<QLineEdit*>("1197")->setText("0");
    });
    doc.Commands().Run(ID_CHANGE_DATA_SIZE_TIME);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{CRmData::kSizeChangeRefusal});
    EXPECT_TRUE(added.empty());

    // Numbers the record's 16-bit fields cannot hold are told, not wrapped or
    // cut into another frame count or size than the one typed.
    struct Typed {
        const char* frames;  // nullptr: the frames stay as loaded
        const char* width;   // nullptr: the image size stays as loaded
        const char* height;
    };
    // In 16 bits 65536 would wrap to 0, 70000 to 4464 and -5 to 65531. A signed field would turn
    // 40000 into -25536. Width 32766 fits as typed, but widths are rounded up to a multiple of
    // four, and 32768 no longer fits.
    const Typed refused[] = {
        {"70000", nullptr, nullptr}, {"65536", nullptr, nullptr}, {"-5", nullptr, nullptr},
        {nullptr, "40000", "40"},    {nullptr, "32766", "40"},    {nullptr, "40", "40000"},
        {nullptr, "-8", "40"},
    };
    for (const Typed& t : refused) {
        messages.Clear();
        AnswerNextDialog([t](QDialog* d) {
            if (t.frames) {
                d->findChild<QCheckBox*>("1048")->setChecked(false);
                d->findChild<QRadioButton*>("1195")->setChecked(true);
                d->findChild<QLineEdit*>("1188")->setText(t.frames);
            }
            // Width and height are typed together, so a row that gives a width must also give a
            // height.
            if (t.width) {
                d->findChild<QCheckBox*>("1047")->setChecked(false);
                d->findChild<QLineEdit*>("1192")->setText(t.width);
                d->findChild<QLineEdit*>("1191")->setText(t.height);
            }
        });
        doc.Commands().Run(ID_CHANGE_DATA_SIZE_TIME);
        const std::string typed = std::string(t.frames ? t.frames : "") + "/" +
                                  (t.width ? t.width : "") + "x" + (t.height ? t.height : "");
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{CRmData::kSizeChangeRefusal}) << typed;
        EXPECT_TRUE(added.empty()) << typed;
        // If a refusal fails and a result slips through, it is dropped here so that the following
        // rows are not blamed for it.
        added.clear();
    }
    // The largest numbers the fields hold are still taken.
    CDlgUniqSize probe(nullptr, *doc.GetCurrentData());
    probe.findChild<QCheckBox*>("1048")->setChecked(false);
    probe.findChild<QRadioButton*>("1195")->setChecked(true);
    probe.findChild<QLineEdit*>("1188")->setText("65535");
    probe.findChild<QCheckBox*>("1047")->setChecked(false);
    // 32761 rounds up to 32764, the largest multiple of four within a signed 16-bit field. The
    // height is not rounded, so 32767 itself is accepted.
    probe.findChild<QLineEdit*>("1192")->setText("32761");
    probe.findChild<QLineEdit*>("1191")->setText("32767");
    // Called directly, without a modal loop: the handler reads the controls into `m_record`, which
    // can then be checked with no command involved.
    probe.OnOK();
    EXPECT_EQ(probe.m_record.frameCount, 65535);
    EXPECT_EQ(probe.m_record.width, 32764);
    EXPECT_EQ(probe.m_record.height, 32767);
}

// Both dialogs are built without being shown, and their OK handlers are called directly to check
// how typed values are adjusted.
TEST(DeriveDialogs, FrameCountAndWidthRules)
{
    CDlgFrmDelete del(nullptr, 7);
    EXPECT_EQ(del.findChild<QLineEdit*>("1103")->text(), "7");
    EXPECT_EQ(del.findChild<QLineEdit*>("1104")->text(), "1");
    del.findChild<QLineEdit*>("1104")->setText("9");
    del.OnOK();
    // The end frame is inclusive: 7 + 5 - 1 = 11.
    EXPECT_EQ(del.m_endFrame, 11);  // 9 taken as 5

    DataShape s;
    auto d = Make(s);
    CDlgUniqSize size(nullptr, *d);
    QStringList labels;
    for (const QLabel* l : size.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Canvas Data Information")) << labels.join('|').toStdString();
    size.findChild<QCheckBox*>("1047")->setChecked(false);
    size.findChild<QLineEdit*>("1192")->setText("102");
    size.findChild<QLineEdit*>("1191")->setText("102");
    size.OnOK();
    // 102 is not a multiple of four, so the width goes up to 104, while the height stays at 102.
    // The modes follow the ticks: 0 for the unticked size, 1 for the frames left as loaded.
    EXPECT_EQ(size.m_record.width, 104);
    EXPECT_EQ(size.m_record.height, 102);
    EXPECT_EQ(size.m_record.sizeMode, 0);
    EXPECT_EQ(size.m_record.timeMode, 1);  // "Data original" of the frames stays ticked
}

TEST(DeriveHelp, SizeAndTimeChangeHelpOpensTheProgramsHelp)
{
    canvasdata::ScopedApp app;
    CTarqoView view;
    int opened = 0;
    view.SetHelpHandler([&opened] { ++opened; });
    DataShape s;
    CRmData* src = view.Doc().AppendData(Make(s));
    view.Doc().SetCurrentData(src);
    derive::BindDeriveCommands(view.Doc(), &view);
    std::vector<std::unique_ptr<CRmData>> added;
    // This hook refers to a local vector, so it is cleared below before the test returns.
    derive::SetAddDataHook([&](std::unique_ptr<CRmData> d) { added.push_back(std::move(d)); });
    bool enabled = false;
    // Help is pressed while the dialog is still open, and Cancel follows. `enabled` starts false,
    // so the test also fails if the dialog never appears.
    AnswerNextDialog(
        [&enabled](QDialog* d) {
            auto* help = d->findChild<QPushButton*>("57670");
            enabled = help->isEnabled();
            help->click();
        },
        false);
    view.Doc().Commands().Run(ID_CHANGE_DATA_SIZE_TIME);
    derive::SetAddDataHook(nullptr);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(added.empty());  // then Cancel: nothing made
}
