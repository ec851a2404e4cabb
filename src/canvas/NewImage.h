// Every QImage made for a picture (a window's panel, a map, a chart, a
// picture to save) is made here. An image that cannot be made (no memory
// for its pixels, or a size beyond what an image can hold) throws
// std::bad_alloc where it is made, as any other allocation does: the
// program's memory message reports it ("Error: Out of memory! The last
// operation was not completed."), and no empty image is drawn into, shown or
// saved as if it were the picture.
#pragma once

#include <QImage>
#include <QSize>

namespace imagefile {

// A width x height image of `format`, its pixels not yet set. A side of 0
// or below gives the null image, as QImage does.
QImage NewImage(int width, int height, QImage::Format format);
QImage NewImage(const QSize& size, QImage::Format format);

// `image` itself, or std::bad_alloc when it is null: for the result of a
// conversion or a scaling of a picture, which is null when it could not be
// made.
QImage Made(QImage image);

}  // namespace imagefile
