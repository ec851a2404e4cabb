// Writing picture files: a failure tells the system's reason (or the image
// writer's), never a fixed text; a file that cannot be written keeps the
// file that was there.
//
// The tests run as root, for whom a read-only folder does not stop a write;
// a path below a regular file fails for every user (ENOTDIR).
#include "canvas/ImageFile.h"

#include "support/TestEnv.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Reason(int error)
{
    char code[16];
    std::snprintf(code, sizeof code, "%x", unsigned(error));
    return std::string(code) + " - " + std::strerror(error);
}

TEST(ImageFile, AFailedWriteTellsWhy)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir / "plain", "not a folder");
    QImage image(6, 4, QImage::Format_RGB888);
    image.fill(Qt::red);
    const std::vector<std::uint8_t> bytes{'B', 'M', 1, 2, 3};

    struct Case {
        const char* what;
        std::string path;
        const char* format;
        std::string reason;  // empty: written
    };
    const Case cases[] = {
        {"written by the extension", (dir / "a.png").string(), nullptr, ""},
        {"written in the given format", (dir / "b.map").string(), "BMP", ""},
        {"below a file", (dir / "plain" / "c.bmp").string(), "BMP", Reason(ENOTDIR)},
        {"in a missing folder", (dir / "none" / "d.jpg").string(), nullptr, Reason(ENOENT)},
        {"onto a folder", dir.Path().string(), "PNG", Reason(EISDIR)},
        {"in a format nobody writes", (dir / "e.xyz").string(), nullptr,
         "2 - Unsupported image format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imagefile::Save(image, c.path, c.format), c.reason);
        if (c.reason.empty())
            EXPECT_FALSE(QImage(QString::fromStdString(c.path), c.format).isNull());
    }

    // Encoded bytes replace a file only once complete; a failure leaves it.
    const auto target = dir / "f.bmp";
    testenv::WriteFile(target, "old");
    EXPECT_EQ(imagefile::SaveBytes(bytes, target.string()), "");
    EXPECT_EQ(testenv::ReadFile(target), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(imagefile::SaveBytes(bytes, (dir / "plain" / "g.bmp").string()), Reason(ENOTDIR));
    EXPECT_EQ(imagefile::SaveBytes(bytes, (dir / "none" / "h.bmp").string()), Reason(ENOENT));
}

}  // namespace
