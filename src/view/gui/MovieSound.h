// The movie sound through Qt Multimedia: the sink CCanvasMovie plays its
// sound into (CCanvasMovie::SetSoundSink). Playing starts the sound file
// unless it still plays (a sound is never cut short); stopping ends it.
#pragma once

#include <functional>
#include <string>

class QObject;

// A sink playing the file `soundFile()` names at the time of the call (empty:
// nothing plays). The QSoundEffect behind it is made on the first sound, as a
// child of `owner`, so a program that never plays one opens no audio device.
std::function<void(bool play)> MakeMovieSoundSink(QObject& owner,
                                                  std::function<std::string()> soundFile);
