// Image export by frame numbers: the list text, names, the pictures and the
// window; the area movie dialog.
#include "export/ImagesByFrame.h"
#include "export/gui/CDlgAreaExport.h"
#include "export/gui/CDlgExportImgByFrm.h"

#include "canvas/CRmImg.h"
#include "data/CanvasDataFixture.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace exporting;
namespace fs = std::filesystem;

// Follows the export of single pictures by frame number from the list text through file names and
// written pictures to the dialog, and then checks the area movie dialog. The first two tests call
// the export functions directly. The dialog tests find the controls by their numeric object names,
// edit and click them, and read the outcome from the dialog's members, the messages it sends to
// its owner or the captured error messages.
TEST(ImagesByFrame, ListTextZoomAndNames)
{
    struct Case {
        const char* text;
        std::vector<std::int32_t> frames;
    } cases[] = {
        {"1\r\n2\r\n10\r\n", {1, 2, 10}},
        {"5\r\nx\r\n7\r\n9", {5, 7}},  // "x" ends the loop; the first number of the rest counts
        {"", {}},
        {" 12abc\r\n-3", {12, -3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFrameList(c.text), c.frames) << c.text;
    // Pairs of zoom and list index. The list has no zoom 5, so index 4 stands for 6, and the
    // reductions -2 and -4 both fall back to index 2, the entry for 3.
    const int indexOf[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {6, 4}, {8, 5}, {-2, 2}, {-4, 2}};
    for (const auto& z : indexOf)
        EXPECT_EQ(ZoomListIndex(z[0]), z[1]) << z[0];
    EXPECT_EQ(ZoomOfListIndex(4), 6);
    ImagesByFrameSettings s;
    s.folder = FolderOfPath("/data/out/beat.gsd");
    // The frame number is padded to five digits, and format 0 gives bmp, 1 gives jpg.
    EXPECT_EQ(ImageByFrameFileName(s, "beat", 1), "/data/out/beat-00001frm.bmp");
    s.format = 1;
    EXPECT_EQ(ImageByFrameFileName(s, "beat", 10), "/data/out/beat-00010frm.jpg");
}

TEST(ImagesByFrame, PicturesStretchedAndStamped)
{
    testenv::TempDir dir;
    canvasdata::ScopedApp app;
    canvasdata::DataShape shape;
    shape.width = 64, shape.height = 64, shape.frames = 12, shape.store = true, shape.zoom = 1;
    auto d = canvasdata::Make(shape);
    d->m_title = "beat";
    d->AddImage();
    // Copied before t0Frame is changed, so that field has to be put back before the comparison
    // below.
    const RmInfoBlock before = d->m_info;
    ImagesByFrameSettings s;
    s.folder = dir.Path().string();
    s.zoom = 3;
    s.textMode = 2;
    d->m_info.t0Frame = 5;
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    std::string status;
    ASSERT_TRUE(ExportImagesByFrame(*d, s, ParseFrameList(s.listText), font, status));
    const QImage first(QString::fromStdString((dir / "beat-00001frm.bmp").string()));
    // 64 pixels at zoom 3 give 192 each way.
    EXPECT_EQ(first.size(), QSize(192, 192));
    // The status names the last file written and the count of pictures; the default list ends with
    // frame 10.
    EXPECT_EQ(status, (dir / "beat-00010frm.bmp").string() + " --( 3 num ) ");
    d->m_info.t0Frame = before.t0Frame;
    EXPECT_EQ(d->m_info, before);  // the measurement's own block is untouched

    msg::ScopedMessageCapture messages;
    s.folder = "/nonexistent-folder";
    EXPECT_FALSE(ExportImagesByFrame(*d, s, {1}, font, status));
    ASSERT_EQ(messages.Messages().size(), 1u);
    // rfind from position 0 matches at the start only, so the text after the heading is left open.
    EXPECT_EQ(messages.Messages()[0].rfind("Error[VIEW 0187]:Save image failed:\n", 0), 0u);
}

TEST(CDlgExportImgByFrmTest, OkReportsToTheCanvasAndChoicesStay)
{
    canvasdata::ScopedApp app;
    CTarqoDoc doc;
    canvasdata::DataShape shape;
    auto* d = doc.AppendData(canvasdata::Make(shape));
    d->SetPath("/data/run/beat.gsd");
    d->m_info.zoom = -2;
    std::vector<std::intptr_t> received;
    CDlgExportImgByFrm window(doc, nullptr);
    // The handler closes the window as its owner would, while the button's click is still being
    // handled. It notes wParam, which is 1 for OK and 0 for the button that leaves without
    // exporting.
    doc.SetMessageHandler(WM_EXPORT_IMG_BY_FRAME, [&](const view::PrivateMessage& m) {
        received.push_back(m.wParam);
        window.DestroyWindow();
        return std::intptr_t(0);
    });
    // Owner and data are set before Create, because the controls must show the data's folder and
    // zoom as soon as the window exists.
    window.SetOwner(doc.HubId());
    window.SetData(d);
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.findChild<QComboBox*>("1120")->currentIndex(), 2);  // " x3" for a reduction
    EXPECT_EQ(window.findChild<QLineEdit*>("1280")->text(), "/data/run");
    window.findChild<QPlainTextEdit*>("1005")->setPlainText("4\n8");
    window.findChild<QComboBox*>("1121")->setCurrentIndex(1);
    window.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(received, (std::vector<std::intptr_t>{1}));
    EXPECT_EQ(window.FrameList(), (std::vector<std::int32_t>{4, 8}));
    EXPECT_EQ(window.Settings().format, 1);

    ASSERT_TRUE(window.Create());  // the list and format are kept
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("1005")->toPlainText(), "4\n8");
    EXPECT_EQ(window.findChild<QComboBox*>("1121")->currentIndex(), 1);
    window.findChild<QPushButton*>("1342")->click();
    EXPECT_EQ(received, (std::vector<std::intptr_t>{1, 0}));
}

TEST(CDlgAreaExportTest, SizeTextAndStep)
{
    CDlgAreaExport dlg;
    dlg.m_area = QRect(0, 0, 200, 150);
    dlg.show();
    // 200 x 150 pixels of 3 bytes make 90000 bytes a frame, and 13 frames make 1170000 bytes,
    // shown in units of 1000.
    EXPECT_EQ(dlg.findChild<QLabel*>("1295")->text(),
              "Image Size = ( 200 x 150 ) 90000 byte\nFrm Num =13\nAVI file size = about 1170 kbytes");
    // Emits the edit signal directly; text that is no number sets the end frame to 0.
    dlg.findChild<QLineEdit*>("1104")->textEdited("x");
    EXPECT_EQ(dlg.m_endFrame, 0);
    msg::ScopedMessageCapture messages;
    // A step of 0 is refused with one message and the dialog stays open, so the same dialog can be
    // corrected and accepted below.
    dlg.findChild<QComboBox*>("1139")->setEditText("0");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(dlg.isVisible());
    dlg.findChild<QComboBox*>("1139")->setEditText("5");
    // Unlike the step, a display speed that is no number does not hold up OK: it is taken as 0.
    dlg.findChild<QComboBox*>("1452")->setEditText("fast");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_frameStep, 5);
    EXPECT_EQ(dlg.m_displaySpeed, 0);
}
