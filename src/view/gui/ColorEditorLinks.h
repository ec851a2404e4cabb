// What the two colour-table editors need of the view and the application,
// given to them as functions (closing goes through the window base: its
// closed message is WM_COLOR_TABLE_EDIT_CLOSED / WM_COLOR_TABLE_EDIT2_CLOSED,
// w 1, l 0):
//   apply        "Apply for Canvas": the application saves the table as its
//                current colour table (CTarqoApp::SaveColorTable) and the view
//                receives WM_COLOR_TABLE_APPLIED;
//   statusText   the main frame's status text (CMainFrame::SetStatusText);
//   help         the program's help command.
// The editors edit the table of the measurement's preview image
// (CRmData::CreatePreviewImage), never the measurement's own table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class DibBuffer;
class QPainter;
class QString;
struct ColorTable;

struct ColorEditorLinks {
    std::function<void(const ColorTable&)> apply;
    std::function<void(const std::string&)> statusText;
    std::function<void()> help;
};

namespace coloreditor {

// The histogram above the bar: for each level with a count, a vertical line
// at x = 50 + level rising from y = 400 by trunc(count x (100 / highest
// count)) pixels (single precision), in that level's colour.
void DrawHistogram(QPainter& painter, const std::array<std::int32_t, 256>& histogram,
                   const ColorTable& table);
// The colour bar: 20 rows of the 256 table colours, drawn unscaled at
// (50, 400); `bar` is the 256 x 20 bitmap it is built in.
void DrawColorBar(QPainter& painter, const ColorTable& table, DibBuffer& bar);

// Text placed as the programs place it: horizontally left, right or centred
// on x; vertically with its top (or, with `baseline`, its baseline) at y;
// moved sideways where needed to stay whole inside the painted picture.
enum class TextAlign { Left, Right, Center };
void DrawTextAt(QPainter& painter, int x, int y, const QString& text,
                TextAlign align = TextAlign::Left, bool baseline = false);

}  // namespace coloreditor
