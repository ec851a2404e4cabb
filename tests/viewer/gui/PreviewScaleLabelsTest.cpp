// The preview picture: the scale labels above the wave boxes stay readable
// where the curves of the other waves run through them.
#include "viewer/ViewerPreview.h"

#include "../ViewerFixtures.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>

using namespace viewer;

// Renders the viewer's preview of a steep synthetic recording into an image and counts pixels in
// the strip above each of the four wave boxes. A strip passes when it holds no pixel in another
// wave's colour and at least one black pixel.
TEST(PreviewScaleLabels, NotCrossedByTheOtherWaves)
{
    testenv::ScopedDataRoot root;
    testenv::ScopedInstallFolder install;
    testenv::TempDir dir;
    std::string table;
    // Row i is "i,0,255-i", so row 0 gives 0,0,255 and row 255 gives 255,0,0.
    for (int i = 0; i < 256; ++i)
        table += std::to_string(i) + ",0," + std::to_string(255 - i) + "\r\n";
    testenv::WriteFile(install.Path() / "setup" / "color.csv", table);
    platform::SharedSection::SetPrivateMemory(true);

    // Every pixel jumps by +-900 from page to page: at gain 1000 the curves
    // run far beyond their boxes, through the labels above the boxes below.
    const auto path = dir / "steep.tif";
    viewerfx::TiffLayout s;
    s.w = 64;
    s.h = 48;
    s.pages = 61;
    // Page 0 is 1000, odd pages 1900 and later even pages 100, the same for every pixel.
    s.value = [](int page, int) {
        return std::uint16_t(page == 0 ? 1000 : page % 2 ? 1900 : 100);
    };
    viewerfx::WriteTiff(path, s);
    {
        ViewerPreview preview;
        preview.SetAutoSet(false);
        ASSERT_TRUE(preview.Load(path.string()));
        ASSERT_TRUE(preview.SetWaveGainText("1000"));
        CRmData& d = *preview.Data();
        d.m_info.yScale = 1;
        QImage picture(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
        {
            // The inner scope ends the painter before any pixel is read.
            QPainter p(&picture);
            preview.Draw(p);
        }
        ASSERT_EQ(d.m_waves.size(), 4u);
        // Entry k is taken as the colour of wave k's curve; the size check above keeps the shared
        // index valid.
        const std::array<QRgb, 4> colours = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0),
                                             qRgb(196, 0, 196)};
        for (int k = 0; k < 4; ++k) {
            const CRmWave& w = *d.m_waves[std::size_t(k)];
            const QFontMetrics fm(w.GetFont());
            // The strip is one text line high, ends just above the box and is as wide as the
            // sample text.
            const QRect label(w.GetRect().left() - 20, w.GetRect().top() - fm.height(),
                              fm.horizontalAdvance(QStringLiteral("8888.888%/div")), fm.height());
            int others = 0, ink = 0;
            for (int y = label.top(); y <= label.bottom(); ++y)
                for (int x = label.left(); x <= label.right(); ++x) {
                    // Forces full alpha, because qRgb values are opaque and the comparison covers
                    // all 32 bits.
                    const QRgb c = picture.pixel(x, y) | 0xff000000;
                    for (int j = 0; j < 4; ++j)
                        others += j != k && c == colours[std::size_t(j)];
                    ink += c == qRgb(0, 0, 0);
                }
            EXPECT_EQ(others, 0) << "label of wave " << k + 1;
            // Without this, a label that was never drawn would pass the check for foreign colours.
            EXPECT_GT(ink, 0) << "label of wave " << k + 1;
        }
    }
    platform::SharedSection::SetPrivateMemory(false);
}
