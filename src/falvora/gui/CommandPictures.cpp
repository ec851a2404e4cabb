/*
 * Draws the menu and toolbar pictures, the check mark and the splash picture with QPainter instead
 * of loading them. For a small picture, Draw switches on the command id, paints with the helpers
 * of a Pic and hands out its image; an id without a case gives a null image. ToolbarStrip lays
 * such pictures side by side in the order of TOOLBAR_COMMANDS, and PictureResource maps bitmap
 * resource numbers to the same drawings. Nothing is cached here, so each call paints afresh.
 */
#include "falvora/gui/CommandPictures.h"
#include "canvas/NewImage.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>

#include <cmath>

// PictureResource searches this table by number, so the numbers must stay unique; 150, for
// instance, leads to the picture of ID_EDIT_COPY. Each id needs a case in Draw, or its picture is
// null. The size 30 is repeated in the header: with fewer entries the code still compiles, but the
// array ends in zeroed ones.
const std::array<CommandPictureEntry, 30> FRAME_COMMAND_PICTURES = {{
    {ID_FILE_NEW, 263},
    {ID_FILE_OPEN, 264},
    {ID_FILE_PRINT, 266},
    {ID_FILE_SAVE, 267},
    {ID_SAVE_CANVAS_IMAGE, 268},
    {ID_USER_SELECT, 269},
    {ID_USER_SETUP_SAVE, 270},
    {ID_EDIT_COPY, 150},
    {ID_EDIT_PASTE, 272},
    {ID_CANVAS_SIZE, 273},
    {ID_CANVAS_DATA_ALIGN, 274},
    {ID_CANVAS_REDRAW, 275},
    {ID_CANVAS_MAP, 276},
    {ID_GRID_ON_OFF, 277},
    {ID_TEXT_INSERT_MODE, 278},
    {ID_LINE_INSERT_MODE, 279},
    {ID_DATA_ERASE_MODE, 280},
    {ID_SHOW_3D_WINDOW, 281},
    {ID_SHOW_STRIPE_WINDOW, 282},
    {ID_SHOW_MERGE_WINDOW, 283},
    {ID_SHOW_TIMING_MAP, 284},
    {ID_SHOW_ACTIVATION_MAP, 285},
    {ID_SHOW_WAVE_SIZE_FIX, 286},
    {ID_SHOW_STATISTIC, 287},
    {ID_SHOW_ROI_WAVE_WINDOW, 288},
    {ID_SHOW_APD_SINGLE, 335},
    {ID_SHOW_APD_MULTI, 379},
    {ID_SHOW_CONDUCTION_VECTOR, 336},
    {ID_SHOW_CORRELATION_MAP, 365},
    {ID_APP_ABOUT, 262},
}};

// These have no resource number, so PictureResource cannot reach them by this table; callers use
// the id. Each one has its case in Draw.
const std::array<CommandId, 30> VIEW_COMMAND_PICTURES = {
    ID_MOVIE_START,
    ID_MOVIE_STOP,
    ID_MOVIE_ALL_DATA,
    ID_SEND_TO_TILE_PANEL,
    ID_IMAGE_ZOOM,
    ID_EXTERNAL_ANALOG_WAVE,
    ID_WAVE_DISPLAY_BY_POINT,
    ID_APPLY_ALL_WAVE_POINT,
    ID_CHANGE_WAVE_SIZE,
    ID_CHANGE_WAVE_COLOR,
    ID_BOLD_WAVE,
    ID_DELETE_WAVE,
    ID_REVERSE_DATA,
    ID_ROTATE_DATA,
    ID_CHANGE_DATA_SIZE_TIME,
    ID_REPLACE_FRAMES,
    ID_REF_IMAGE_SUBSTITUTE,
    ID_TOGETHER_BY_STEP,
    ID_EXTRACT_BY_STEP,
    ID_BINNING_2X2,
    ID_INFORMATION,
    ID_EXPORT_BMP,
    ID_EXPORT_IMAGE_CSV,
    ID_EXPORT_WAVE_CSV,
    ID_EXPORT_ANALOG_WAVE_CSV,
    ID_TEXT_MODIFY,
    ID_TEXT_DELETE,
    ID_LINE_MODIFY,
    ID_LINE_DELETE,
    ID_WAVE_FFT,
};

namespace {

// Colours of the pictures.
const QColor kInk(30, 30, 30);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 90, 200);
const QColor kRed(210, 40, 40);
const QColor kGreen(30, 150, 60);
const QColor kYellow(240, 200, 60);
const QColor kGrey(140, 140, 140);
const QColor kWave(20, 110, 190);

// A painter on a transparent 16 x 15 picture, without antialiasing so the
// small pictures stay crisp.
struct Pic {
    // The image is declared before the painter and so is destroyed after it. This matters when
    // Draw leaves through its default case without calling Done: the painter must end while its
    // image still exists. Swapping the two members would break that.
    QImage image = imagefile::NewImage(kCommandPictureWidth, kCommandPictureHeight, QImage::Format_ARGB32);
    QPainter p;
    Pic()
    {
        // The alpha format makes untouched pixels transparent, so the menu or toolbar background
        // shows through them.
        image.fill(Qt::transparent);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    QImage Done()
    {
        // Painting must end before the image is handed out, so a Pic cannot be drawn on after
        // Done.
        p.end();
        return image;
    }
    void Pen(const QColor& c, int w = 1)
    {
        QPen pen(c);
        pen.setWidth(w);
        // A square cap covers the end point of a line. Pencil relies on it: its last line starts
        // and ends on the same point and still has to leave a dot.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
    }
    void Fill(QRect r, const QColor& c) { p.fillRect(r, c); }
    void Box(QRect r, const QColor& line, const QColor& fill)
    {
        p.fillRect(r, fill);
        Pen(line);
        p.setBrush(Qt::NoBrush);
        // A one pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
        // height. Taking 1 off both keeps it inside r: for QRect(1, 1, 14, 13) the outline runs
        // over columns 1 to 14 and rows 1 to 13, just the area that was filled.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    void Line(int x1, int y1, int x2, int y2, const QColor& c, int w = 1)
    {
        Pen(c, w);
        p.drawLine(x1, y1, x2, y2);
    }
    // A sheet of paper with a folded corner.
    void Page(int x, int y, int w, int h)
    {
        QPolygon poly;
        // The top right corner is cut by three pixels and the two lines below draw the fold.
        // Page(3, 1, 10, 13) cuts from (9, 1) to (12, 4), and the fold runs from (9, 1) down to
        // (9, 4) and across to (12, 4). Width and height must be greater than 4 for this shape to
        // hold.
        poly << QPoint(x, y) << QPoint(x + w - 4, y) << QPoint(x + w - 1, y + 3)
             << QPoint(x + w - 1, y + h - 1) << QPoint(x, y + h - 1);
        p.setBrush(kPaper);
        Pen(kInk);
        p.drawPolygon(poly);
        p.drawLine(x + w - 4, y, x + w - 4, y + 3);
        p.drawLine(x + w - 4, y + 3, x + w - 1, y + 3);
        // The brush is reset so that a later ellipse or rectangle is not filled with paper by
        // accident; the painter keeps its brush between calls.
        p.setBrush(Qt::NoBrush);
    }
    // A small wave across the picture.
    void Wave(int top, int height, const QColor& c, int w = 1, int left = 1, int right = 14)
    {
        // Draws one full sine period between left and right, whatever their distance. The caller
        // must keep right greater than left, as equal values would divide zero by zero.
        Pen(c, w);
        QPoint prev;
        for (int x = left; x <= right; ++x) {
            const double t = double(x - left) / double(right - left) * 2 * 3.14159;
            // Rows grow downwards, so the sine is subtracted to make the wave rise first. Wave(4,
            // 7) has its middle at row 7 and a rounded swing of 3, giving rows 4 to 10. An even
            // height takes one row more: Wave(3, 8) swings by 4 around row 7 and covers rows 3 to
            // 11.
            const QPoint pt(x, top + height / 2 - int(std::lround(std::sin(t) * height / 2.0)));
            // The first column only sets prev, since there is no earlier point to join it to.
            if (x > left)
                p.drawLine(prev, pt);
            prev = pt;
        }
    }
    // A red cross at the lower right (delete).
    void Cross()
    {
        Line(9, 8, 14, 13, kRed, 2);
        Line(14, 8, 9, 13, kRed, 2);
    }
    // A small arrow pointing right at the lower right (export, send).
    void ArrowRight(int y, const QColor& c)
    {
        // The barbs reach two rows above and below y, so y may be 12 at most in a picture of 15
        // rows. The export pictures use 12, which puts the barbs on rows 10 and 14.
        Line(8, y, 14, y, c);
        Line(12, y - 2, 14, y, c);
        Line(12, y + 2, 14, y, c);
    }
    // A small picture frame (an image).
    void Image(int x, int y, int w, int h)
    {
        // The gradient runs from corner to corner of the given rectangle, so the picture shows the
        // full colour range at whatever size it is drawn.
        QLinearGradient g(x, y, x + w, y + h);
        g.setColorAt(0, QColor(30, 60, 220));
        g.setColorAt(0.5, QColor(40, 200, 80));
        g.setColorAt(1, QColor(230, 60, 40));
        p.fillRect(QRect(x, y, w, h), g);
        Pen(kInk);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(x, y, w - 1, h - 1));
    }
    // A letter A drawn with lines.
    void LetterA(int x, int y, const QColor& c)
    {
        // The letter takes 7 columns and 9 rows from (x, y). LetterA(1, 2) ends at column 7 and
        // row 10, which leaves the lower right for the Pencil or Cross drawn after it.
        Line(x, y + 8, x + 3, y, c);
        Line(x + 3, y, x + 6, y + 8, c);
        Line(x + 1, y + 5, x + 5, y + 5, c);
    }
    void Pencil()
    {
        Line(9, 13, 14, 8, kYellow, 2);
        Line(9, 13, 9, 13, kInk);
    }
    void Frames(int n, int x0, int step, const QColor& fill)
    {
        // Each frame is 5 pixels wide, so a step of 5 sets the frames edge to edge and a step of 4
        // makes neighbours share an outline. Frames(3, 1, 5) starts at columns 1, 6 and 11 and
        // ends at column 15, the last one.
        for (int k = 0; k < n; ++k) Box(QRect(x0 + k * step, 3, 5, 9), kInk, fill);
    }
};

// Shapes are painted in order and later ones cover earlier ones, so the order of lines within a
// case is part of the picture. Pen and brush also carry over from one line to the next; Box leaves
// no brush set, while direct calls on p use whatever was set last.
QImage Draw(CommandId id)
{
    Pic c;
    switch (id) {
        case ID_FILE_NEW:
            c.Page(3, 1, 10, 13);
            c.Line(11, 10, 14, 10, kYellow);
            c.Line(12, 9, 12, 12, kYellow);
            break;
        case ID_FILE_OPEN:
            c.Box(QRect(1, 4, 12, 10), kInk, kYellow);
            // This covers rows 3 and 4, so it also paints over part of the box's top outline and
            // the tab joins the folder without a line between.
            c.Fill(QRect(2, 3, 5, 2), kYellow);
            c.Line(8, 2, 13, 2, kGreen);
            c.Line(13, 2, 13, 5, kGreen);
            break;
        case ID_FILE_SAVE:
            c.Box(QRect(1, 1, 14, 13), kInk, kBlue);
            c.Fill(QRect(4, 2, 8, 5), kPaper);
            c.Fill(QRect(5, 9, 6, 5), kGrey);
            break;
        case ID_SAVE_CANVAS_IMAGE:
            c.Image(1, 1, 11, 9);
            c.Box(QRect(8, 8, 7, 7), kInk, kBlue);
            c.Fill(QRect(10, 9, 3, 2), kPaper);
            break;
        case ID_FILE_PRINT:
            c.Page(4, 1, 8, 6);
            // The body is drawn over the bottom row of the page, so the sheet seems to come out
            // from behind it; the white strip below then covers part of the body's lower outline.
            c.Box(QRect(1, 6, 14, 6), kInk, kGrey);
            c.Fill(QRect(4, 11, 8, 3), kPaper);
            c.Line(12, 8, 13, 8, kGreen);
            break;
        case ID_USER_SELECT:
        case ID_USER_SETUP_SAVE:
            c.p.setBrush(QColor(240, 190, 150));
            c.Pen(kInk);
            c.p.drawEllipse(QRect(5, 1, 5, 5));
            // The two user commands share the figure and differ in the colour of the body, and the
            // setup command gets a small blue box as well. The ink pen set for the head is still
            // in use here.
            c.p.setBrush(id == ID_USER_SELECT ? kBlue : kGreen);
            c.p.drawRect(QRect(3, 7, 9, 6));
            if (id == ID_USER_SETUP_SAVE)
                c.Box(QRect(10, 9, 5, 5), kInk, kBlue);
            break;
        case ID_EDIT_COPY:
            c.Page(1, 1, 8, 10);
            c.Page(6, 4, 8, 10);
            break;
        case ID_EDIT_PASTE:
            c.Box(QRect(1, 2, 10, 12), kInk, QColor(180, 130, 70));
            c.Fill(QRect(4, 1, 4, 3), kGrey);
            c.Page(7, 5, 8, 9);
            break;
        case ID_CANVAS_SIZE:
            c.Box(QRect(1, 1, 14, 13), kInk, kPaper);
            c.Line(3, 11, 12, 3, kBlue);
            c.Line(9, 3, 12, 3, kBlue);
            c.Line(12, 3, 12, 6, kBlue);
            break;
        case ID_GRID_ON_OFF:
            c.Box(QRect(1, 1, 14, 13), kInk, kPaper);
            // k takes the values 5, 9 and 13, which gives vertical lines in those columns and
            // horizontal ones in rows 4, 8 and 12.
            for (int k = 5; k < 14; k += 4) {
                c.Line(k, 1, k, 13, kGrey);
                c.Line(1, k - 1, 14, k - 1, kGrey);
            }
            break;
        case ID_CANVAS_MAP:
            c.Box(QRect(1, 1, 14, 13), kInk, QColor(225, 235, 250));
            c.Box(QRect(3, 3, 6, 5), kRed, QColor(255, 230, 230));
            c.Fill(QRect(10, 9, 3, 3), kBlue);
            break;
        case ID_CANVAS_DATA_ALIGN:
            c.Line(1, 1, 1, 13, kInk);
            c.Box(QRect(2, 2, 10, 3), kInk, kBlue);
            c.Box(QRect(2, 6, 7, 3), kInk, kGreen);
            c.Box(QRect(2, 10, 12, 3), kInk, kRed);
            break;
        case ID_CANVAS_REDRAW:
            c.Pen(kGreen, 2);
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
            // This arc starts at 30 degrees and sweeps 280, leaving a gap on the right; the two
            // lines below form the arrow head at its start.
            c.p.drawArc(QRect(2, 2, 11, 11), 30 * 16, 280 * 16);
            c.Line(11, 1, 12, 5, kGreen);
            c.Line(12, 5, 8, 5, kGreen);
            break;
        case ID_TEXT_INSERT_MODE:
            c.Line(3, 2, 12, 2, kInk, 2);
            c.Line(7, 2, 7, 13, kInk, 2);
            break;
        case ID_LINE_INSERT_MODE:
            c.Line(2, 12, 13, 2, kInk, 2);
            c.Fill(QRect(1, 11, 3, 3), kRed);
            c.Fill(QRect(12, 1, 3, 3), kRed);
            break;
        case ID_DATA_ERASE_MODE:
            c.Image(1, 1, 10, 9);
            c.p.setBrush(QColor(240, 150, 170));
            c.Pen(kInk);
            c.p.drawPolygon(
                QPolygon({QPoint(6, 12), QPoint(10, 8), QPoint(14, 10), QPoint(10, 14)}));
            break;
        case ID_MOVIE_START:
            c.p.setBrush(kGreen);
            c.Pen(kInk);
            c.p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(12, 7), QPoint(4, 12)}));
            break;
        case ID_MOVIE_STOP:
            c.Box(QRect(3, 3, 10, 9), kInk, kRed);
            break;
        case ID_MOVIE_ALL_DATA:
            c.Box(QRect(1, 2, 14, 11), kInk, kInk);
            for (int x = 2; x < 15; x += 3) {
                c.Fill(QRect(x, 3, 2, 1), kPaper);
                c.Fill(QRect(x, 11, 2, 1), kPaper);
            }
            c.Fill(QRect(3, 5, 4, 5), kBlue);
            c.Fill(QRect(9, 5, 4, 5), kGreen);
            break;
        case ID_SHOW_3D_WINDOW:
            c.p.setBrush(QColor(120, 170, 240));
            c.Pen(kInk);
            c.p.drawPolygon(QPolygon({QPoint(1, 5), QPoint(5, 1), QPoint(14, 1), QPoint(10, 5)}));
            c.p.setBrush(QColor(60, 110, 200));
            c.p.drawPolygon(
                QPolygon({QPoint(10, 5), QPoint(14, 1), QPoint(14, 10), QPoint(10, 14)}));
            c.p.setBrush(QColor(90, 140, 220));
            c.p.drawRect(QRect(1, 5, 9, 9));
            break;
        case ID_SHOW_STRIPE_WINDOW:
            c.Image(1, 1, 14, 13);
            c.Line(2, 12, 13, 2, kPaper, 2);
            break;
        case ID_SHOW_MERGE_WINDOW:
            c.Box(QRect(1, 1, 9, 9), kInk, QColor(120, 160, 240));
            c.Box(QRect(6, 5, 9, 9), kInk, QColor(240, 140, 120));
            // The boxes overlap inside their outlines in columns 7 and 8 and rows 6 to 8. This
            // fill gives just that area a mixed colour, so it must move whenever either box moves.
            c.Fill(QRect(7, 6, 2, 3), QColor(180, 120, 200));
            break;
        case ID_SHOW_TIMING_MAP:
            c.p.setBrush(kPaper);
            c.Pen(kInk);
            c.p.drawEllipse(QRect(1, 1, 13, 13));
            c.Line(7, 7, 7, 3, kInk);
            c.Line(7, 7, 10, 9, kRed);
            break;
        // The braces give rings a scope of its own; without them the later case labels would jump
        // over its initialisation, which C++ rejects.
        case ID_SHOW_ACTIVATION_MAP: {
            const QColor rings[] = {QColor(230, 40, 40), QColor(240, 160, 40), QColor(230, 230, 60),
                                    QColor(60, 190, 80), QColor(40, 90, 220)};
            // The largest disc is drawn first, as a smaller one would vanish under it. The radii
            // go 15, 12, 9, 6, 3, so blue lies outermost and red at the centre (4, 11); what falls
            // outside the image is clipped.
            for (int k = 4; k >= 0; --k) {
                c.p.setBrush(rings[k]);
                c.p.setPen(Qt::NoPen);
                c.p.drawEllipse(QPoint(4, 11), 3 + 3 * k, 3 + 3 * k);
            }
            c.Pen(kInk);
            c.p.setBrush(Qt::NoBrush);
            // This call bypasses Box, so the rectangle is given one pixel smaller by hand: 15 by
            // 14 puts the outline on the border of the full 16 by 15 picture.
            c.p.drawRect(QRect(0, 0, 15, 14));
            break;
        }
        case ID_SHOW_WAVE_SIZE_FIX:
            c.Wave(4, 7, kWave);
            c.Line(1, 1, 1, 13, kInk);
            c.Line(14, 1, 14, 13, kInk);
            break;
        case ID_SHOW_CONDUCTION_VECTOR:
            // Draws six arrows, at rows 3, 8 and 13 and columns 2 and 8. Each shaft rises from (x,
            // y + 2) to (x + 4, y - 1), where the two short lines form the head.
            for (int y = 3; y < 14; y += 5)
                for (int x = 2; x < 14; x += 6) {
                    c.Line(x, y + 2, x + 4, y - 1, kRed);
                    c.Line(x + 2, y - 1, x + 4, y - 1, kRed);
                    c.Line(x + 4, y - 1, x + 4, y + 1, kRed);
                }
            break;
        case ID_SHOW_APD_SINGLE:
            c.Pen(kWave);
            // A polyline stays open and ignores the brush, whereas drawPolygon would join the last
            // point to the first.
            c.p.drawPolyline(QPolygon({QPoint(1, 12), QPoint(3, 12), QPoint(4, 2), QPoint(9, 4),
                                       QPoint(11, 12), QPoint(14, 12)}));
            c.Line(4, 7, 10, 7, kRed);
            break;
        case ID_SHOW_APD_MULTI:
            c.Pen(kWave);
            c.p.drawPolyline(
                QPolygon({QPoint(0, 12), QPoint(1, 3), QPoint(3, 4), QPoint(4, 12), QPoint(5, 12),
                          QPoint(6, 3), QPoint(8, 4), QPoint(9, 12), QPoint(10, 12), QPoint(11, 3),
                          QPoint(13, 4), QPoint(14, 12)}));
            c.Line(1, 8, 13, 8, kRed);
            break;
        case ID_SHOW_STATISTIC:
            c.Line(1, 13, 14, 13, kInk);
            // In each of the three bars the top row and the height add up to 13, so they all stand
            // on the base line in row 13.
            c.Box(QRect(2, 7, 3, 6), kInk, kBlue);
            c.Box(QRect(6, 3, 3, 10), kInk, kGreen);
            c.Box(QRect(10, 9, 3, 4), kInk, kRed);
            break;
        case ID_SHOW_ROI_WAVE_WINDOW:
            c.Pen(kRed);
            c.p.drawRect(QRect(1, 1, 6, 5));
            c.Wave(7, 6, kWave);
            break;
        case ID_SHOW_CORRELATION_MAP:
            c.Wave(1, 6, kWave);
            c.Wave(7, 6, kRed);
            break;
        case ID_SEND_TO_TILE_PANEL:
            // k % 2 is the column and k / 2 the row, which puts the tiles at (1, 2), (5, 2), (1,
            // 6) and (5, 6). The 4 pixel spacing equals the tile size, so they touch without
            // overlapping.
            for (int k = 0; k < 4; ++k)
                c.Box(QRect(1 + (k % 2) * 4, 2 + (k / 2) * 4, 4, 4), kInk, kBlue);
            c.ArrowRight(7, kGreen);
            break;
        case ID_IMAGE_ZOOM:
            c.p.setBrush(QColor(220, 240, 255));
            c.Pen(kInk);
            c.p.drawEllipse(QRect(1, 1, 9, 9));
            c.Line(9, 9, 14, 14, kInk, 2);
            c.Line(3, 5, 7, 5, kInk);
            c.Line(5, 3, 5, 7, kInk);
            break;
        case ID_EXTERNAL_ANALOG_WAVE:
            c.Box(QRect(0, 0, 16, 15), kGrey, QColor(235, 245, 235));
            c.Wave(3, 8, kGreen);
            break;
        case ID_WAVE_DISPLAY_BY_POINT:
            c.Fill(QRect(1, 1, 3, 3), kRed);
            c.Wave(5, 8, kWave);
            break;
        case ID_APPLY_ALL_WAVE_POINT:
            c.Wave(1, 7, kWave);
            c.Line(4, 11, 7, 14, kGreen, 2);
            c.Line(7, 14, 13, 8, kGreen, 2);
            break;
        case ID_CHANGE_WAVE_SIZE:
            c.Wave(3, 8, kWave);
            c.Line(12, 1, 15, 1, kInk);
            c.Line(15, 1, 15, 4, kInk);
            c.Line(0, 13, 3, 13, kInk);
            c.Line(0, 10, 0, 13, kInk);
            break;
        case ID_CHANGE_WAVE_COLOR:
            c.Wave(2, 5, kRed);
            c.Wave(6, 5, kGreen);
            c.Wave(10, 4, kBlue);
            break;
        case ID_BOLD_WAVE:
            c.Wave(3, 8, kWave, 3);
            break;
        case ID_DELETE_WAVE:
            c.Wave(1, 7, kWave);
            c.Cross();
            break;
        case ID_REVERSE_DATA:
            c.Line(1, 4, 14, 4, kBlue);
            c.Line(1, 4, 4, 1, kBlue);
            c.Line(1, 4, 4, 7, kBlue);
            c.Line(1, 10, 14, 10, kRed);
            c.Line(14, 10, 11, 7, kRed);
            c.Line(14, 10, 11, 13, kRed);
            break;
        case ID_ROTATE_DATA:
            c.Box(QRect(4, 4, 7, 7), kInk, QColor(120, 160, 240));
            c.Pen(kGreen, 1);
            c.p.drawArc(QRect(1, 1, 13, 13), 0, 270 * 16);
            c.Line(14, 7, 12, 5, kGreen);
            break;
        case ID_WAVE_FFT:
            c.Line(1, 13, 14, 13, kInk);
            for (int k = 0; k < 6; ++k) {
                // The heights for k from 0 to 5 are 3, 10, 7, 4, 3 and 4. Subtracting h from 13
                // makes each bar end in row 12, right above the base line.
                const int h = (k == 1 ? 10 : k == 2 ? 7 : 3 + (k % 2));
                c.Fill(QRect(2 + 2 * k, 13 - h, 1, h), kBlue);
            }
            break;
        case ID_CHANGE_DATA_SIZE_TIME:
            c.Box(QRect(1, 1, 9, 9), kInk, QColor(120, 160, 240));
            c.p.setBrush(kPaper);
            c.Pen(kInk);
            c.p.drawEllipse(QRect(7, 6, 8, 8));
            c.Line(11, 10, 11, 8, kInk);
            c.Line(11, 10, 13, 10, kInk);
            break;
        case ID_REPLACE_FRAMES:
            c.Frames(3, 1, 5, QColor(120, 160, 240));
            // Fills the inside of the middle frame, columns 7 to 9 and rows 4 to 10, and leaves
            // its outline alone. It depends on the start and step passed to Frames above.
            c.Fill(QRect(7, 4, 3, 7), kRed);
            break;
        case ID_REF_IMAGE_SUBSTITUTE:
            c.Image(1, 1, 7, 7);
            c.Box(QRect(8, 7, 7, 7), kInk, QColor(200, 200, 200));
            c.Line(5, 10, 7, 10, kGreen);
            break;
        case ID_TOGETHER_BY_STEP:
            c.Frames(2, 4, 4, QColor(120, 160, 240));
            c.Line(0, 7, 3, 7, kRed);
            c.Line(13, 7, 15, 7, kRed);
            break;
        case ID_EXTRACT_BY_STEP:
            c.Frames(3, 1, 5, kPaper);
            // The two fills lie inside the first and the third frame, so the middle one stays
            // white.
            c.Fill(QRect(2, 4, 3, 7), kBlue);
            c.Fill(QRect(12, 4, 3, 7), kBlue);
            break;
        case ID_BINNING_2X2:
            for (int k = 0; k < 4; ++k)
                c.Box(QRect(1 + (k % 2) * 3, 4 + (k / 2) * 3, 3, 3), kInk, kBlue);
            c.ArrowRight(7, kInk);
            c.Fill(QRect(10, 11, 5, 1), kInk);
            break;
        case ID_EXPORT_BMP:
            c.Image(1, 1, 10, 9);
            c.ArrowRight(12, kGreen);
            break;
        case ID_EXPORT_IMAGE_CSV:
            c.Box(QRect(1, 1, 10, 9), kInk, kPaper);
            c.Line(1, 4, 10, 4, kGrey);
            c.Line(1, 7, 10, 7, kGrey);
            c.Line(5, 1, 5, 9, kGrey);
            c.ArrowRight(12, kGreen);
            break;
        case ID_EXPORT_WAVE_CSV:
            // The wave is squeezed into columns 1 to 10 and rows 1 to 9, which keeps it clear of
            // the arrow that starts in row 10.
            c.Wave(1, 8, kWave, 1, 1, 10);
            c.ArrowRight(12, kGreen);
            break;
        case ID_EXPORT_ANALOG_WAVE_CSV:
            c.Wave(1, 8, kGreen, 1, 1, 10);
            c.ArrowRight(12, kGreen);
            break;
        case ID_INFORMATION:
            c.p.setBrush(kBlue);
            c.Pen(kBlue);
            c.p.drawEllipse(QRect(1, 0, 13, 13));
            c.Fill(QRect(7, 3, 2, 2), kPaper);
            c.Fill(QRect(7, 6, 2, 5), kPaper);
            break;
        case ID_TEXT_MODIFY:
            c.LetterA(1, 2, kInk);
            c.Pencil();
            break;
        case ID_TEXT_DELETE:
            c.LetterA(1, 2, kInk);
            c.Cross();
            break;
        case ID_LINE_MODIFY:
            c.Line(1, 10, 9, 2, kInk, 2);
            c.Pencil();
            break;
        case ID_LINE_DELETE:
            c.Line(1, 10, 9, 2, kInk, 2);
            c.Cross();
            break;
        case ID_APP_ABOUT:
            c.Box(QRect(1, 1, 14, 13), kBlue, QColor(225, 235, 255));
            c.Wave(4, 6, kRed, 1, 3, 12);
            break;
        case ID_CONTEXT_HELP:
            c.Pen(kInk);
            c.p.setBrush(kPaper);
            c.p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(1, 11), QPoint(4, 8), QPoint(7, 8)}));
            c.Pen(kBlue, 2);
            // Starts at six o'clock and sweeps 270 degrees counterclockwise through three and
            // twelve o'clock to nine, forming the bow of the question mark; the line and the dot
            // follow below.
            c.p.drawArc(QRect(9, 1, 5, 5), -90 * 16, 270 * 16);
            c.Line(11, 7, 11, 9, kBlue, 2);
            c.Fill(QRect(11, 12, 2, 2), kBlue);
            break;
        default:
            // A null image, not a transparent one, so callers can tell that a command has no
            // picture.
            return {};
    }
    return c.Done();
}

}  // namespace

QImage CommandPicture(CommandId id)
{
    return Draw(id);
}

QImage CheckMarkPicture()
{
    Pic c;
    c.Line(3, 7, 6, 10, kInk, 2);
    c.Line(6, 10, 12, 3, kInk, 2);
    return c.Done();
}

QImage ToolbarStrip()
{
    QImage strip = imagefile::NewImage(kCommandPictureWidth * kToolbarCommandCount,
                                       kCommandPictureHeight, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    // Cell j holds the picture of entry j, so 3 starts at x = 48. An entry without a picture still
    // takes up its cell, which stays transparent, and later cells keep their places.
    for (int j = 0; j < kToolbarCommandCount; ++j)
        p.drawImage(QPoint(j * kCommandPictureWidth, 0),
                    CommandPicture(TOOLBAR_COMMANDS[std::size_t(j)].id));
    return strip;
}

QImage PictureResource(int resourceId)
{
    // The numbers that stand for whole pictures or strips are handled first; the rest are looked
    // up among the frame's entries. A number found in neither place, such as 265, gives a null
    // image.
    if (resourceId == 260)
        return CheckMarkPicture();
    if (resourceId == 128 || resourceId == 431)
        return ToolbarStrip();
    if (resourceId == 102)
        return SplashPicture();
    for (const CommandPictureEntry& e : FRAME_COMMAND_PICTURES)
        if (e.resourceId == resourceId)
            return CommandPicture(e.id);
    return {};
}

QImage SplashPicture()
{
    QImage image = imagefile::NewImage(520, 317, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, 317);
    sky.setColorAt(0, QColor(18, 32, 64));
    sky.setColorAt(1, QColor(10, 80, 120));
    p.fillRect(image.rect(), sky);

    // A row of small colour-mapped tiles, as the canvas shows frames.
    for (int k = 0; k < 8; ++k) {
        QRadialGradient spot(QPointF(60 + k * 57 + 20, 200), 26);
        // The hue falls by 30 degrees per tile, from 240 (blue) at k = 0 to 30 (orange) at k = 7.
        // The remainder keeps it within the range that fromHsv accepts.
        spot.setColorAt(0, QColor::fromHsv((240 - k * 30 + 360) % 360, 220, 250));
        spot.setColorAt(1, QColor(20, 30, 90));
        p.fillRect(QRect(40 + k * 57, 180, 44, 44), spot);
    }
    // An action potential across the picture.
    QPainterPath wave;
    wave.moveTo(20, 150);
    for (int k = 0; k < 3; ++k) {
        // The three beats start at x = 40, 200 and 360. Each rises within 8 pixels from the base
        // line at 150 to 70 and curves back to 150 at x + 100; the next lineTo draws the rest
        // between beats.
        const double x = 40 + k * 160;
        wave.lineTo(x, 150);
        wave.lineTo(x + 8, 70);
        wave.cubicTo(x + 40, 66, x + 80, 80, x + 100, 150);
    }
    wave.lineTo(500, 150);
    QPen pen(QColor(255, 210, 90));
    pen.setWidth(3);
    p.setPen(pen);
    // drawPath would also fill the path with the current brush; none has been set on this painter,
    // so only the line appears.
    p.drawPath(wave);

    QFont title("DejaVu Sans");
    // Sizes are given in pixels, so the text keeps its proportion to the fixed 520 by 317 image
    // whatever the screen resolution. Using fonts requires a QGuiApplication to exist.
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(240, 245, 255));
    p.drawText(QRect(0, 240, 520, 50), Qt::AlignCenter, "Falvora");
    QFont sub("DejaVu Sans");
    sub.setPixelSize(14);
    p.setFont(sub);
    p.setPen(QColor(170, 200, 230));
    p.drawText(QRect(0, 284, 520, 24), Qt::AlignCenter, "Quorivantel optical mapping suite");
    return image;
}
