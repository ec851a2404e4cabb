// The wave display commands of the canvas view: delete, add by point, colour,
// line width, bold, wave size and image zoom, the over-threshold wave and the
// two "Apply All" copies to the ticked measurements (view/WaveCommands.h).
#include "view/gui/CTarqoView.h"

#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "canvas/DrawingObjects.h"
#include "data/CRmData.h"
#include "view/CanvasInteraction.h"
#include "view/WaveCommands.h"
#include "view/gui/WaveDialogs.h"

#include <QColorDialog>

namespace {

// Packs a colour with red in the low byte, green in the next and blue in the third. Orange (255,
// 128, 0) gives 255 + 128 * 256 = 33023, or 0x0080FF. Alpha is dropped.
std::uint32_t ToColorRef(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

}  // namespace

// Each handler captures this view and looks up the current measurement and wave when it runs, so
// nothing chosen at registration time goes stale. Where a wave is current the commands act on that
// wave alone, otherwise on the whole measurement.
void CTarqoView::InitWaveCommands()
{
    CommandRegistry& c = m_doc->Commands();
    const auto hasData = [this] { return GetCurrentData() != nullptr; };
    // The partial and the full redraw that end the commands.
    const auto partial = [this] {
        // Needs a current measurement, which the handlers check before they call this. The
        // measurement is marked first because RenderDirtyRects works from what has been marked.
        InvalidateData(GetCurrentData());
        RenderDirtyRects();
        Repaint();
        m_modified = 1;
    };
    // Redraws the whole canvas, so it also covers changes to measurements other than the current
    // one, as the two Apply All commands make.
    const auto full = [this] {
        RenderCanvas();
        Repaint();
        m_modified = 1;
    };
    // The ticked measurements other than the current one, in list order.
    const auto tickedTargets = [this] {
        // The signal goes out before the loop because the loop reads m_selected, which has to hold
        // the present ticks by then. The returned pointers are borrowed from the data list and are
        // meant for immediate use.
        emit storeCheckStatesRequested();
        std::vector<CRmData*> targets;
        for (const auto& d : GetDataList())
            if (d->m_selected == 1 && d.get() != GetCurrentData())
                targets.push_back(d.get());
        return targets;
    };

    c.Add(
        ID_DELETE_WAVE,
        [this] {
            CRmData* d = GetCurrentData();
            if (!d)
                return;
            // The measurement is marked while its waves still exist and rendered once they are
            // gone, so the redraw shows the state after the deletion.
            InvalidateData(d);
            if (GetCurrentWave()) {
                d->DeleteWave(GetCurrentWave());
                // The current wave is cleared at once so that no later command works on the
                // deleted one. The other branch runs only when there is no current wave, so it has
                // nothing to clear.
                SetCurrentWave(nullptr);
            } else {
                d->DeleteAllWaves();
            }
            RenderDirtyRects();
            Repaint();
            m_modified = 1;
        },
        hasData);
    c.Add(
        ID_WAVE_DISPLAY_BY_POINT,
        [this] {
            CRmData* d = GetCurrentData();
            if (!d)
                return;
            CDlgWaveDisp dlg(this);
            // The dialog starts at the last wave point, which is overwritten only after the dialog
            // is accepted. Cancelling therefore keeps the earlier point for the next time.
            dlg.m_x = m_interaction->m_lastWavePoint.x();
            dlg.m_y = m_interaction->m_lastWavePoint.y();
            if (dlg.exec() != QDialog::Accepted)
                return;
            // The wave returned by the helper becomes the current one, so a colour, width or bold
            // command that follows applies to it and not to the whole measurement.
            SetCurrentWave(view::AddWaveAtEnteredPoint(*d, QPoint(dlg.m_x, dlg.m_y)));
            InvalidateData(d);
            RenderDirtyRects();
            Repaint();
            m_interaction->m_lastWavePoint = QPoint(dlg.m_x, dlg.m_y);
        },
        hasData);
    c.Add(
        ID_CHANGE_WAVE_COLOR,
        [this, partial] {
            CRmData* d = GetCurrentData();
            if (!d)
                return;
            // The picker starts at white whatever colour the waves have now. Cancelling it returns
            // an invalid colour, which is what the next test catches.
            const QColor colour = QColorDialog::getColor(Qt::white, nullptr);
            if (!colour.isValid())
                return;
            if (GetCurrentWave())
                GetCurrentWave()->SetColor(ToColorRef(colour));
            else
                d->SetWaveColor(ToColorRef(colour));
            partial();
        },
        hasData);
    c.Add(
        ID_FAT_WAVE_LINE,
        [this, partial] {
            CRmData* d = GetCurrentData();
            if (!d)
                return;
            CDlgWaveLine dlg(this);
            // Without a current wave the dialog starts at 0, not at a width read from the
            // measurement.
            dlg.m_lineWidth = GetCurrentWave() ? GetCurrentWave()->GetLineWidth() : 0;
            if (dlg.exec() != QDialog::Accepted)
                return;
            if (GetCurrentWave())
                GetCurrentWave()->SetLineWidth(dlg.m_lineWidth);
            else
                d->SetWaveLineWidth(std::int16_t(dlg.m_lineWidth));
            partial();
        },
        hasData);
    c.Add(
        ID_BOLD_WAVE,
        [this, partial] {
            if (!GetCurrentData())
                return;
            // The wave passed on may be null, in which case the toggle concerns the measurement as
            // a whole.
            view::ToggleBold(*GetCurrentData(), GetCurrentWave());
            partial();
        },
        hasData,
        [this] {
            const CRmData* d = GetCurrentData();
            if (!d)
                return false;
            // A single wave counts as bold at any width other than 0, so one set to width 3
            // through the line width dialog also shows this command as checked.
            return GetCurrentWave() ? GetCurrentWave()->GetLineWidth() != 0
                                    : d->IsWaveLineBold();
        });
    const auto changeWaveSize = [this] {
        CRmData* d = GetCurrentData();
        if (!d)
            return;
        InvalidateData(d);
        CDlgWaveSize dlg(this);
        dlg.m_waveSize = d->m_info.waveSize;
        dlg.m_zoom = d->m_info.zoom;
        if (dlg.exec() == QDialog::Accepted) {
            // Both settings are stored before the images and waves are rebuilt, since the rebuild
            // has to work with the new values.
            d->m_info.waveSize = std::int16_t(dlg.m_waveSize);
            d->m_info.zoom = dlg.m_zoom;
            d->UpdateImages();
            d->RecomputeWaves();
        }
        // Also after Cancel.
        RenderCanvas();
        Repaint();
        // Hands the measurement's settings to whatever displays them, so that the shown wave size
        // and zoom match m_info.
        emit dataSettingsToShow(d);
        m_modified = 1;
    };
    // The one dialog edits wave size and zoom together, so both commands share its handler.
    c.Add(ID_CHANGE_WAVE_SIZE, changeWaveSize, hasData);
    c.Add(ID_IMAGE_ZOOM, changeWaveSize, hasData);
    c.Add(
        ID_OVER_THRESHOLD_WAVE,
        [this, full] {
            if (!GetCurrentData())
                return;
            // The over-threshold wave is about to be replaced. If it is the current wave, the
            // selection is dropped first so that it does not keep pointing at the old object; a
            // current wave of another kind stays selected.
            if (GetCurrentWave() && GetCurrentWave()->IsPixelCount())
                SetCurrentWave(nullptr);
            view::ReplaceOverThresholdWave(*GetCurrentData());
            full();
        },
        hasData);
    c.Add(
        ID_APPLY_ALL_WAVE_POINT,
        [this, full, tickedTargets] {
            if (!GetCurrentData())
                return;
            // The current measurement is the source and tickedTargets leaves it out, so it is
            // never copied onto itself. The list is gathered at each run and therefore follows the
            // latest ticks.
            view::ApplyAllWavePoint(*GetCurrentData(), tickedTargets());
            full();
        },
        hasData);
    c.Add(
        ID_APPLY_ALL_WAVE_POINT_OVERLAY,
        [this, full, tickedTargets] {
            if (!GetCurrentData())
                return;
            view::ApplyAllWavePointOverlay(*GetCurrentData(), tickedTargets());
            full();
        },
        hasData);
}
