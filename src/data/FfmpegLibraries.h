// FFmpeg's libraries (libavformat, libavcodec, libswscale, libavutil) are
// loaded when an AVI movie is first read or written, not when a program
// starts. Linked directly they bring about a hundred more shared libraries
// (every codec FFmpeg was built with) into the start of every program, test
// and tool; most of them never touch a movie.
//
// FfmpegLibraries.cpp defines each FFmpeg function the suite calls with the
// header's own signature and forwards it to the library loaded on first use,
// so the readers and writers call FFmpeg as usual. Call Load() before the
// first FFmpeg call of an operation: a missing library then fails that
// operation with its own error instead of stopping the program.
#pragma once

#include <string>

namespace ffmpeg {

// True when the four libraries are loaded (at the first call; later calls
// return the same answer). On false, `why` (if given) gets the loader's
// message (also written once to standard error when the loading fails).
bool Load(std::string* why = nullptr);

}  // namespace ffmpeg
