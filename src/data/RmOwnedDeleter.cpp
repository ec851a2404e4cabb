// Deletion of the objects and windows a measurement owns whose classes live
// above the data library: each is deleted through the function its own file
// installed (InstallRmOwnedDeleter). A class whose objects a measurement never
// holds yet has none installed, and there is nothing to delete.
#include "data/CRmData.h"

#include <QImage>

namespace {

template <typename T>
void Destroy(T* p)
{
    if (p && RmOwnedDestroy<T>::fn)
        RmOwnedDestroy<T>::fn(p);
}

}  // namespace

void RmOwnedDeleter::operator()(CRmImg* p) const
{
    Destroy(p);
}
void RmOwnedDeleter::operator()(CRmWave* p) const
{
    Destroy(p);
}
void RmOwnedDeleter::operator()(CRmColBar* p) const
{
    Destroy(p);
}
void RmOwnedDeleter::operator()(CDlgMerge* p) const
{
    Destroy(p);
}
void RmOwnedDeleter::operator()(CDlgFFT* p) const
{
    Destroy(p);
}
void RmOwnedDeleter::operator()(CDlgAutocorrelation* p) const
{
    Destroy(p);
}
void RmOwnedDeleter::operator()(QImage* p) const
{
    delete p;
}
