#include "view/gui/CCanvasMovie.h"

#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/MovieRules.h"
#include "view/gui/CTarqoView.h"

#include <QFont>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSpeedUnitMs = 50;

std::int32_t& ActiveCursor(CRmData& d)
{
    const std::int32_t n = d.m_info.cursorCount;
    const std::size_t k = n >= 1 && n <= std::int32_t(d.m_info.frameCursors.size()) ? n - 1 : 0;
    return d.m_info.frameCursors[k];
}

// The rectangles of the images with their captions as they stand, the
// captions at their texts' real extent.
std::vector<QRect> CaptionRects(const CRmData& d, const QFont& font)
{
    std::vector<QRect> rects;
    for (const auto& img : d.m_images) rects.push_back(img->GetRectWithCaptionText(d.m_info, font));
    return rects;
}

// The canvas rectangles a move of the active cursor from `from` to `to`
// changes: the images with their captions before (`oldCaptions`) and after
// the move and, in each wave box where the frame line moves, the columns of
// the old and the new frame line. Empty when more may change (other kinds of
// wave, value texts, a cursor entering or leaving the data): the whole
// measurement is redrawn then.
std::vector<QRect> MovieFrameRects(const CRmData& d, std::int32_t from, std::int32_t to,
                                   bool waveValueShown, const std::vector<QRect>& oldCaptions,
                                   const QFont& font)
{
    const RmInfoBlock& info = d.m_info;
    if (from < 0 || to < 0 || (info.dispVal & 1) || waveValueShown)
        return {};
    if (d.m_images.empty())
        return {};
    std::vector<QRect> rects = CaptionRects(d, font);
    rects.insert(rects.end(), oldCaptions.begin(), oldCaptions.end());
    if (from == to || !info.frameLine)
        return rects;
    for (const auto& w : d.m_waves) {
        if (w->IsAnalog() || w->GetAdcChannel() != 0 || w->GetStimBits() != 0 ||
            w->GetStimChannel() > 0 || w->IsPixelCount())
            return {};
        // Frames sharing a column of the box leave its frame line where it
        // is: nothing of the box changes then.
        const std::int32_t x0 = w->FrameLineX(info, from), x1 = w->FrameLineX(info, to);
        if (x0 == x1)
            continue;
        const std::int32_t top = w->GetPosition().y() - 1;
        for (const std::int32_t x : {x0, x1}) rects.push_back(QRect(x - 1, top, 3, 103));
    }
    return rects;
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
    const std::int32_t previous = ActiveCursor(*d);
    const QFont font = m_view.CanvasFont();
    const std::vector<QRect> oldCaptions = CaptionRects(*d, font);
    ActiveCursor(*d) = frame;
    d->SyncImagesToCursors();
    // Only what the new frame changes is rendered again: the curves and
    // boxes of the waves stay as they are.
    const std::vector<QRect> changed =
        m_view.DirtyRects().IsEmpty()
            ? MovieFrameRects(*d, previous, frame, m_view.m_movingWavePoint, oldCaptions, font)
            : std::vector<QRect>{};
    if (changed.empty()) {
        m_view.RedrawCurrentData();
    } else {
        m_view.RenderClippedRects(changed);
        m_view.Repaint();

    }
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
    // As for one measurement, only what the new frame changes in each
    // measurement is rendered again, all in one pass; the whole canvas when
    // any measurement may change more.
    const QFont font = m_view.CanvasFont();
    bool whole = !m_view.DirtyRects().IsEmpty();
    std::vector<QRect> changed;
    for (const auto& d : m_view.GetDataList()) {
        if (d->m_selected == 1 && d->GetFrameCount() > frame) {
            const std::int32_t previous = ActiveCursor(*d);
            const std::vector<QRect> oldCaptions = CaptionRects(*d, font);
            ActiveCursor(*d) = frame;
            d->SyncImagesToCursors();
            if (whole)
                continue;
            const std::vector<QRect> rects =
                MovieFrameRects(*d, previous, frame, m_view.m_movingWavePoint, oldCaptions, font);
            whole = rects.empty();
            changed.insert(changed.end(), rects.begin(), rects.end());
        }
    }
    if (whole)
        m_view.RenderCanvas();
    else
        m_view.RenderClippedRects(changed);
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
