// Writing a picture file and telling why it could not be written.
//
// Every window and export that saves a picture reports a failure as
// "...Save image failed:\n" followed by the reason these functions give, in
// the layout "%x - %s": the system's error number and its text when the file
// could not be made or written (a read-only folder gives "d - Permission
// denied"), otherwise the image writer's error code and text.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace imagefile {

// Writes `image` to `path` in `format` ("BMP", "JPG", "PNG"; null: by the
// name's extension). Empty when written, else the reason. A null image (a
// picture that could not be made) throws std::bad_alloc, as Encode does, and
// nothing is written.
std::string Save(const QImage& image, const std::string& path, const char* format = nullptr);

// Encodes `image` in memory as Save would write it to `path` (`format` as
// there) into `bytes`. Empty when encoded, else the reason.
std::string Encode(const QImage& image, const std::string& path, std::string& bytes,
                   const char* format = nullptr);

// Writes bytes already encoded (the suite's BMP writer, DibBuffer, or Encode)
// so that they replace the file only once complete. Empty when written, else
// the reason.
std::string SaveBytes(const std::vector<std::uint8_t>& bytes, const std::string& path);
std::string SaveBytes(const std::string& bytes, const std::string& path);

// The reason for the system's error number `error`: "%x - %s".
std::string SystemReason(int error);

}  // namespace imagefile
