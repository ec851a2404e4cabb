// Movie playback on the canvas view: the active frame cursor of the current
// measurement (or of every ticked measurement in all-data mode) steps through
// the display range on a timer, so the program stays usable while it plays.
//
// One player per view (CCanvasMovie::Of(view)). The Control page drives it:
// Start / Stop / Toggle, the all-data and sound switches, Step for one pass,
// CurrentFrame; it hears runningChanged (label its button "stop" / "movie")
// and frameShown (show the active cursor). passFinished follows each pass
// once its next frame is set (the stripe windows redraw then). In all-data mode the player emits
// aboutToPlayAllData first, so that the memory list can copy its check boxes
// into the measurements' m_selected (connect it directly).
//
// Each pass reads the current measurement, its movie speed (wait speed x 50
// ms) and frame step anew; the end frame is the one of the start. The movie
// ends on Stop, or when no measurement is current.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

class CTarqoView;
class QTimer;

class CCanvasMovie : public QObject {
    Q_OBJECT
public:
    // The view's player, made on first use (a child of the view).
    static CCanvasMovie& Of(CTarqoView& view);

    explicit CCanvasMovie(CTarqoView& view);
    ~CCanvasMovie() override;

    // "Movie Start": nothing without a current measurement; an active frame
    // cursor not in use (negative) ends at once with the movie stopped.
    void Start();
    // "Movie Stop": the movie ends before its next pass.
    void Stop();
    // The Control page's movie button: stops a running movie, else starts.
    void Toggle();
    bool IsRunning() const { return m_running; }

    // "Movie All data" (toggled by the command) and "Sound function ( on movie )".
    void SetAllData(bool on) { m_allData = on; }
    bool AllData() const { return m_allData; }
    void SetSound(bool on) { m_sound = on; }
    bool Sound() const { return m_sound; }
    // The sound file (the first .wav of the setup folder); empty: no sound.
    void SetSoundFile(const std::string& path) { m_soundFile = path; }
    const std::string& SoundFile() const { return m_soundFile; }
    // Where the sound goes: play true starts the sound file (without cutting
    // a sound that still plays), false stops it. Tests record the calls.
    void SetSoundSink(std::function<void(bool play)> sink) { m_soundSink = std::move(sink); }

    // One pass of the running movie now (the timer calls it); false when the
    // movie ended.
    bool Step();
    // The frame the next pass shows.
    std::int32_t CurrentFrame() const { return m_frame; }

signals:
    void runningChanged(bool running);
    void frameShown(std::int32_t frame);
    void passFinished();
    void aboutToPlayAllData();

private:
    void Finish();
    void ArmTimer();
    bool StepSingle();
    bool StepAllData();
    void PlaySound(bool play);

    CTarqoView& m_view;
    QTimer* m_timer = nullptr;
    bool m_running = false;
    bool m_allData = false;
    bool m_playingAll = false;
    bool m_sound = false;
    bool m_soundOn = false;
    std::string m_soundFile;
    std::function<void(bool)> m_soundSink;
    std::int32_t m_frame = 0;
    std::int32_t m_endFrame = 0;
};
