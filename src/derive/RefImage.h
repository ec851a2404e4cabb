// Reference image substitution: a copy of a measurement whose background
// comes from another one. On the camera path the two are first rebuilt to
// whole camera frames (the fixed margin of 5 columns left, 3 right, 2 rows
// top and 2 bottom restored), the copy is enlarged by pixel replication to
// the chosen frame and the chosen background is pasted with an adjustment.
#pragma once

#include "derive/Derivation.h"

#include <cstdint>
#include <memory>
#include <string>

class CRmData;

namespace derive {

// A whole-frame working copy of a cropped camera recording: (k + 1) x 48 by
// (k + 1) x 32 pixels, k = width / 48, with the source at column 5, row 2.
// 0 after "Error[RM 0353]:Memory Error!" or "Error[RM 0354]:Memory Error for
// Aux-Data", or when the source does not fit there.
// `mappingName` names its frame store.
std::int32_t MakeFullFrameCopy(CRmData& copy, const CRmData& source,
                               const std::string& mappingName);

// The creator: the source's frames, background and analog data; when the
// made ROI is narrower than the reference's, the frames are first changed to
// the reference's ROI size (`mode`, replication on the camera path) and the
// reference background pasted from its ROI corner + (x, y); otherwise the
// background is resampled from the reference's.
std::int32_t CreateRefImageData(CRmData& made, const CRmData& source, const CRmData& reference,
                                std::int32_t mode, std::int32_t x, std::int32_t y);

// Camera x, y offsets of a pair of whole frames (chosen Q over current P).
void CameraPasteOffset(std::int32_t qWidth, std::int32_t qHeight, std::int32_t pWidth,
                       std::int32_t pHeight, std::int32_t& x, std::int32_t& y);

// "Ref Image Substitute" without the camera path: "%s(ref)%s", resampled
// background. Null when the creator failed.
std::unique_ptr<CRmData> SubstituteRefImage(const CRmData& current, const CRmData& chosen,
                                            const DataListInfo& list);
// The camera path (both ROIs camera ROIs). The measurements themselves are
// left as they were; null after "Error[VIEW 0179]: can not change ref image"
// or a creator's message.
std::unique_ptr<CRmData> SubstituteRefImageWithOffset(CRmData& current, CRmData& chosen,
                                                      std::int16_t x, std::int16_t y,
                                                      const DataListInfo& list);

}  // namespace derive
