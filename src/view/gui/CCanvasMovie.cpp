#include "view/gui/CCanvasMovie.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/MovieRules.h"
#include "view/gui/CTarqoView.h"

#include <QTimer>

namespace {

constexpr int kSpeedUnitMs = 50;

std::int32_t& ActiveCursor(CRmData& d)
{
    const std::int32_t n = d.m_info.cursorCount;
    const std::size_t k = n >= 1 && n <= std::int32_t(d.m_info.frameCursors.size()) ? n - 1 : 0;
    return d.m_info.frameCursors[k];
}

}  // namespace

CCanvasMovie& CCanvasMovie::Of(CTarqoView& view)
{
    if (auto* movie = view.findChild<CCanvasMovie*>(QString(), Qt::FindDirectChildrenOnly))
        return *movie;
    return *new CCanvasMovie(view);
}

CCanvasMovie::CCanvasMovie(CTarqoView& view) : QObject(&view), m_view(view)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { Step(); });
}

CCanvasMovie::~CCanvasMovie() = default;

void CCanvasMovie::Start()
{
    CRmData* d = m_view.GetCurrentData();
    if (!d || m_running)
        return;
    const std::int32_t cursor = ActiveCursor(*d);
    if (cursor < 0) {
        emit runningChanged(false);
        return;
    }
    m_playingAll = m_allData;
    m_endFrame = d->m_info.endFrame;
    m_frame = view::MovieFirstFrame(cursor, d->m_info.startFrame);
    if (m_playingAll)
        emit aboutToPlayAllData();
    m_running = true;
    emit runningChanged(true);
    ArmTimer();
}

void CCanvasMovie::Stop()
{
    if (!m_running)
        return;
    Finish();
}

void CCanvasMovie::Toggle()
{
    if (m_running)
        Stop();
    else
        Start();
}

void CCanvasMovie::Finish()
{
    m_timer->stop();
    PlaySound(false);
    m_running = false;
    emit runningChanged(false);
}

void CCanvasMovie::ArmTimer()
{
    // The first pass comes at once; later ones after the current speed.
    m_timer->start(0);
}

bool CCanvasMovie::Step()
{
    if (!m_running)
        return false;
    const bool going = m_playingAll ? StepAllData() : StepSingle();
    if (!going) {
        Finish();
        return false;
    }
    CRmData* d = m_view.GetCurrentData();
    m_timer->start(std::max<std::int32_t>(0, d->m_info.movieSpeed) * kSpeedUnitMs);
    emit passFinished();
    return m_running;
}

bool CCanvasMovie::StepSingle()
{
    CRmData* d = m_view.GetCurrentData();
    if (!d)
        return false;
    const std::int32_t frame = m_frame;
    ActiveCursor(*d) = frame;
    d->SyncImagesToCursors();
    m_view.RedrawCurrentData();
    emit frameShown(frame);

    CRmWave* wave = m_view.GetCurrentWave();
    if (m_sound && !m_soundFile.empty() && wave && frame >= 0 &&
        std::size_t(frame) < wave->GetValues().size()) {
        const RmInfoBlock& b = d->m_info;
        PlaySound(view::MovieSoundPlays(wave->GetVerticalScale(b), b.threshold, b.imageGain,
                                        wave->GetValues()[std::size_t(frame)], b.eliminateNeg != 0,
                                        b.inverse != 0));
    }
    m_frame = view::MovieNextFrame(frame, d->m_info.movieStep, m_endFrame, d->m_info.startFrame);
    return true;
}

bool CCanvasMovie::StepAllData()
{
    const std::int32_t frame = m_frame;
    for (const auto& d : m_view.GetDataList()) {
        if (d->m_selected == 1 && d->GetFrameCount() > frame) {
            ActiveCursor(*d) = frame;
            d->SyncImagesToCursors();
        }
    }
    m_view.RenderCanvas();
    m_view.Repaint();
    m_view.m_modified = 1;
    emit frameShown(frame);
    CRmData* d = m_view.GetCurrentData();
    if (!d)
        return false;
    m_frame = view::MovieNextFrame(frame, d->m_info.movieStep, m_endFrame, d->m_info.startFrame);
    return true;
}

void CCanvasMovie::PlaySound(bool play)
{
    if (play == m_soundOn && !play)
        return;
    m_soundOn = play;
    if (m_soundSink)
        m_soundSink(play);
}
