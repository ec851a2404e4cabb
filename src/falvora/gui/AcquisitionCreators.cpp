/*
 * Fills a table of callables through which the acquisition engine reaches the derived-data
 * functions, so the engine needs no direct call to them. Each entry converts the engine's
 * arguments to the types its creator takes and returns the result as an int. The table is built
 * fresh and assigned to the engine as a whole.
 */
#include "falvora/gui/AcquisitionCreators.h"

#include "acquisition/AcqEngine.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "data/CRmData.h"
#include "derive/Creators.h"
#include "derive/TwoData.h"

AcqDerivedOps MakeAcqDerivedOps()
{
    AcqDerivedOps ops;
    ops.createRotated = [](CRmData& out, CRmData& src, int direction) {
        // Any non-zero direction becomes 1, so -1 and 2 both select the same rotation as 1.
        return int(derive::CreateRotatedData(out, src, direction != 0 ? 1 : 0));
    };
    ops.createFitted = [](CRmData& out, CRmData& src, const RmMergeParams& p) {
        return int(derive::CreateFittedData(out, src, p));
    };
    ops.resampleFrom = [](CRmData& out, CRmData& src, double fx, double fy) {
        return int(out.ResampleFrom(src, float(fx), float(fy)));
    };
    // The engine passes the alignment as the creators apply it.
    ops.createAddSub = [](CRmData& out, double gain, CRmData& a, CRmData& b, double xs, double ys,
                          double rot, double zx, double zy) {
        return int(derive::CreateAddSubData(out, float(gain), a, b,
                                            derive::TwoDataAlignment{xs, ys, rot, zx, zy}));
    };
    ops.createDivision = [](CRmData& out, double gain, CRmData& a, CRmData& b, double xs,
                            double ys, double rot, double zx, double zy) {
        return int(derive::CreateDivisionData(out, float(gain), a, b,
                                              derive::TwoDataAlignment{xs, ys, rot, zx, zy}));
    };
    return ops;
}

void InstallAcqDerivedOps(AcqEngine& engine)
{
    engine.ops = MakeAcqDerivedOps();
}

void InstallAcquisitionWindowCreators()
{
    // Without an acquisition window there is no engine to equip, and the call does nothing.
    if (CDlgAcquis* w = TheAcquisitionWindow())
        InstallAcqDerivedOps(w->Engine());
}
