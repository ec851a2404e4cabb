/*
 * Connects the frequency commands to their windows. The FFT and autocorrelation windows are made
 * per measurement by keepers that the window set holds, and both FFT commands share one keeper, so
 * a measurement has at most one FFT window, whether opened for waves or for analog channels. The
 * three map windows are made here once and handed to the window set with their commands.
 */
#include "analysis/frequency/gui/FrequencyWindows.h"

#include "analysis/frequency/gui/CDlgAnaWave2.h"
#include "analysis/frequency/gui/CDlgAutocorrelation.h"
#include "analysis/frequency/gui/CDlgCorrelOfWave.h"
#include "analysis/frequency/gui/CDlgDFMap.h"
#include "analysis/frequency/gui/CDlgPhaseMap.h"
#include "analysis/frequency/gui/CDlgFFT.h"
#include "analysis/frequency/gui/PerDataWindows.h"
#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <memory>

namespace {

// False both without a current measurement and for one that has no waves yet.
bool HasWave(const CTarqoDoc& doc)
{
    const CRmData* d = doc.GetCurrentData();
    return d && !d->m_waves.empty();
}

}  // namespace

void RegisterFrequencyWindows(WindowSetup& setup)
{
    // The handlers outlive this call, so they capture the document and the parent pointer, not
    // setup.
    CTarqoDoc& doc = setup.doc;
    QWidget* parent = setup.parent;
    // The FFT window of each measurement: made on the first command for it,
    // deleted when it closes or its measurement goes.
    auto& fftWindows = setup.windows.Keep(
        std::make_unique<PerDataWindows<CDlgFFT>>(doc, [&doc, parent] {
            return std::make_unique<CDlgFFT>(doc, parent);
        }));
    doc.Commands().Add(
        ID_WAVE_FFT, [&doc, &fftWindows] { fftWindows.Open(doc.GetCurrentData()); },
        [&doc] { return HasWave(doc); });
    doc.Commands().Add(
        ID_ANALOG_WAVE_FFT,
        [&doc, parent, &fftWindows] {
            CRmData* d = doc.GetCurrentData();
            if (!d)
                return;
            const auto channels = AskAnalogChannels(parent, d->m_analogLayout.channelCount);
            if (!channels)
                return;
            // The preparation runs only for a newly made window: when the measurement already has
            // an FFT window, Open returns without applying the chosen channels.
            fftWindows.Open(d, [&](CDlgFFT& w) { w.SetAnalogMode(true, *channels); });
        },
        [&doc] { return doc.GetCurrentData() != nullptr; });
    // The autocorrelation window of each measurement (no menu issues the command).
    auto& autocorrelation = setup.windows.Keep(std::make_unique<PerDataWindows<CDlgAutocorrelation>>(
        doc, [&doc, parent] { return std::make_unique<CDlgAutocorrelation>(doc, parent); }));
    doc.Commands().Add(
        ID_AUTOCORRELATION, [&doc, &autocorrelation] { autocorrelation.Open(doc.GetCurrentData()); },
        [&doc] { return HasWave(doc); });
    setup.windows.AddWithCommand(ID_SHOW_DF_MAP, std::make_unique<CDlgDFMap>(doc, parent));
    setup.windows.AddWithCommand(ID_SHOW_CORRELATION_MAP,
                                 std::make_unique<CDlgCorrelOfWave>(doc, parent));
    setup.windows.AddWithCommand(ID_SHOW_PHASE_MAP, std::make_unique<CDlgPhaseMap>(doc, parent));
}
