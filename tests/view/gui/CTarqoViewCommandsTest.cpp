// The canvas view's commands: annotations copied and pasted through the
// clipboard block, deleted with their commands; the colour-table editors
// bound to the current measurement and let go when it is deleted; the data
// dialogs run on the current measurement; the default view setup handed
// back to the application; the sends without a current measurement.
#include "view/gui/CTarqoView.h"

#include "ViewTestFixture.h"
#include "app/CAppLinks.h"
#include "app/CommandTable.h"
#include "support/LinkTestSupport.h"
#include "support/OwnXServer.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "canvas/CanvasSize.h"
#include "canvas/CRmImg.h"
#include "canvas/ColorTableFile.h"
#include "platform/FileDialogs.h"
#include "support/ModalDialogs.h"
#include "platform/gui/QtFileDialogs.h"
#include "canvas/RmClipboardBlock.h"
#include "data/CRmData.h"
#include "canvas/gui/CDlgChangeBackImgBMP.h"
#include "canvas/gui/CDlgDataSep.h"
#include "data/gui/CDlgEditSamplingTime.h"
#include "data/gui/CDlgInformation.h"
#include "data/gui/CDlgStimWave.h"
#include "platform/ByteRecord.h"
#include "platform/SharedSection.h"
#include "view/PrivateMessages.h"
#include "view/gui/CDlgColorEdit_2dim.h"
#include "view/gui/CDlgColorTbl.h"
#include "view/gui/CDlgDefViewSetup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;
using viewtest::PumpUntil;

// Answers every modal dialog that opens while it lives: `answer` gets the
// dialog; one it leaves open is cancelled.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QDialog&)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            ++m_count;
            m_answer(*dlg);
            if (dlg->isVisible())
                dlg->reject();
        });
        m_timer.start();
    }
    int Count() const { return m_count; }

private:
    std::function<void(QDialog&)> m_answer;
    QTimer m_timer;
    int m_count = 0;
};

class CTarqoViewCommandsTest : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        QApplication::clipboard()->clear();
    }

    CRmData* OpenGsd(const std::string& stem, int w = 32, int h = 24, int frames = 4)
    {
        view->OpenDataFile(Fixture("gsd", Title(stem), w, h, frames).string());
        EXPECT_NE(view->GetCurrentData(), nullptr) << ::testing::PrintToString(messages.Messages());
        return view->GetCurrentData();
    }

    CRmText* AddText(QPoint at, const std::string& s)
    {
        return view->AppendText(std::make_unique<CRmText>(at, s));
    }
    CRmLine* AddLine(QPoint from, QPoint to)
    {
        return view->AppendLine(std::make_unique<CRmLine>(from, to));
    }

    void SetClipboardBytes(const QByteArray& bytes)
    {
        auto* mime = new QMimeData;
        mime->setData(RmClipboardBlock::kMimeType, bytes);
        QApplication::clipboard()->setMimeData(mime);
    }
};

TEST_F(CTarqoViewCommandsTest, CopyAndPasteTwoTextsAndALineShiftedInBlockOrder)
{
    CRmText* t1 = AddText(QPoint(100, 200), "first");
    CRmText* t2 = AddText(QPoint(300, 40), "second\r\nline");
    AddText(QPoint(10, 10), "not selected");
    CRmLine* l1 = AddLine(QPoint(10, 10), QPoint(60, 30));
    t2->SetColor(0x00FF00);
    l1->SetColor(0x0000FF);

    EXPECT_FALSE(view->QueryCommand(ID_EDIT_COPY).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_EDIT_PASTE).enabled);
    EXPECT_FALSE(view->CopyObjectsToClipboard());  // nothing selected: nothing offered
    EXPECT_FALSE(CTarqoView::ClipboardHasObjects());

    // The selection lists in the order the user picked them: t2 before t1.
    view->SelectedTexts() = {t2, t1};
    view->SelectedLines() = {l1};
    EXPECT_TRUE(view->QueryCommand(ID_EDIT_COPY).enabled);
    ASSERT_TRUE(view->OnCommand(ID_EDIT_COPY));
    EXPECT_TRUE(view->PasteOffset());
    ASSERT_TRUE(CTarqoView::ClipboardHasObjects());
    EXPECT_TRUE(view->QueryCommand(ID_EDIT_PASTE).enabled);
    // 4 + 64 x 1 + 216 x 2 bytes, counts first.
    const QByteArray bytes =
        QApplication::clipboard()->mimeData()->data(RmClipboardBlock::kMimeType);
    ASSERT_EQ(bytes.size(), 4 + 64 + 432);
    EXPECT_EQ(rec::Get<std::int16_t>(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               std::size_t(bytes.size())),
                                     0),
              1);

    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(view->OnCommand(ID_EDIT_PASTE));
        const auto& texts = view->GetTextList();
        const auto& lines = view->GetLineList();
        ASSERT_EQ(texts.size(), std::size_t(3 + 2 * round));
        ASSERT_EQ(lines.size(), std::size_t(1 + round));
        // Each paste of the same block lands at the same place: 50 px right
        // and down of what was copied, texts in the order of the selection.
        const CRmText& a = *texts[texts.size() - 2];
        const CRmText& b = *texts[texts.size() - 1];
        EXPECT_EQ(a.GetText(), "second\r\nline");
        EXPECT_EQ(a.GetPosition(), QPoint(350, 90));
        EXPECT_EQ(a.GetColor(), 0x00FF00u);
        EXPECT_EQ(b.GetText(), "first");
        EXPECT_EQ(b.GetPosition(), QPoint(150, 250));
        const CRmLine& l = *lines.back();
        EXPECT_EQ(l.GetStart(), QPoint(60, 60));
        EXPECT_EQ(l.GetEnd(), QPoint(110, 80));
        EXPECT_EQ(l.GetColor(), 0x0000FFu);
    }
    // Pasted objects are not selected; the canvas shows them.
    EXPECT_EQ(view->SelectedTexts().size(), 2u);
    EXPECT_TRUE(view->DirtyRects().IsEmpty());

    // A new canvas clears the offset: the block comes back where it was copied.
    view->DeleteAllObjects();
    view->OnInitialUpdate();
    EXPECT_FALSE(view->PasteOffset());
    EXPECT_EQ(view->PasteObjectsFromClipboard(), 1);
    ASSERT_EQ(view->GetTextList().size(), 2u);
    EXPECT_EQ(view->GetTextList()[1]->GetPosition(), QPoint(100, 200));
    EXPECT_EQ(view->GetLineList()[0]->GetStart(), QPoint(10, 10));
}

TEST_F(CTarqoViewCommandsTest, PastedObjectsStayInsideTheCanvas)
{
    CRmText* t = AddText(QPoint(1000, 2380), "edge");
    CRmLine* l = AddLine(QPoint(990, 100), QPoint(1000, 120));
    view->SelectedTexts() = {t};
    view->SelectedLines() = {l};
    ASSERT_TRUE(view->CopyObjectsToClipboard());
    ASSERT_EQ(view->PasteObjectsFromClipboard(), 1);
    EXPECT_EQ(view->GetTextList().back()->GetPosition(), QPoint(974, 2350));
    EXPECT_EQ(view->GetLineList().back()->GetStart(), QPoint(974, 150));
    EXPECT_EQ(view->GetLineList().back()->GetEnd(), QPoint(984, 170));
}

TEST_F(CTarqoViewCommandsTest, MalformedOrMissingBlockPastesNothing)
{
    AddText(QPoint(5, 5), "kept");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"shorter than its header", QByteArray("\x01", 1)},
        {"one line announced, none there", QByteArray("\x01\x00\x00\x00", 4)},
        {"negative text count", QByteArray("\x00\x00\xff\xff", 4)},
        {"bytes left over", QByteArray(4 + 64 + 3, '\0')},
        {"two texts announced, one there",
         QByteArray("\x00\x00\x02\x00", 4) + QByteArray(216, 'a')},
    };
    for (const auto& c : cases) {
        SetClipboardBytes(c.bytes);
        // The format is offered, so the command is enabled, but nothing arrives.
        EXPECT_TRUE(view->QueryCommand(ID_EDIT_PASTE).enabled) << c.what;
        EXPECT_EQ(view->PasteObjectsFromClipboard(), 0) << c.what;
        EXPECT_EQ(view->GetTextList().size(), 1u) << c.what;
        EXPECT_TRUE(view->GetLineList().empty()) << c.what;
    }
    // Other clipboard contents: Paste is disabled and does nothing.
    QApplication::clipboard()->setText("plain text");
    EXPECT_FALSE(view->QueryCommand(ID_EDIT_PASTE).enabled);
    EXPECT_TRUE(view->OnCommand(ID_EDIT_PASTE));
    EXPECT_EQ(view->GetTextList().size(), 1u);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CTarqoViewCommandsTest, DeleteTextAndLineRemoveTheSelectedOnes)
{
    CRmText* t1 = AddText(QPoint(10, 10), "one");
    CRmText* t2 = AddText(QPoint(10, 60), "two");
    CRmLine* l1 = AddLine(QPoint(0, 0), QPoint(50, 50));
    AddLine(QPoint(100, 0), QPoint(150, 50));
    view->RenderCanvas();

    EXPECT_FALSE(view->QueryCommand(ID_TEXT_DELETE).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_LINE_DELETE).enabled);
    view->SetCurrentText(t2);
    view->SetCurrentLine(l1);
    EXPECT_TRUE(view->QueryCommand(ID_TEXT_DELETE).enabled);
    EXPECT_TRUE(view->QueryCommand(ID_LINE_DELETE).enabled);

    view->SelectedTexts() = {t2};
    view->SelectedLines() = {l1};
    view->m_modified = 0;
    ASSERT_TRUE(view->OnCommand(ID_TEXT_DELETE));
    ASSERT_EQ(view->GetTextList().size(), 1u);
    EXPECT_EQ(view->GetTextList()[0].get(), t1);
    EXPECT_TRUE(view->SelectedTexts().empty());
    EXPECT_EQ(view->GetCurrentText(), nullptr);
    EXPECT_EQ(view->m_modified, 1);
    ASSERT_TRUE(view->OnCommand(ID_LINE_DELETE));
    ASSERT_EQ(view->GetLineList().size(), 1u);
    EXPECT_EQ(view->GetLineList()[0]->GetStart(), QPoint(100, 0));
    EXPECT_EQ(view->GetCurrentLine(), nullptr);
    // Where the deleted line was, the canvas is white again (grid aside).
    EXPECT_TRUE(view->DirtyRects().IsEmpty());
    EXPECT_EQ(Canvas().pixelColor(25, 25), QColor(Qt::white));
    EXPECT_NE(Canvas().pixelColor(125, 25), QColor(Qt::white));

    // Nothing selected: nothing happens.
    view->OnDeleteText();
    view->OnDeleteLine();
    EXPECT_EQ(view->GetTextList().size(), 1u);
    EXPECT_EQ(view->GetLineList().size(), 1u);
}

TEST_F(CTarqoViewCommandsTest, DataCommandsWithoutACurrentMeasurementAreDisabledAndDoNothing)
{
    // "Separate data file" and "Send to special user" stay offered: they
    // do nothing (the send says why).
    const struct {
        CommandId id;
        bool enabled;
    } dataCommands[] = {
        {ID_COLOR_TABLE_EDIT, false},   {ID_COLOR_TABLE_EDIT2, false},  {ID_INFORMATION, false},
        {ID_STIM_WAVE_SARNEX, false},   {ID_STIM_WAVE_HX02, false},     {ID_IMPORT_BACK_BMP, false},
        {ID_EDIT_SAMPLING_TIME, false}, {ID_SEPARATE_DATA_FILE, true},  {ID_SEND_TO_TILE_PANEL, false},
        {ID_SEND_TO_SPECIAL_USER, true}};
    int chooserCalls = 0;
    view->SetUserAppChooser([&] {
        ++chooserCalls;
        return std::string();
    });
    ModalAnswer answer([](QDialog&) {});
    for (const auto& c : dataCommands) {
        const CTarqoView::CommandState s = view->QueryCommand(c.id);
        EXPECT_TRUE(s.handled) << c.id;
        EXPECT_EQ(s.enabled, c.enabled) << c.id;
        EXPECT_TRUE(view->OnCommand(c.id)) << c.id;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.Count(), 0);
    EXPECT_FALSE(view->ColorTableWindow().IsOpen());
    EXPECT_FALSE(view->ColorTableWindow2().IsOpen());
    EXPECT_EQ(chooserCalls, 0);
    // Only the two sends say why.
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Please select data for send!",
                                                             "Please select data for send!"}));

    // F8 in the canvas is the send to Tovrelle.
    messages.Clear();
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &f8);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Please select data for send!"});

    // Commands of other windows are not the view's.
    EXPECT_FALSE(view->QueryCommand(ID_CANVAS_SIZE).handled);
    EXPECT_FALSE(view->OnCommand(ID_CANVAS_SIZE));
}

TEST_F(CTarqoViewCommandsTest, F8SendsTheCurrentMeasurementToTovrelle)
{
    // Tovrelle here is a decoder of the wire format that listens on the link's port.
    testenv::ScopedInstallFolder install;
    const int port = linktest::FreePort();
    const fs::path out = install.Path() / "decoded.json";
    const fs::path decoder = testenv::SourceDir() / "tests" / "python" / "app_cmsg_decoder.py";
    linktest::WriteScript(install.Path() / "bin" / "Tovrelle",
                          "exec /usr/bin/python3 '" + decoder.string() + "' --port " +
                              std::to_string(port) + " --out '" + out.string() +
                              "' \"$@\" >/dev/null\n");
    app.GetProfile().WriteInt("Tarqo", "TilePanelPort", port);
    app.Links().tilePanel.SetRetryMs(50);

    CRmData* d = OpenGsd("f8");
    ASSERT_TRUE(d);
    d->m_info.imageSource = 2;
    d->m_backgroundPicturePath = "/pictures/back.bmp";
    // The frames become readable by their name when the message names them.
    EXPECT_FALSE(platform::SharedSection::OpenReadOnly(d->m_info.mappingName));
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &f8);
    {
        auto frames = platform::SharedSection::OpenReadOnly(d->m_info.mappingName);
        auto back = platform::SharedSection::OpenReadOnly(d->m_info.mappingName + "back");
        ASSERT_TRUE(frames && back);
        ASSERT_EQ(frames->Size(), d->m_frameBytes);
        EXPECT_EQ(std::memcmp(frames->Data(), d->m_frames, d->m_frameBytes), 0);
    }
    ASSERT_TRUE(linktest::WaitFor([&] { return app.IsTilePanelConnected(); }));
    app.ExitInstance();  // closes the link: the decoder reads to the end
    ASSERT_TRUE(linktest::WaitFor([&] { return fs::exists(out); }, 20000));
    EXPECT_TRUE(messages.Messages().empty()) << ::testing::PrintToString(messages.Messages());

    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(testenv::ReadFile(out))).object();
    const QJsonArray sent = result["messages"].toArray();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject m = sent[0].toObject();
    EXPECT_EQ(m["dataPath"]["length"].toInteger(), qint64(d->GetPath().size()));
    EXPECT_EQ(m["overlayPicturePath"]["length"].toInteger(), qint64(18));
    EXPECT_EQ(m["info1"]["title"].toString().toStdString(), d->m_info.title);
    EXPECT_EQ(m["geometry1"]["frameCount"].toInt(), 4);
}

namespace {

// A program started on a machine whose every core is busy may take minutes
// to start and to show itself.
constexpr int kBusyMachineWait = 200000;

// Runs the current test again as the unprivileged user nobody (uid 65534),
// in a home of its own; returns its output and whether it passed.
bool RunCurrentTestAsNobody(std::string& output)
{
    namespace fs = std::filesystem;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string home = (fs::temp_directory_path() / "qvnobody-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return false;
    const fs::path run = fs::path(home) / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const fs::path& p : {fs::path(home), run})
        (void)::chown(p.c_str(), 65534, 65534);
    env.insert("HOME", QString::fromStdString(home));
    env.insert("TMPDIR", QString::fromStdString(home));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
    env.insert("QUORIVANTEL_ROOT", QString::fromStdString(home + "/root"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                        QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                        QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    // Its two waits and its own start, within the run's limit of 10 minutes.
    const bool ended = p.waitForStarted(kBusyMachineWait) && p.waitForFinished(540000);
    output = p.readAll().toStdString();
    std::error_code ec;
    fs::remove_all(home, ec);
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           output.find("[  PASSED  ] 1 test") != std::string::npos;
}

// The pixels of one colour on the whole X screen DISPLAY names.
int ScreenPixelsOf(const QColor& c)
{
    std::string out;
    const std::string cmd = "/usr/bin/python3 -c \"import os; from PIL import ImageGrab; "
                            "im = ImageGrab.grab(xdisplay=os.environ['DISPLAY']).convert('RGB'); "
                            "print(sum(n for n, p in im.getcolors(1 << 24) if p == (" +
                            std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
                            std::to_string(c.blue()) + ")))\" 2>&1";
    if (testenv::RunCommand(cmd, &out) != 0)
        return -1;
    return std::atoi(out.c_str());
}

}  // namespace

TEST_F(CTarqoViewCommandsTest, F8OpensTheRealTovrelleWithTilesForAnUnprivilegedUser)
{
    // The tile panel link needs no privilege: F8 as an ordinary user starts
    // Tovrelle, whose window then shows the measurement's tiles on the
    // screen. As root, the test runs itself again as nobody. Tovrelle shows
    // itself on an X screen of the test's own: what the screen shows is
    // Tovrelle's window, whatever the other tests of the run show on theirs.
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh --test)";
    if (::geteuid() == 0) {
        std::string output;
        EXPECT_TRUE(RunCurrentTestAsNobody(output)) << output;
        return;
    }
    guitest::OwnXServer screen;
    ASSERT_TRUE(screen.Started());
    testenv::ScopedInstallFolder install;
    std::filesystem::create_directories(install.Path() / "bin");
    std::filesystem::create_symlink(testenv::BuildDir() / "bin" / "Tovrelle",
                                    install.Path() / "bin" / "Tovrelle");
    // Every colour of the table magenta and the tiles in full colour: every
    // tile pixel and the colour bar are magenta on the screen.
    std::string table;
    for (int i = 0; i < 256; ++i) table += "255,0,255\r\n";
    testenv::WriteFile(root.Root() / "magenta.csv", table);
    app.SetColorTableFile((root.Root() / "magenta.csv").string());  // the file F8 names
    messages.Clear();  // what the colour-table store said about the shipped tables
    app.Links().tilePanel.SetRetryMs(50);
    ASSERT_EQ(app.GetTilePanelPort(), 0);  // the local socket
    const int before = ScreenPixelsOf(QColor(255, 0, 255));
    ASSERT_GE(before, 0) << "the screen cannot be read";

    CRmData* d = OpenGsd("f8nobody", 32, 24, 20);
    ASSERT_TRUE(d);
    d->m_info.pseudoColor = 1;  // colour outside the band of threshold 0: every pixel
    d->m_info.threshold = 0;
    d->m_info.filterMode = 1;  // the table's colour as it is, not mixed with grey
    // Tovrelle shows itself on the X display.
    testenv::ScopedEnv xcb("QT_QPA_PLATFORM", "xcb");
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &f8);
    ASSERT_TRUE(linktest::WaitFor([&] { return app.IsTilePanelConnected(); }, kBusyMachineWait))
        << ::testing::PrintToString(messages.Messages());
    const std::int64_t pid = app.Links().tovrelle.Pid();
    // 20 tiles of 32 x 24 at least, beside the colour bar.
    int magenta = 0;
    EXPECT_TRUE(linktest::WaitFor(
        [&] { return (magenta = ScreenPixelsOf(QColor(255, 0, 255))) - before > 20 * 32 * 24; },
        kBusyMachineWait))
        << magenta << " magenta pixels";
    EXPECT_TRUE(messages.Messages().empty()) << ::testing::PrintToString(messages.Messages());
    app.ExitInstance();
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

TEST_F(CTarqoViewCommandsTest, SendToSpecialUserAsksForTheProgramAndStopsWhenCancelled)
{
    ASSERT_TRUE(OpenGsd("send"));
    int chooserCalls = 0;
    view->SetUserAppChooser([&] {
        ++chooserCalls;
        return std::string();  // the chooser was cancelled
    });
    EXPECT_TRUE(view->QueryCommand(ID_SEND_TO_SPECIAL_USER).enabled);
    EXPECT_TRUE(view->QueryCommand(ID_SEND_TO_TILE_PANEL).enabled);
    ASSERT_TRUE(view->OnCommand(ID_SEND_TO_SPECIAL_USER));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_FALSE(app.IsUserAppConnected());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CTarqoViewCommandsTest, ColourEditorsBindToTheCurrentMeasurementAndLetGoWhenItIsDeleted)
{
    CRmData* a = OpenGsd("edA");
    CRmData* b = OpenGsd("edB");
    ASSERT_TRUE(a && b);
    CDlgColorTbl& editor1 = view->ColorTableWindow();
    CDlgColorEdit_2dim& editor2 = view->ColorTableWindow2();

    EXPECT_TRUE(view->QueryCommand(ID_COLOR_TABLE_EDIT).enabled);
    ASSERT_TRUE(view->OnCommand(ID_COLOR_TABLE_EDIT));
    ASSERT_TRUE(view->OnCommand(ID_COLOR_TABLE_EDIT2));
    EXPECT_TRUE(editor1.IsOpen());
    EXPECT_TRUE(editor2.IsOpen());
    EXPECT_EQ(editor1.GetData(), b);
    EXPECT_EQ(editor2.GetData(), b);
    EXPECT_TRUE(b->m_previewImage);

    // While open, the commands neither rebind nor reopen.
    view->SetCurrentData(a);
    view->OnCommand(ID_COLOR_TABLE_EDIT);
    view->OnCommand(ID_COLOR_TABLE_EDIT2);
    EXPECT_EQ(editor1.GetData(), b);
    EXPECT_EQ(editor2.GetData(), b);
    EXPECT_FALSE(a->m_previewImage);

    // Closing the first editor asks the view, which destroys its window; the
    // object stays for the next opening.
    editor1.close();
    ASSERT_TRUE(PumpUntil([&] { return !editor1.IsOpen(); }));
    EXPECT_EQ(&view->ColorTableWindow(), &editor1);
    ASSERT_TRUE(view->OnCommand(ID_COLOR_TABLE_EDIT));
    EXPECT_EQ(editor1.GetData(), a);
    EXPECT_TRUE(a->m_previewImage);

    // Deleting b: the 2-D editor lets go at once and its window closes.
    view->SetCurrentData(b);
    ASSERT_TRUE(view->DeleteData());
    EXPECT_EQ(editor2.GetData(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !editor2.IsOpen(); }));
    EXPECT_EQ(editor1.GetData(), a);  // the other editor keeps its own
    EXPECT_TRUE(editor1.IsOpen());

    // Deleting a closes the first; a refresh of the view touches no editor.
    view->SetCurrentData(a);
    ASSERT_TRUE(view->DeleteData());
    EXPECT_EQ(editor1.GetData(), nullptr);
    view->UpdateColorTableWindow();
    view->RefreshCurrentData();
    ASSERT_TRUE(PumpUntil([&] { return !editor1.IsOpen(); }));
    EXPECT_FALSE(view->QueryCommand(ID_COLOR_TABLE_EDIT).enabled);
}

TEST_F(CTarqoViewCommandsTest, EditorOpenWhenTheViewGoesLeavesNothingBehind)
{
    CRmData* a = OpenGsd("edExit");
    ASSERT_TRUE(a);
    view->OpenColorTableWindow();
    view->OpenColorTableWindow2();
    ASSERT_TRUE(view->ColorTableWindow().IsOpen());
    ASSERT_TRUE(view->ColorTableWindow2().IsOpen());
    ASSERT_TRUE(a->m_previewImage);
    QPointer<QDialog> editor1 = &view->ColorTableWindow();
    QPointer<QDialog> editor2 = &view->ColorTableWindow2();
    // When the measurement is announced the editors are gone and its preview freed.
    int heard = 0;
    bool editorsGone = false, previewFreed = false;
    auto removal = view->Doc().OnDataRemoval([&](CRmData* d, view::DataId) {
        ++heard;
        editorsGone = editor1.isNull() && editor2.isNull();
        previewFreed = d == a && !d->m_previewImage;
    });
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(editorsGone);
    EXPECT_TRUE(previewFreed);
    EXPECT_TRUE(editor1.isNull());
    EXPECT_TRUE(editor2.isNull());
}

TEST_F(CTarqoViewCommandsTest, AppliedTableBecomesTheProgramsTableForEveryMeasurement)
{
    ColorTable edited;
    for (int i = 0; i < 256; ++i) edited.SetRgb(i, std::uint8_t(i), 0, std::uint8_t(255 - i));
    const fs::path file = root.Root() / "color.csv";
    ASSERT_TRUE(ColorTableFile::Write(file, edited));
    app.SetColorTableFile(file.string());
    std::vector<std::string> status;
    view->SetStatusTextHandler([&](const std::string& s) { status.push_back(s); });

    CRmData* a = OpenGsd("apA");
    CRmData* b = OpenGsd("apB");
    ASSERT_TRUE(a && b);
    view->OpenColorTableWindow();  // the editor starts from b's table
    ASSERT_TRUE(view->ColorTableWindow().IsOpen());
    // Meanwhile the measurements show another table.
    ColorTable other;
    for (int i = 0; i < 256; ++i) other.SetRgb(i, 10, 20, std::uint8_t(i));
    SetAppPalette(other);
    a->ApplyColorTable();
    b->ApplyColorTable();
    ASSERT_EQ(a->m_palette, other);

    // "Apply for Canvas": saved as the program's table, then every
    // measurement takes it.
    view->ColorTableWindow().OnApplyForCanvas();
    ASSERT_TRUE(PumpUntil([&] { return a->m_palette == edited && b->m_palette == edited; }));
    EXPECT_EQ(app.GetColorTable(), edited);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].rfind("new color table file saved :" + file.string(), 0), 0u) << status[0];
    EXPECT_TRUE(fs::exists(root.Root() / "colorback.csv"));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CTarqoViewCommandsTest, ColorFileChangeMakesTheChosenFileTheProgramsTableForEveryMeasurement)
{
    const fs::path first = root.Root() / "first.csv";
    ColorTable firstTable;
    for (int i = 0; i < 256; ++i) firstTable.SetRgb(i, 5, std::uint8_t(i), 7);
    ASSERT_TRUE(ColorTableFile::Write(first, firstTable));
    app.SetColorTableFile(first.string());
    CRmData* a = OpenGsd("cfA");
    CRmData* b = OpenGsd("cfB");
    ASSERT_TRUE(a && b);
    a->ApplyColorTable();
    b->ApplyColorTable();
    ASSERT_EQ(a->m_palette, firstTable);
    CommandRegistry& commands = view->Doc().Commands();
    ASSERT_TRUE(commands.Query(ID_COLOR_FILE_CHANGE).enabled);

    // Cancel changes nothing; the dialog proposes the current file.
    {
        filedialog::ScopedFileAnswers answers({std::nullopt});
        EXPECT_TRUE(commands.Run(ID_COLOR_FILE_CHANGE));
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName, first.string());
        EXPECT_EQ(answers.Requests()[0].defaultExtension, "");
    }
    EXPECT_EQ(app.GetColorTableFile(), first.string());
    EXPECT_EQ(a->m_palette, firstTable);

    // OK: the file becomes the program's (profile "ColorName"), every
    // measurement takes its table and its image is drawn with it.
    const fs::path second = root.Root() / "second.csv";
    ColorTable secondTable;
    for (int i = 0; i < 256; ++i) secondTable.SetRgb(i, std::uint8_t(255 - i), 40, std::uint8_t(i));
    ASSERT_TRUE(ColorTableFile::Write(second, secondTable));
    const QImage before = Canvas().copy();
    {
        filedialog::ScopedFileAnswers answers({second.string()});
        EXPECT_TRUE(commands.Run(ID_COLOR_FILE_CHANGE));
    }
    EXPECT_EQ(app.GetColorTableFile(), second.string());
    EXPECT_EQ(app.GetProfile().GetString("Tarqo", "ColorName", ""), second.string());
    EXPECT_EQ(app.GetColorTable(), secondTable);
    EXPECT_EQ(a->m_palette, secondTable);
    EXPECT_EQ(b->m_palette, secondTable);
    EXPECT_EQ(a->GetMainImage()->GetPalette(), secondTable);
    EXPECT_NE(Canvas(), before);
    EXPECT_TRUE(messages.Messages().empty());
}

// "Color File Change" opens the name typed as it stands: in the program's
// own dialog a bare "rules" is no file, also where "rules.csv" lies beside
// it; the dialog takes the name, and the colour table says it cannot open
// it ("rules.csv" is not read).
TEST_F(CTarqoViewCommandsTest, ColorFileChangeOpensTheNameAsTyped)
{
    ColorTable before, rules;
    for (int i = 0; i < 256; ++i) {
        before.SetRgb(i, 1, 2, std::uint8_t(i));
        rules.SetRgb(i, std::uint8_t(i), 3, 4);
    }
    const fs::path first = root.Root() / "before.csv";
    ASSERT_TRUE(ColorTableFile::Write(first, before));
    ASSERT_TRUE(ColorTableFile::Write(root.Root() / "rules.csv", rules));
    app.SetColorTableFile(first.string());
    CRmData* a = OpenGsd("cfTyped");
    ASSERT_TRUE(a);
    a->ApplyColorTable();

    filedialog::InstallQtFileDialogs();
    bool shown = false, stayed = false;
    std::string warning;
    guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
        shown = true;
        auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
        auto* list = dlg.findChild<QAbstractItemView*>("listView");
        ASSERT_TRUE(name && list);
        // The folder listed and the proposed file chosen in it, before the
        // user types.
        ASSERT_TRUE(guitest::WaitFor([&] { return list->selectionModel()->hasSelection(); }, 5000));
        // The user types into the name field.
        name->setFocus();
        ASSERT_TRUE(guitest::WaitFor([&] { return name->hasFocus(); }, 5000));
        name->setText("rules");
        const QString typed = QString::fromStdString((root.Root() / "rules").string());
        ASSERT_TRUE(guitest::WaitFor([&] { return dlg.selectedFiles() == QStringList{typed}; }, 5000))
            << dlg.selectedFiles().join(",").toStdString();
        stayed = !guitest::ReturnReadingWarnings(dlg, name, warning);
    });
    messages.Clear();
    EXPECT_TRUE(view->Doc().Commands().Run(ID_COLOR_FILE_CHANGE));
    filedialog::UninstallQtFileDialogs();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(stayed);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{" Error[APP 0105]: con not open Color table file.\n " +
                                                            (root.Root() / "rules").string()});
    EXPECT_NE(app.GetColorTable(), rules);
    EXPECT_NE(a->m_palette, rules);
}

TEST_F(CTarqoViewCommandsTest, ColorFileChangeReadsAFileWithoutAColourLineByTheRules)
{
    ColorTable before;
    for (int i = 0; i < 256; ++i) before.SetRgb(i, 9, 8, std::uint8_t(i));
    const fs::path first = root.Root() / "before.csv";
    ASSERT_TRUE(ColorTableFile::Write(first, before));
    app.SetColorTableFile(first.string());
    CRmData* a = OpenGsd("cfOdd");
    ASSERT_TRUE(a);

    // Bytes but no line of three numbers: entry 0 red 12 (green and blue 0
    // before the first line), entry 1 (4, 5, the blue of the line before);
    // the rest of the table as it was; no message; the file stays the
    // program's.
    const fs::path odd = root.Root() / "odd.csv";
    testenv::WriteFile(odd, "12\r\n4,5\r\n");
    {
        filedialog::ScopedFileAnswers answers({odd.string()});
        EXPECT_TRUE(view->Doc().Commands().Run(ID_COLOR_FILE_CHANGE));
    }
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(app.GetColorTableFile(), odd.string());
    EXPECT_EQ(app.GetProfile().GetString("Tarqo", "ColorName", ""), odd.string());
    const ColorTable& t = app.GetColorTable();
    EXPECT_EQ(t.Red(0), 12);
    EXPECT_EQ(t.Green(0), 0);
    EXPECT_EQ(t.Blue(0), 0);
    EXPECT_EQ(t.Red(1), 4);
    EXPECT_EQ(t.Green(1), 5);
    EXPECT_EQ(t.Blue(1), 0);
    EXPECT_EQ(t.Red(2), 9);
    EXPECT_EQ(t.Blue(2), 2);
    EXPECT_EQ(a->m_palette, t);
}

TEST_F(CTarqoViewCommandsTest, DefaultViewSetupHandsItsRecordBackOnlyAfterOk)
{
    app.m_defaultView.analogWaveCh1 = 0;
    app.m_defaultView.dataPoint2 = 1;
    app.m_defaultView.monGainA = 25;
    CDlgDefViewSetup& dlg = view->DefViewSetupWindow();

    // A done message without a window is ignored.
    view->Hub().Send(view->HubId(), {WM_DEFAULT_VIEW_SETUP_DONE, 1, 0, nullptr});
    EXPECT_EQ(app.m_defaultView.dataPoint2, 1);

    EXPECT_TRUE(view->QueryCommand(ID_DEFAULT_VIEW_SETUP).enabled);
    ASSERT_TRUE(view->OnCommand(ID_DEFAULT_VIEW_SETUP));
    ASSERT_TRUE(dlg.IsOpen());
    EXPECT_EQ(dlg.m_setup, app.m_defaultView);
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1266")->isChecked());
    dlg.findChild<QCheckBox*>("1263")->setChecked(true);
    dlg.findChild<QCheckBox*>("1266")->setChecked(false);
    dlg.OnOK();  // WM_DEFAULT_VIEW_SETUP_DONE with w 1
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(app.m_defaultView.analogWaveCh1, 1);
    EXPECT_EQ(app.m_defaultView.dataPoint2, 0);
    EXPECT_EQ(app.m_defaultView.monGainA, 25);

    // Closed without OK (w 0): the application keeps its record.
    const DefaultViewSetup before = app.m_defaultView;
    ASSERT_TRUE(view->OnCommand(ID_DEFAULT_VIEW_SETUP));
    ASSERT_TRUE(dlg.IsOpen());
    dlg.findChild<QCheckBox*>("1264")->setChecked(true);
    dlg.close();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(app.m_defaultView, before);
}

TEST_F(CTarqoViewCommandsTest, StimulationWaveOfSarnexShiftsTheBitsForHx05Data)
{
    CRmData* d = OpenGsd("stim");
    ASSERT_TRUE(d);
    // A .gsd is no Sarnex recording: the menu keeps the command grey, HX02's is on.
    EXPECT_FALSE(view->QueryCommand(ID_STIM_WAVE_SARNEX).enabled);
    EXPECT_TRUE(view->QueryCommand(ID_STIM_WAVE_HX02).enabled);
    const struct {
        std::int32_t hx05;
        bool tick1, tick2;
        std::int32_t bits;  // 0: no wave
    } cases[] = {{0, true, false, 0x100}, {1, true, true, 0x30}, {0, false, false, 0}};
    for (const auto& c : cases) {
        d->m_hx05Format = c.hx05;
        const std::size_t waves = d->m_waves.size();
        ModalAnswer answer([&](QDialog& dlg) {
            auto* stim = qobject_cast<CDlgStimWave*>(&dlg);
            ASSERT_NE(stim, nullptr);
            stim->Stimulation1()->setChecked(c.tick1);
            stim->Stimulation2()->setChecked(c.tick2);
            stim->accept();
        });
        view->OnStimWaveSarnex();
        EXPECT_EQ(answer.Count(), 1);
        if (c.bits == 0) {
            EXPECT_EQ(d->m_waves.size(), waves);
            continue;
        }
        ASSERT_EQ(d->m_waves.size(), waves + 1);
        EXPECT_EQ(d->m_waves.back()->GetStimBits(), c.bits);
    }
}

TEST_F(CTarqoViewCommandsTest, InformationAndSamplingTimeRunOnTheCurrentMeasurement)
{
    CRmData* d = OpenGsd("info");
    ASSERT_TRUE(d);
    int listed = 0;
    {
        ModalAnswer answer([&](QDialog& dlg) {
            auto* info = qobject_cast<CDlgInformation*>(&dlg);
            ASSERT_NE(info, nullptr);
            ASSERT_EQ(info->m_data, d);
            listed = info->List()->count();
        });
        ASSERT_TRUE(view->OnCommand(ID_INFORMATION));
        EXPECT_EQ(answer.Count(), 1);
    }
    EXPECT_GT(listed, 0);

    view->m_modified = 0;
    {
        ModalAnswer answer([&](QDialog& dlg) {
            auto* edit = qobject_cast<CDlgEditSamplingTime*>(&dlg);
            ASSERT_NE(edit, nullptr);
            edit->findChild<QLineEdit*>("1549")->setText("2.5");
            edit->OnOK();
        });
        ASSERT_TRUE(view->OnCommand(ID_EDIT_SAMPLING_TIME));
        EXPECT_EQ(answer.Count(), 1);
    }
    EXPECT_FLOAT_EQ(d->m_geometry.samplingTime, 2.5f);
    EXPECT_EQ(view->m_modified, 1);  // refreshed after OK
}

TEST_F(CTarqoViewCommandsTest, BmpImportPutsThePictureUnderTheFrames)
{
    CRmData* d = OpenGsd("bmp");
    ASSERT_TRUE(d);
    const fs::path bmp = root.Root() / "back.bmp";
    QImage picture(32, 24, QImage::Format_RGB888);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString(bmp.string()), "BMP"));

    ModalAnswer answer([&](QDialog& dlg) {
        auto* b = qobject_cast<CDlgChangeBackImgBMP*>(&dlg);
        ASSERT_NE(b, nullptr);
        b->ChoosePicture(bmp.string());
        b->OnOK();
    });
    ASSERT_TRUE(view->OnCommand(ID_IMPORT_BACK_BMP));
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_EQ(d->m_info.imageSource, 2);
    EXPECT_EQ(d->m_backgroundPicturePath, bmp.string());
    EXPECT_TRUE(view->DirtyRects().IsEmpty());  // re-rendered
}

TEST_F(CTarqoViewCommandsTest, SeparatedPartsAreOpenedOnTheCanvas)
{
    CRmData* d = OpenGsd("sep", 40, 24, 3);
    ASSERT_TRUE(d);
    const std::string base = (root.Root() / Title("sep")).string();
    {
        ModalAnswer answer([&](QDialog& dlg) {
            auto* sep = qobject_cast<CDlgDataSep*>(&dlg);
            ASSERT_NE(sep, nullptr);
            sep->OnSeparate();
        });
        ASSERT_TRUE(view->OnCommand(ID_SEPARATE_DATA_FILE));
        EXPECT_EQ(answer.Count(), 1);
    }
    ASSERT_EQ(view->GetDataList().size(), 3u) << ::testing::PrintToString(messages.Messages());
    EXPECT_EQ(view->GetDataList()[1]->GetPath(), base + "_p1.gsd");
    EXPECT_EQ(view->GetDataList()[2]->GetPath(), base + "_p2.gsd");
    EXPECT_EQ(view->GetCurrentData(), view->GetDataList()[2].get());
    // Areas of 40 / 2 - 4 = 16 pixels, 24 - 8 = 16 rows.
    EXPECT_EQ(view->GetDataList()[1]->m_geometry.roiWidth, 16);
    EXPECT_EQ(view->GetDataList()[2]->m_geometry.roiHeight, 16);

    // "Close" opens nothing.
    ModalAnswer cancel([](QDialog& dlg) { dlg.reject(); });
    view->SeparateDataFile();
    EXPECT_EQ(view->GetDataList().size(), 3u);
}

// Names typed without ".gsd" are written as "<name>.gsd" with its ".gsh"; the
// canvas opens those files, whether the areas are written whole (16 pixels
// wide) or padded (17), typed bare (they lie beside the measurement, not in
// the working folder) or with a folder.
TEST_F(CTarqoViewCommandsTest, SeparatedPartsNamedWithoutTheirExtensionAreOpened)
{
    const fs::path started = fs::current_path();
    const struct {
        int width;
        bool bare;  // typed without a folder, with the working folder elsewhere
    } cases[] = {{40, true}, {42, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        view->DeleteAllObjects();
        CRmData* d = OpenGsd("sepbare" + std::to_string(c.width), c.width, 24, 3);
        ASSERT_TRUE(d);
        const fs::path dir = root.Root() / ("typed" + std::to_string(c.width));
        fs::create_directories(dir);
        // A bare name lies beside the measurement, never in the working folder.
        const fs::path landed = c.bare ? fs::path(d->GetPath()).parent_path() : dir;
        fs::current_path(c.bare ? dir : started);
        const std::string prefix = c.bare ? std::string() : dir.string() + "/";
        {
            ModalAnswer answer([&](QDialog& dlg) {
                auto* first = dlg.findChild<QLineEdit*>("1003");
                auto* second = dlg.findChild<QLineEdit*>("1004");
                auto* separate = dlg.findChild<QPushButton*>("1");
                ASSERT_TRUE(first && second && separate);
                first->setText(QString::fromStdString(prefix + "sep_a"));
                second->setText(QString::fromStdString(prefix + "sep_b.v2"));
                separate->click();
            });
            ASSERT_TRUE(view->OnCommand(ID_SEPARATE_DATA_FILE));
            EXPECT_EQ(answer.Count(), 1);
        }
        fs::current_path(started);
        for (const char* f : {"sep_a.gsd", "sep_a.gsh", "sep_b.v2.gsd", "sep_b.v2.gsh"}) {
            EXPECT_TRUE(fs::exists(landed / f)) << f;
            if (c.bare)
                EXPECT_FALSE(fs::exists(dir / f)) << f;
        }
        EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
        const auto& list = view->GetDataList();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[1]->GetPath(), (landed / "sep_a.gsd").string());
        EXPECT_EQ(list[2]->GetPath(), (landed / "sep_b.v2.gsd").string());
        EXPECT_EQ(view->GetCurrentData(), list[2].get());
        for (int part : {1, 2}) {
            EXPECT_EQ(list[std::size_t(part)]->m_geometry.roiWidth, c.width == 40 ? 16 : 20) << part;
            EXPECT_EQ(list[std::size_t(part)]->m_geometry.frameCount, 3) << part;
        }
    }
}

// A part the writer could not write is reported once, by the writer, and
// not opened; the other part still opens.
TEST_F(CTarqoViewCommandsTest, ASeparatedPartThatCannotBeWrittenIsNotOpened)
{
    CRmData* d = OpenGsd("sepfail", 40, 24, 3);
    ASSERT_TRUE(d);
    const fs::path dir = root.Root() / "sepfail";
    fs::create_directories(dir);
    const fs::path missing = root.Root() / "no-such-folder" / "sep_a";
    {
        ModalAnswer answer([&](QDialog& dlg) {
            dlg.findChild<QLineEdit*>("1003")->setText(QString::fromStdString(missing.string()));
            dlg.findChild<QLineEdit*>("1004")->setText(QString::fromStdString((dir / "sep_b").string()));
            dlg.findChild<QPushButton*>("1")->click();
        });
        ASSERT_TRUE(view->OnCommand(ID_SEPARATE_DATA_FILE));
    }
    ASSERT_EQ(messages.Messages().size(), 1u) << ::testing::PrintToString(messages.Messages());
    EXPECT_NE(messages.Messages()[0].find(missing.string() + ".gsd"), std::string::npos) << messages.Messages()[0];
    const auto& list = view->GetDataList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->GetPath(), (dir / "sep_b.gsd").string());
}

}  // namespace
