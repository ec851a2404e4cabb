/*
 * Turns the null image Qt silently returns on failure into an exception at the point of creation.
 */
#include "canvas/NewImage.h"

#include <new>

namespace imagefile {

QImage NewImage(int width, int height, QImage::Format format)
{
    // Tested first, so 0 x 50 yields a null image rather than throwing below.
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, format);
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

QImage NewImage(const QSize& size, QImage::Format format)
{
    return NewImage(size.width(), size.height(), format);
}

QImage Made(QImage image)
{
    // Unlike NewImage, this throws for an empty size too.
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

}  // namespace imagefile
