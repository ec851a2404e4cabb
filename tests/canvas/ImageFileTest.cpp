// Writing picture files: a failure tells the system's reason (or the image
// writer's), never a fixed text; a file that cannot be written keeps the
// file that was there.
//
// The tests run as root, for whom a read-only folder does not stop a write;
// a path below a regular file fails for every user (ENOTDIR).
#include "canvas/ImageFile.h"

#include "canvas/DibBuffer.h"
#include "canvas/NewImage.h"

#include "support/TestEnv.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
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

// An image that cannot be made throws where it is made, as any allocation
// does; a null image reaching the picture writer is refused the same way and
// writes nothing (it used to be committed as a valid BMP of 0 x 0 pixels).
TEST(ImageFile, APictureThatCouldNotBeMadeIsRefusedAndNothingIsWritten)
{
    // A width no image holds (width x 32 bits beyond an int) fails as a
    // failed allocation does, whatever the machine's memory.
    EXPECT_THROW(imagefile::NewImage(100000000, 1, QImage::Format_RGB32), std::bad_alloc);
    EXPECT_THROW(imagefile::NewImage(QSize(100000000, 2), QImage::Format_RGB888), std::bad_alloc);
    EXPECT_THROW(imagefile::Made(QImage()), std::bad_alloc);
    const QImage made = imagefile::NewImage(5, 3, QImage::Format_RGB888);
    EXPECT_EQ(made.size(), QSize(5, 3));
    EXPECT_EQ(made.format(), QImage::Format_RGB888);
    EXPECT_EQ(imagefile::Made(made).size(), QSize(5, 3));
    // A side of 0 is no picture, as with QImage itself.
    EXPECT_TRUE(imagefile::NewImage(0, 3, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(imagefile::NewImage(QSize(4, -1), QImage::Format_RGB32).isNull());

    testenv::TempDir dir;
    for (const char* name : {"a.bmp", "b.png", "c.jpg"}) {
        SCOPED_TRACE(name);
        const auto target = dir / name;
        testenv::WriteFile(target, "the picture saved before");
        EXPECT_THROW(imagefile::Save(QImage(), target.string()), std::bad_alloc);
        EXPECT_EQ(testenv::ReadFile(target), "the picture saved before");
        EXPECT_THROW(imagefile::Save(QImage(), (dir / (std::string("new-") + name)).string()),
                     std::bad_alloc);
    }
    // Only the earlier files: no new picture, no temporary file.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "b.png", "c.jpg"}));
    // A null image stays an empty DIB (a picture read from a file that is
    // none); only a conversion that cannot be made throws.
    EXPECT_TRUE(DibBuffer::FromQImage(QImage()).Empty());
}

}  // namespace
