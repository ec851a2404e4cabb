// Allocations that fail as memory beyond the machine's does: while a
// ScopedFailingDibSizes lives, every DibBuffer resized to one of its sizes
// throws std::bad_alloc. Tests see out-of-memory paths without filling the
// machine.
#pragma once

#include "canvas/DibBuffer.h"

#include <QImage>
#include <QSize>

#include <algorithm>
#include <vector>

namespace testenv {

class ScopedFailingDibSizes {
public:
    explicit ScopedFailingDibSizes(std::vector<QSize> sizes)
    {
        Sizes() = std::move(sizes);
        DibBuffer::SetFailingSizeForTesting(&Fails);
    }
    ~ScopedFailingDibSizes()
    {
        DibBuffer::SetFailingSizeForTesting(nullptr);
        Sizes().clear();
    }
    ScopedFailingDibSizes(const ScopedFailingDibSizes&) = delete;
    ScopedFailingDibSizes& operator=(const ScopedFailingDibSizes&) = delete;

private:
    static std::vector<QSize>& Sizes()
    {
        static std::vector<QSize> sizes;
        return sizes;
    }
    static bool Fails(int width, int height)
    {
        const auto& s = Sizes();
        return std::find(s.begin(), s.end(), QSize(width, height)) != s.end();
    }
};

// Every pixel of the picture white: a window shows nothing drawn.
inline bool AllWhite(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                return false;
    return true;
}

}  // namespace testenv
