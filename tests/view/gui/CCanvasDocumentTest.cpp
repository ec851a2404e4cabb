// The canvas document on the view (New, Save, Open, recent files, title),
// the canvas map and printing.
#include "view/gui/CCanvasDocument.h"

#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/FileDialogs.h"
#include "view/gui/CDlgCanvasMap.h"
#include "view/gui/CanvasPrinting.h"
#include "view/gui/ViewTestFixture.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

namespace fs = std::filesystem;
using viewtest::ViewFixture;

// Puts the fixture's view into a main window, so that the tests can read the window title that the
// document sets.
class CCanvasDocumentTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // The user name is part of the window title expected below.
        app.m_currentUser = "anna";
        frame = std::make_unique<QMainWindow>();
        view->setParent(frame.get());
        // The main window takes ownership of its central widget, although the fixture owns the
        // view too; TearDown undoes this.
        frame->setCentralWidget(view.get());
    }
    void TearDown() override
    {
        // Detached before the window is destroyed: a QWidget deletes its children, and the view
        // would then be deleted a second time by its owner.
        view->setParent(nullptr);
        frame.reset();
        ViewFixture::TearDown();
    }
    std::unique_ptr<QMainWindow> frame;
};

TEST_F(CCanvasDocumentTest, SaveOpenNewAndTheRecentFiles)
{
    view->OpenDataFile(Fixture("gsd", Title("doc"), 24, 16, 5).string());
    ASSERT_EQ(view->GetDataList().size(), 1u);
    CCanvasDocument& doc = CCanvasDocument::Of(*view);
    const fs::path rmg = root.Root() / "canvas.rmg";
    {
        // The answer has to be queued before the command, which runs the file dialog inside
        // OnCommand.
        filedialog::ScopedFileAnswers answers({rmg.string()});
        EXPECT_TRUE(view->QueryCommand(ID_FILE_SAVE).enabled);
        view->OnCommand(ID_FILE_SAVE);  // untitled: Save As
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName, "NewFile.rmg");
    }
    ASSERT_TRUE(fs::exists(rmg));
    EXPECT_EQ(doc.PathName(), rmg.string());
    // Named by Save As: the file name alone.
    EXPECT_EQ(frame->windowTitle().toStdString(), "canvas.rmg");
    // Saving clears the modified mark, so the test sets it by hand for the next step.
    EXPECT_EQ(view->m_modified, 0);

    // New on a changed canvas: Cancel keeps the canvas, but the document is
    // the new, untitled one.
    view->m_modified = 1;
    // Queued first, because the warning is answered while New is still running.
    messages.QueueAnswer(msg::Answer::Cancel);
    EXPECT_FALSE(doc.New());
    EXPECT_EQ(messages.Messages().back(), "Warning : Canvas is closed without saving.");
    EXPECT_EQ(view->GetDataList().size(), 1u);
    // The canvas still counts as modified after Cancel, which is why the second New asks again and
    // needs an answer of its own.
    EXPECT_EQ(view->m_modified, 1);
    EXPECT_EQ(doc.PathName(), "");
    EXPECT_EQ(frame->windowTitle().toStdString(), "Untitled -Falvora(anna)");
    messages.QueueAnswer(msg::Answer::Ok);
    EXPECT_TRUE(doc.New());
    EXPECT_TRUE(view->GetDataList().empty());
    EXPECT_EQ(frame->windowTitle().toStdString(), "Untitled -Falvora(anna)");

    // The recent list opens the file again, with its measurement.
    EXPECT_EQ(doc.RecentFiles(), std::vector<std::string>{rmg.string()});
    EXPECT_TRUE(view->QueryCommand(ID_FILE_MRU_FILE1).enabled);
    view->OnCommand(ID_FILE_MRU_FILE1);
    ASSERT_EQ(view->GetDataList().size(), 1u);
    // Opening a canvas brings its measurements back but makes none of them current.
    EXPECT_EQ(view->GetCurrentData(), nullptr);
    // After Open the title carries the suffix with the user name, unlike the title after Save As.
    EXPECT_EQ(frame->windowTitle().toStdString(), "canvas.rmg -Falvora(anna)");

    // Another extension reads nothing and keeps the canvas.
    EXPECT_FALSE(doc.Open((root.Root() / "canvas.rm").string()));
    // The refused file has neither emptied the canvas nor added to it.
    EXPECT_EQ(view->GetDataList().size(), 1u);
}

TEST_F(CCanvasDocumentTest, CanvasMapFollowsTheViewAndAClickScrolls)
{
    CDlgCanvasMap& map = CDlgCanvasMap::Of(*view);
    // A fixed screen size keeps the map scale and the window size below independent of the screen
    // the test runs on.
    map.SetScreenSize(QSize(1920, 1080));
    EXPECT_FALSE(map.IsOpen());
    view->OnCommand(ID_CANVAS_MAP);
    ASSERT_TRUE(map.IsOpen());
    EXPECT_TRUE(map.isVisible());
    EXPECT_TRUE(view->QueryCommand(ID_CANVAS_MAP).checked);
    EXPECT_EQ(map.MapScale(), 10);
    EXPECT_EQ(map.size(), QSize(102, 240));  // 102 x 275 with its title bar

    // Scrolled away from the origin first, so that ending at (0, 0) proves the click moved the
    // view.
    view->horizontalScrollBar()->setValue(100);
    view->verticalScrollBar()->setValue(900);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the scroll position can be checked at
    // once. The top left corner of the map stands for the top left corner of the canvas.
    QCoreApplication::sendEvent(&map, &press);
    EXPECT_EQ(view->ScrollPosition(), QPoint(0, 0));

    // The close box switches the map off; the window stays the view's.
    QCloseEvent close;
    QCoreApplication::sendEvent(&map, &close);
    EXPECT_FALSE(map.IsOpen());
    EXPECT_FALSE(map.isVisible());
    // Closing hides the window without deleting it: the reference stays valid, and Of returns the
    // same object.
    EXPECT_EQ(&map, &CDlgCanvasMap::Of(*view));
}

// Counts the page objects in the raw bytes of a PDF. A file that cannot be opened reads as an
// empty string and gives 0.
int PdfPages(const fs::path& pdf)
{
    std::ifstream in(pdf, std::ios::binary);
    const std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The last class keeps out the node of the page tree: "/Type /Page" followed by a line break
    // counts, "/Type /Pages" does not. It needs one character after the word, which a page object
    // has.
    const std::regex page("/Type\\s*/Page[^s]");
    return int(std::distance(std::sregex_iterator(s.begin(), s.end(), page),
                             std::sregex_iterator()));
}

TEST_F(CCanvasDocumentTest, PrintsOnePagePerCanvasPage)
{
    view->OpenDataFile(Fixture("gsd", Title("prn"), 24, 16, 5).string());
    // Both cases set three pages, yet the first prints one: the canvas height decides, not the
    // page setting. A height of 800 fits on one page, and 3 x 1024 fills three.
    const struct {
        QSize size;
        int pages, printed;
    } cases[] = {{QSize(1024, 800), 3, 1}, {QSize(1024, 3 * 1024), 3, 3}};
    for (const auto& c : cases) {
        app.SetCanvasSize(c.size);
        app.m_canvasPages = c.pages;
        // Setting the two values in app is not enough; this call brings the view into line with
        // them before it is printed.
        view->ApplyCanvasSize();
        const fs::path pdf = root.Root() / ("p" + std::to_string(c.printed) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        ASSERT_TRUE(PrintCanvas(*view, printer));
        // The file is read while the printer object still exists, so PrintCanvas must have
        // finished the document by the time it returns.
        EXPECT_EQ(PdfPages(pdf), c.printed) << c.size.height();
    }
    // The printed picture is the canvas without frames.
    const QImage printed = RenderCanvasForPrint(*view);
    // The size is that of the last case in the loop, which is still set.
    EXPECT_EQ(printed.size(), QSize(1024, 3 * 1024));
    EXPECT_EQ(printed.pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(CCanvasDocumentTest, PrintBlockIsTheCanvasWithoutFrames)
{
    view->OpenDataFile(Fixture("gsd", Title("bmp"), 24, 16, 5).string());
    ASSERT_TRUE(view->GetCurrentData());
    app.SetCanvasSize(QSize(1024, 800));
    app.m_canvasPages = 1;
    view->ApplyCanvasSize();
    view->RenderCanvas();
    const std::vector<std::uint8_t> block = CanvasPrintBlock(*view);
    const QImage canvas = RenderCanvasForPrint(*view);
    const int w = 1024, h = 800;
    // Rows of a BMP are padded to a multiple of 4 bytes. Here 1024 x 3 = 3072 is one already: 3075
    // with the two low bits cleared gives 3072, so no padding is added.
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    // 54 is the 14-byte file header plus the 40-byte info header; with 3072 x 800 bytes of pixels
    // the block has 2457654 bytes. ASSERT, because the reads below rely on this size.
    ASSERT_EQ(block.size(), 54 + stride * h);
    EXPECT_EQ(block[0], 'B');
    EXPECT_EQ(block[1], 'M');
    // The offsets are those of the BMP headers: 2 the file size, 10 the start of the pixels, 18
    // the width, 22 the height, 28 the bits per pixel.
    EXPECT_EQ(rec::Get<std::uint32_t>(block, 2), block.size());
    EXPECT_EQ(rec::Get<std::uint32_t>(block, 10), 54u);
    EXPECT_EQ(rec::Get<std::int32_t>(block, 18), w);
    // A positive height marks the rows as stored bottom-up, which the pixel loop below relies on.
    EXPECT_EQ(rec::Get<std::int32_t>(block, 22), h);
    EXPECT_EQ(rec::Get<std::uint16_t>(block, 28), 24);
    // Bottom-up rows of blue, green, red: the canvas without frames.
    int differing = 0;
    // Samples every 7th row and every 3rd column, 115 x 342 = 39330 pixels, instead of all 819200.
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 3) {
            // Canvas row 0 is the last row of the block, number 799, and canvas row 799 is the
            // first one after the headers.
            const std::uint8_t* px = block.data() + 54 + std::size_t(h - 1 - y) * stride + 3 * x;
            differing += qRgb(px[2], px[1], px[0]) != canvas.pixel(x, y);
        }
    EXPECT_EQ(differing, 0);
    // Writes the pictures out for viewing when the variable names a directory; no check depends on
    // it.
    if (const char* dir = std::getenv("QV_PRINT_BMP_DIR")) {
        std::ofstream(fs::path(dir) / "print.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
        canvas.save(QString::fromStdString((fs::path(dir) / "canvas.png").string()));
        Canvas().save(QString::fromStdString((fs::path(dir) / "framed.png").string()));
    }
}

}  // namespace

namespace {

// Grabs the canvas pane whenever a message is asked, as the user sees it
// behind the box; answers with the box's default.
class PaneAtEveryMessage : public msg::Presenter {
public:
    // SetPresenter installs this object and returns the one before it, which the destructor puts
    // back. Such objects must therefore end in the reverse order of their creation.
    explicit PaneAtEveryMessage(QWidget& pane) : m_pane(pane), m_previous(msg::SetPresenter(this)) {}
    ~PaneAtEveryMessage() override { msg::SetPresenter(m_previous); }
    msg::Answer Present(const std::string& text, msg::Buttons, msg::Answer defaultAnswer, msg::Icon) override
    {
        texts.push_back(text);
        // grab paints the widget at this moment, while the loading that asked is still in
        // progress, and the image is kept for checking after Open has returned.
        panes.push_back(m_pane.grab().toImage());
        return defaultAnswer;
    }
    std::vector<std::string> texts;
    std::vector<QImage> panes;

private:
    QWidget& m_pane;
    msg::Presenter* m_previous;
};

}  // namespace

// A canvas file that asks while it loads (its measurement exceeds the
// memory limit: "Error[RM 0280]"): the canvas pane behind the question
// shows no picture that nothing was rendered into, only the blank canvas.
TEST_F(CCanvasDocumentTest, ThePaneIsBlankWhileACanvasFileAsksAsItLoads)
{
    // 128 x 128 x 64 values of 2 bytes make the 2 MiB that exceed the limit set below.
    view->OpenDataFile(Fixture("gsd", Title("big"), 128, 128, 64).string());
    ASSERT_EQ(view->GetDataList().size(), 1u);
    const fs::path rmg = root.Root() / "big.rmg";
    {
        filedialog::ScopedFileAnswers answers({rmg.string()});
        view->OnCommand(ID_FILE_SAVE);
    }
    ASSERT_TRUE(fs::exists(rmg));
    frame->resize(900, 700);
    // Shown before the file is opened, so that the pane has its real size when it is grabbed.
    frame->show();
    // 2 MiB of frames over a limit of 1 MiB.
    const std::int32_t limit = GetMaxMemSizeMb();
    // Lowered only now: the measurement had to load and be saved under the normal limit first.
    SetMaxMemSizeMb(1);
    {
        PaneAtEveryMessage pane(*view->viewport());
        CCanvasDocument::Of(*view).Open(rmg.string());
        // Restored directly after Open and before the checks, since a failing ASSERT leaves the
        // function and would pass the low limit on to later tests.
        SetMaxMemSizeMb(limit);
        // Without a question there would be no images, and the loop below would pass without
        // checking anything.
        ASSERT_FALSE(pane.panes.empty());
        EXPECT_NE(pane.texts.front().find("Error[RM 0280]"), std::string::npos) << pane.texts.front();
        for (const QImage& shown : pane.panes) {
            ASSERT_FALSE(shown.isNull());
            int other = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    other += shown.pixel(x, y) != qRgb(255, 255, 255);
            EXPECT_EQ(other, 0) << "of " << shown.width() << " x " << shown.height() << " pixels";
        }
    }
}
