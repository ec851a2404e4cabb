// "Canvas Image Save As..": the page rectangles of the canvas picture, and
// the same pages from rmcalc's canvas-image.
#include "export/gui/ExportCommands.h"

#include "canvas/CanvasSize.h"
#include "canvas/ColorTableFile.h"
#include "data/CanvasDataFixture.h"
#include "data/DataSettings.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "support/ProgramRun.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

TEST(CanvasImage, PagesOfTheCanvasPicture)
{
    canvasdata::ScopedApp app;
    testenv::TempDir dir;
    CTarqoView view;
    canvas::SetCanvasSize(QSize(1200, 2400));
    struct Case {
        int page;
        const char* file;
        QSize size;
    } cases[] = {{0, "all.png", {1200, 2400}}, {2, "p2.bmp", {1200, 800}}, {3, "p3.jpg", {1200, 800}}};
    for (const Case& c : cases) {
        const std::string path = (dir / c.file).string();
        ASSERT_EQ(SaveCanvasImage(view, path, c.page), 1) << c.file;
        EXPECT_EQ(QImage(QString::fromStdString(path)).size(), c.size) << c.file;
    }
    canvas::SetCanvasSize(QSize(1200, 800));
    ASSERT_EQ(SaveCanvasImage(view, (dir / "small.png").string(), 3), 1);
    EXPECT_EQ(QImage(QString::fromStdString((dir / "small.png").string())).size(), QSize(1200, 800));

    msg::ScopedMessageCapture messages;
    EXPECT_EQ(SaveCanvasImage(view, "/nonexistent-folder/c.png", 0), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].rfind("Error[VIEW 0153]:Save image failed:\n", 0), 0u);
}

// A recording opened in Falvora and the same recording given to rmcalc: the
// canvas of Falvora's settings, with the measurement where opening places
// it, gives the same picture on every page.
TEST(CanvasImage, FalvoraAndRmcalcSaveTheSamePages)
{
    testenv::ScopedDataRoot root;
    canvasdata::ScopedApp app;
    // The canvas Falvora keeps in its profile: 1024 x 2400 on 3 pages.
    app.app.ApplyCanvasSizeChoice(0, 2);
    app.app.GetProfile().Sync();
    // The colour table both programs start with.
    const ColorTable before = GetAppPalette();
    ColorTableStore colors(&app.app.GetProfile());
    colors.SetDefaultFile((folders::SetupFolder() / "color.csv").string());
    colors.LoadAtStartup();
    SetAppPalette(colors.Table());
    app.app.GetProfile().Sync();

    std::string path = (root.Root() / "rec.gsd").string();
    {
        canvasdata::DataShape shape;
        shape.width = 12;
        shape.height = 8;
        shape.frames = 5;
        shape.store = true;
        shape.value = [](int k, int x, int y) {
            return std::int16_t(k < 0 ? 600 : 40 * k + 9 * y + 5 * x);
        };
        auto d = canvasdata::Make(shape);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->SaveGsd(path, 1), 1);
    }
    CTarqoView view;
    view.OpenDataFile(path);
    ASSERT_EQ(view.GetDataList().size(), 1u);
    EXPECT_EQ(view.GetCurrentData()->GetImageRect().topLeft(), QPoint(20, 50));

    for (int page : {0, 1, 2}) {
        SCOPED_TRACE(page);
        const std::string falvora = (root.Root() / "falvora.png").string();
        const std::string rmcalc = (root.Root() / "rmcalc.png").string();
        ASSERT_EQ(SaveCanvasImage(view, falvora, page), 1);
        ASSERT_EQ(
            guitest::RunProgram("rmcalc", {path, "-", "canvas-image",
                                           "page=" + std::to_string(page), "picture=" + rmcalc}),
            0);
        const QImage a =
            QImage(QString::fromStdString(falvora)).convertToFormat(QImage::Format_RGB888);
        const QImage b =
            QImage(QString::fromStdString(rmcalc)).convertToFormat(QImage::Format_RGB888);
        EXPECT_EQ(a.size(), page == 0 ? QSize(1024, 2400) : QSize(1024, 800));
        // The measurement's image (at 20, 50) is on the first pages only.
        EXPECT_EQ(a.pixelColor(25, 55) != QColor(255, 255, 255), page < 2);
        EXPECT_EQ(a, b);
    }
    SetAppPalette(before);
}
