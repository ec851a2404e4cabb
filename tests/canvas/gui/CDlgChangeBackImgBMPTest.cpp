/*
 * Drives the background picture dialog through its widgets and checks what reaches the measurement
 * data. Choosing a picture changes only the dialog's own state: name field, preview and OK button.
 * OK then writes the path and image source 2 to the data and passes the path to its image, while
 * undo resets all three and closes the dialog as accepted. Widgets are looked up by their numeric
 * object names, and the file dialog is replaced by a handler.
 */
#include "canvas/gui/CDlgChangeBackImgBMP.h"

#include "data/gui/SmallDialogData.h"
#include "canvas/CRmImg.h"
#include "data/gui/FileDialogs.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class CDlgChangeBackImgBMPTest : public ::testing::Test {
protected:
    // Builds data of 12 x 8 pixels with one image, plus a real picture file. A failed ASSERT here
    // keeps the test body from running on half-built data.
    void SetUp() override
    {
        data = smalldialogs::MakeData("/data/run.gsd", 12, 8, 2);
        ASSERT_TRUE(data);
        // The tests read this image back as m_images[0] to see that a path change reaches the
        // images as well as the data.
        data->m_images.emplace_back(
            new CRmImg(data->m_frames, data->m_background, data->m_palette, 1, &data->m_geometry));
        // One solid colour, so a pixel of the stretched preview can be compared exactly.
        QImage bmp(40, 20, QImage::Format_RGB888);
        bmp.fill(QColor(10, 200, 30));
        bmpPath = (dir / "back.bmp").string();
        ASSERT_TRUE(bmp.save(QString::fromStdString(bmpPath), "BMP"));
    }
    testenv::TempDir dir;
    std::unique_ptr<CRmData> data;
    std::string bmpPath;
};

TEST_F(CDlgChangeBackImgBMPTest, ChoosingAPictureAndOk)
{
    CDlgChangeBackImgBMP dlg(nullptr, data.get());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Change background image as BMP");
    EXPECT_EQ(dlg.findChild<QLabel*>("1485")->text(), "sample ( 12x  8)");
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1486")->isEnabled());  // image source 0
    auto* ok = dlg.findChild<QPushButton*>("1");
    EXPECT_FALSE(ok->isEnabled());

    FileDialogRequest asked;
    // The handler records the request and answers with the prepared file. It refers to locals of
    // this test, so the previous handler is put back right after the click.
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        asked = r;
        return std::optional<std::string>(bmpPath);
    });
    dlg.findChild<QPushButton*>("1232")->click();
    SetFileDialogHandler(previous);
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.defaultExtension, "bmp");
    EXPECT_EQ(asked.filter, "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1510")->text(), "back.bmp ( 40x 20)");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dlg.m_picture.size(), QSize(40, 20));
    // The preview: stretched to 200 x 100 at (10, 200).
    const QImage shot = dlg.grab().toImage();
    // The 40 x 20 picture is enlarged five times and covers rows 200 to 299; the first point is
    // its middle, the second at row 301 lies below it. The positions assume a device pixel ratio
    // of 1.
    EXPECT_EQ(shot.pixelColor(10 + 100, 200 + 50), QColor(10, 200, 30));
    EXPECT_NE(shot.pixelColor(10 + 100, 200 + 101), QColor(10, 200, 30));

    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(data->m_info.imageSource, 2);
    EXPECT_EQ(data->m_backgroundPicturePath, bmpPath);
    EXPECT_EQ(data->m_images[0]->GetPicturePath(), bmpPath);
}

TEST_F(CDlgChangeBackImgBMPTest, UndoGoesBackToTheOwnBackground)
{
    // Source and path are set before the dialog is created, so it opens with undo enabled, unlike
    // with source 0.
    data->m_info.imageSource = 2;
    CDlgChangeBackImgBMP::SetBackgroundPicture(*data, bmpPath);
    CDlgChangeBackImgBMP dlg(nullptr, data.get());
    dlg.show();
    auto* undo = dlg.findChild<QPushButton*>("1486");
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(data->m_info.imageSource, 0);
    EXPECT_EQ(data->m_backgroundPicturePath, "");
    EXPECT_EQ(data->m_images[0]->GetPicturePath(), "");
}

TEST_F(CDlgChangeBackImgBMPTest, CancelAndUnreadablePictures)
{
    CDlgChangeBackImgBMP dlg(nullptr, data.get());
    dlg.show();
    // A cancelled file dialog changes nothing.
    auto previous =
        SetFileDialogHandler([](const FileDialogRequest&) { return std::optional<std::string>(); });
    dlg.findChild<QPushButton*>("1232")->click();
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1")->isEnabled());
    SetFileDialogHandler(previous);
    // A file that is no picture: empty preview, but OK still applies it.
    const std::string junk = (dir / "junk.bmp").string();
    testenv::WriteFile(junk, "not a bitmap");
    // Called directly, which skips the file dialog and its handler.
    dlg.ChoosePicture(junk);
    EXPECT_TRUE(dlg.m_picture.isNull());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1510")->text(), "junk.bmp (  0x  0)");
    // Although a file has been chosen, cancelling must leave source and path as they were.
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(data->m_info.imageSource, 0);
    EXPECT_EQ(data->m_backgroundPicturePath, "");
}

}  // namespace
