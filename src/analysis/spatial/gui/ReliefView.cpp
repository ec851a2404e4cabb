/*
 * Draws a coloured relief with fixed-function OpenGL and converts between scene points and widget
 * pixels. New arrays or a new view are only stored and a repaint requested; the next paint
 * rebuilds the display list if the arrays changed, loads the matrices and replays it. Painting,
 * ToPixel and Pick share the same matrix functions, which keeps overlays and picking aligned with
 * the picture. Mouse events go to the owner's callbacks.
 */
#include "analysis/spatial/gui/ReliefView.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>

#include <GL/gl.h>

ReliefView::ReliefView(QWidget* parent, QSize size) : QOpenGLWidget(parent)
{
    // The format must be set before Qt creates the context. Display lists and glBegin need the
    // compatibility profile.
    QSurfaceFormat f = format();
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    setFormat(f);
    setFixedSize(size);
}

ReliefView::~ReliefView()
{
    // Deleting a list needs its context current. m_list is still 0 if initializeGL never got that
    // far.
    if (m_list && context()) {
        makeCurrent();
        glDeleteLists(m_list, 1);
        doneCurrent();
    }
}

void ReliefView::SetSurface(SurfaceArrays surface, std::vector<float> lines)
{
    m_surface = std::move(surface);
    m_lines = std::move(lines);
    // No OpenGL call is made here, since the context need not be current; paintGL compiles later.
    m_dirty = true;
    update();
}

void ReliefView::SetView(double distance, int rotX, int rotY)
{
    m_distance = distance;
    m_rotX = rotX;
    m_rotY = rotY;
    update();
}

Mat4 ReliefView::ModelView() const
{
    return ReliefModelView(m_distance, m_rotX, m_rotY);
}

Mat4 ReliefView::Projection() const
{
    return PerspectiveMatrix(30.0, 1.0, 0.1, 100.0);
}

Viewport ReliefView::GetViewport() const
{
    return Viewport{0, 0, width(), height()};
}

std::optional<QPoint> ReliefView::ToPixel(const Vec3& p) const
{
    const auto w = ProjectPoint(p, ModelView(), Projection(), GetViewport());
    if (!w)
        return std::nullopt;
    // OpenGL counts rows from the bottom and Qt from the top, hence the flip: with height 400, a
    // projected y of 99.7 truncates to 100 and gives row 300.
    return QPoint(int((*w)[0] + 0.5), height() - int((*w)[1] + 0.5));
}

std::optional<Vec3> ReliefView::Pick(QPoint pixel)
{
    if (!m_contextOk)
        return std::nullopt;
    makeCurrent();
    const qreal r = devicePixelRatioF();
    float depth = 1.0f;
    // The framebuffer is measured in device pixels, while the unprojection below stays in widget
    // pixels to match GetViewport. At ratio 2 and height 400, widget pixel (100, 50) is read at
    // (200, 700).
    glReadPixels(int(pixel.x() * r), int((height() - pixel.y()) * r), 1, 1, GL_DEPTH_COMPONENT,
                 GL_FLOAT, &depth);
    doneCurrent();
    return UnprojectPoint({double(pixel.x()), double(height() - pixel.y()), double(depth)},
                          ModelView(), Projection(), GetViewport());
}

QImage ReliefView::Capture()
{
    return grabFramebuffer();
}

void ReliefView::initializeGL()
{
    m_contextOk = context() && context()->isValid();
    if (!m_contextOk)
        return;
    glEnable(GL_DEPTH_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    m_list = glGenLists(1);
    // Qt calls this again for a new context, whose fresh list is empty, so the stored arrays must
    // be compiled again.
    m_dirty = true;
}

void ReliefView::Compile()
{
    glNewList(m_list, GL_COMPILE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_DEPTH_TEST);
    const std::size_t per = std::size_t(m_surface.perStrip);
    for (int s = 0; s < m_surface.strips; ++s) {
        glBegin(GL_QUAD_STRIP);
        for (std::size_t v = 0; v < per; ++v) {
            // Three floats per vertex: with 4 vertices per strip, vertex 2 of strip 1 starts at (4
            // + 2) * 3 = 18.
            const std::size_t i = (std::size_t(s) * per + v) * 3;
            glColor3f(m_surface.rgb[i], m_surface.rgb[i + 1], m_surface.rgb[i + 2]);
            glVertex3f(m_surface.xyz[i], m_surface.xyz[i + 1], m_surface.xyz[i + 2]);
        }
        glEnd();
    }
    if (!m_lines.empty()) {
        glLineWidth(2.0f);
        glColor3f(0.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        // The bound skips an incomplete trailing triple.
        for (std::size_t i = 0; i + 2 < m_lines.size(); i += 3)
            glVertex3f(m_lines[i], m_lines[i + 1], m_lines[i + 2]);
        glEnd();
        glLineWidth(1.0f);
    }
    glDisable(GL_DEPTH_TEST);
    glEndList();
    m_dirty = false;
}

void ReliefView::paintGL()
{
    if (m_contextOk) {
        const qreal r = devicePixelRatioF();
        glViewport(0, 0, int(width() * r), int(height() * r));
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (m_dirty)
            Compile();
        glMatrixMode(GL_PROJECTION);
        const Mat4 p = Projection();
        // OpenGL reads the 16 values column by column, so Mat4 has to be stored that way.
        glLoadMatrixd(p.data());
        glMatrixMode(GL_MODELVIEW);
        const Mat4 m = ModelView();
        glLoadMatrixd(m.data());
        glCallList(m_list);
        // Depth testing must be off before QPainter draws, or the relief could hide the overlay.
        glDisable(GL_DEPTH_TEST);
    }
    // The overlay runs even without a context, on a white background.
    if (overlay) {
        QPainter p(this);
        if (!m_contextOk)
            p.fillRect(rect(), Qt::white);
        overlay(p);
    }
}

void ReliefView::mousePressEvent(QMouseEvent* e)
{
    if (onPress)
        onPress(e);
}

void ReliefView::mouseMoveEvent(QMouseEvent* e)
{
    if (onMove)
        onMove(e);
}

void ReliefView::mouseReleaseEvent(QMouseEvent* e)
{
    if (onRelease)
        onRelease(e);
}
