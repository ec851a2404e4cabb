// While File > Open reads a canvas file and asks its questions, the main
// window shows what the canvas is at that moment: the blank canvas on the
// screen, no measurement in the memory list and an untitled document in the
// title bar (what a read that fails leaves). The Open dialog itself leaves
// the canvas as it is (Cancel keeps it).
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/MessageReport.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "view/CanvasFile.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QScreen>
#include <QTreeWidget>

#include <filesystem>
#include <cstdint>
#include <vector>
#include <string>

namespace {

using CanvasReadPaneTest = StartedAppTest;

// What the screen shows of the canvas pane.
QImage Shot(CTarqoView& view)
{
    QWidget* pane = view.viewport();
    const QPoint at = pane->mapToGlobal(QPoint(0, 0));
    return pane->screen()->grabWindow(0, at.x(), at.y(), pane->width(), pane->height()).toImage();
}

// Nothing drawn: every pixel of one colour.
bool Plain(const QImage& shot)
{
    if (shot.isNull())
        return false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != shot.pixel(0, 0))
                return false;
    return true;
}

// The window's state at each message: its title, the memory list's rows and
// the drawn share of the pane, once the screen has caught up.
class LookingPresenter : public msg::Presenter {
public:
    LookingPresenter(CMainFrame& frame, QImage before)
        : m_frame(frame), m_before(std::move(before)), m_previous(msg::SetPresenter(this))
    {
    }
    ~LookingPresenter() override { msg::SetPresenter(m_previous); }
    msg::Answer Present(const std::string& text, msg::Buttons, msg::Answer defaultAnswer, msg::Icon) override
    {
        Seen s;
        s.text = text;
        s.title = m_frame.windowTitle().toStdString();
        auto* list = m_frame.MemListView()->findChild<QTreeWidget*>();
        s.listRows = list ? list->topLevelItemCount() : -1;
        // A question's box lets the window paint while it waits.
        CTarqoView& view = *m_frame.View();
        s.blank = guitest::WaitFor([&] { return Plain(Shot(view)); }, 2000);
        s.asBefore = Shot(view) == m_before;
        seen.push_back(s);
        return defaultAnswer;
    }
    struct Seen {
        std::string text, title;
        int listRows = 0;
        bool asBefore = false;  // the canvas as it was before the open
        bool blank = false;     // one plain colour, nothing drawn
    };
    std::vector<Seen> seen;

private:
    CMainFrame& m_frame;
    QImage m_before;
    msg::Presenter* m_previous;
};

}  // namespace

TEST_F(CanvasReadPaneTest, TheQuestionsOfACanvasReadStandOverTheBlankUntitledCanvas)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    // (The canvas map, which the first update opens, would stand over it.)
    if (frame.QueryCommand(ID_CANVAS_MAP).checked)
        ASSERT_TRUE(frame.OnCommand(ID_CANVAS_MAP));
    ASSERT_TRUE(apptest::AddMeasurement(view, "pane", "beats", 64, 48, 6,
                                        [](int k, int p) { return std::int16_t(100 + 50 * k + p % 64); }));
    // A canvas file whose header promises a measurement that is not there:
    // the header reads, the measurement's block does not, and the read says so.
    const std::filesystem::path cut = root.Root() / "cut.rmg";
    {
        view::CanvasFileHeader h;
        h.width = 1024;
        h.height = 2400;
        h.pages = 3;
        h.dataCount = 1;
        std::vector<std::uint8_t> bytes(view::CanvasFileHeader::kSize);
        h.Pack(bytes);
        bytes.resize(bytes.size() + 40, 0xEE);
        testenv::WriteFile(cut, std::string(bytes.begin(), bytes.end()));
    }
    // The canvas with the measurement on the screen, settled.
    QImage before;
    ASSERT_TRUE(guitest::WaitFor([&] {
        const QImage now = Shot(view);
        const bool same = !now.isNull() && now == before && !Plain(now);
        before = now;
        return same;
    }));
    const std::string titleBefore = frame.windowTitle().toStdString();

    // Each message of the open: whether the canvas is still the old one.
    struct Message {
        const char* text;
        bool oldCanvas;
    };
    const struct {
        const char* what;
        std::filesystem::path file;
        std::vector<Message> messages;
    } cases[] = {
        {"a canvas file whose measurement is missing",
         cut,
         {{"Warning : Canvas is closed without saving.", true}, {"Error[VIEW 0157]:RMG File Data Part Error!", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LookingPresenter looking(frame, before);
        bool asBeforeAtDialog = false;
        std::string titleAtDialog;
        guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
            asBeforeAtDialog = Shot(view) == before;
            titleAtDialog = frame.windowTitle().toStdString();
            guitest::ChooseFile(dlg, c.file);
        });
        ASSERT_TRUE(frame.OnCommand(ID_FILE_OPEN));
        // The Open dialog: the canvas as it was.
        EXPECT_TRUE(asBeforeAtDialog);
        EXPECT_EQ(titleAtDialog, titleBefore);
        ASSERT_EQ(looking.seen.size(), c.messages.size());
        for (std::size_t k = 0; k < c.messages.size(); ++k) {
            const auto& s = looking.seen[k];
            const Message& m = c.messages[k];
            SCOPED_TRACE(s.text);
            EXPECT_EQ(s.text.rfind(m.text, 0), 0u);
            EXPECT_EQ(s.asBefore, m.oldCanvas);
            EXPECT_EQ(s.blank, !m.oldCanvas);
            EXPECT_EQ(s.listRows, m.oldCanvas ? 1 : 0);
            if (m.oldCanvas)
                EXPECT_EQ(s.title, titleBefore);
            else
                EXPECT_NE(s.title.find("Untitled"), std::string::npos) << s.title;
        }
    }
}
