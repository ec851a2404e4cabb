// Deletion of the objects and windows a measurement owns whose classes live
// with their own subsystems. CRmImg, CRmWave and CRmColBar define their
// deleters in their own files. The merge, FFT and autocorrelation windows are not part of
// this build yet, so a measurement never holds one and there is nothing to
// delete; each of them takes over its deleter when it arrives.
#include "data/CRmData.h"

#include <QImage>

void RmOwnedDeleter::operator()(CDlgMerge* p) const
{
    (void)p;
}
void RmOwnedDeleter::operator()(CDlgFFT* p) const
{
    (void)p;
}
void RmOwnedDeleter::operator()(CDlgAutocorrelation* p) const
{
    (void)p;
}
void RmOwnedDeleter::operator()(QImage* p) const
{
    delete p;
}
