// "Canvas Image Save As..": the page rectangles of the canvas picture.
#include "export/gui/ExportCommands.h"

#include "canvas/CanvasSize.h"
#include "data/CanvasDataFixture.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"

#include <gtest/gtest.h>

#include <QImage>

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
