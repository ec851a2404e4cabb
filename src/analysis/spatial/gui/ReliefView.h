// The OpenGL drawing area of the 3D view and the stripe map: a fixed-function
// (compatibility profile) QOpenGLWidget that compiles the relief's vertex and
// colour arrays into one display list when they change and replays it at
// every paint, seen through the windows' perspective and look-at matrices.
// Its owner may paint overlays with QPainter after the scene and handles the
// mouse through callbacks.
#pragma once

#include "analysis/spatial/Surface3D.h"
#include "analysis/spatial/ViewMatrix.h"

#include <QOpenGLWidget>

#include <functional>
#include <optional>

class ReliefView : public QOpenGLWidget {
    Q_OBJECT
public:
    ReliefView(QWidget* parent, QSize size);
    ~ReliefView() override;

    // The relief and blue marker lines (pairs of x, y, z), compiled at the
    // next paint.
    void SetSurface(SurfaceArrays surface, std::vector<float> lines = {});
    // Eye distance (negative) and the rotations in degrees.
    void SetView(double distance, int rotX, int rotY);

    Mat4 ModelView() const;
    Mat4 Projection() const;
    Viewport GetViewport() const;
    // Window position of a scene point in widget pixels (top-down rows),
    // each coordinate + 0.5 truncated.
    std::optional<QPoint> ToPixel(const Vec3& p) const;
    // The scene point under a widget pixel (its depth read back).
    std::optional<Vec3> Pick(QPoint pixel);
    // False when no OpenGL context could be made.
    bool HasContext() const { return m_contextOk; }
    // The rendered picture (the overlays included).
    QImage Capture();

    std::function<void(QPainter&)> overlay;
    std::function<void(QMouseEvent*)> onPress, onMove, onRelease;

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Compile();

    SurfaceArrays m_surface;
    std::vector<float> m_lines;
    bool m_dirty = true;
    bool m_contextOk = false;
    unsigned m_list = 0;
    double m_distance = -3.5;
    int m_rotX = 0, m_rotY = 0;
};
