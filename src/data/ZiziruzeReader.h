// Decoding of Ziziruze recordings: .frm (with the background in its .FRI
// reference file) and .afm (with the background as its first image). Both
// hold 128 x 128 one-byte images behind two headers of 64 and 190 bytes.
//
// The reader knows nothing of a measurement: it fills the plain records
// RmGeometry and RmAnalogLayout and puts the background and the frames where
// a CameraFrameTarget says. Shows its messages ("Error[RM 02xx]...").
#pragma once

#include "data/CameraFrameTarget.h"

#include <string>
#include <vector>

struct RmGeometry;
struct RmAnalogLayout;

namespace ziziruze {

inline constexpr int kSide = 128;

// The reference file of a .frm: every "S.FRM" of its file name becomes "I.FRI".
std::string FrmReferencePath(const std::string& path);

// Read a recording (path as messages name it; a Windows path is mapped when
// opened): set the size, region, frame count, averaging and sampling time of
// `geometry` and the (channel-less) analog layout, then the images. Frames
// missing at the end of the file stay 0. True when read; `comment` is the
// comment of the header that names the background (.FRI for .frm).
bool ReadFrm(const std::string& path, RmGeometry& geometry, RmAnalogLayout& layout,
             CameraFrameTarget& target, std::string& comment);
bool ReadAfm(const std::string& path, RmGeometry& geometry, RmAnalogLayout& layout,
             CameraFrameTarget& target, std::string& comment);

// The header text of either file; false when it cannot be opened or read
// (message shown).
bool HeaderText(const std::string& path, std::vector<std::string>& lines);

}  // namespace ziziruze
