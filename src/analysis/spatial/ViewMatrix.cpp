/*
 * Builds the 4 x 4 matrices of a perspective camera in plain double arithmetic and carries points
 * through them in both directions. An object point goes through model-view and projection, is
 * divided by its fourth coordinate and is scaled to the viewport; UnprojectPoint undoes this with
 * the inverse of the combined matrix. Element (row, column) sits at index column * 4 + row
 * throughout. The functions share no state, and a result that can't be computed comes back as
 * nullopt.
 */
#include "analysis/spatial/ViewMatrix.h"

#include <cmath>
#include <numbers>

Mat4 IdentityMatrix()
{
    Mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

Mat4 MultiplyMatrix(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            // Row `row` of a times column c of b, so in the product b acts on a point first and a
            // second.
            for (int k = 0; k < 4; ++k) s += a[std::size_t(k * 4 + row)] * b[std::size_t(c * 4 + k)];
            r[std::size_t(c * 4 + row)] = s;
        }
    return r;
}

Mat4 PerspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar)
{
    // pi / 360 halves the angle while turning it into radians: 90 degrees gives tan(45 degrees) =
    // 1, so f = 1.
    const double f = 1.0 / std::tan(fovyDegrees * std::numbers::pi / 360.0);
    Mat4 m{};
    m[0] = f / aspect;
    m[5] = f;
    // With zNear 1 and zFar 3 these terms are -2 and -3: eye z = -1 gives depth -1 / 1 = -1, and z
    // = -3 gives 3 / 3 = 1. Equal planes would divide by zero.
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1.0;
    m[14] = 2.0 * zFar * zNear / (zNear - zFar);
    return m;
}

namespace {

Vec3 Normalized(Vec3 v)
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is returned unchanged instead of being divided by zero.
    if (n > 0)
        for (double& c : v) c /= n;
    return v;
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

Mat4 LookAtMatrix(const Vec3& eye, const Vec3& centre, const Vec3& up)
{
    const Vec3 f = Normalized({centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]});
    const Vec3 s = Normalized(Cross(f, up));
    // s and f are perpendicular unit vectors, so u needs no normalising. An `up` parallel to the
    // view direction makes s and u zero and the matrix singular.
    const Vec3 u = Cross(s, f);
    Mat4 m = IdentityMatrix();
    for (int i = 0; i < 3; ++i) {
        m[std::size_t(i * 4 + 0)] = s[std::size_t(i)];
        m[std::size_t(i * 4 + 1)] = u[std::size_t(i)];
        m[std::size_t(i * 4 + 2)] = -f[std::size_t(i)];
    }
    Mat4 t = IdentityMatrix();
    t[12] = -eye[0];
    t[13] = -eye[1];
    t[14] = -eye[2];
    // The translation acts first and brings the eye to the origin; the rotation then turns the
    // view direction onto -z.
    return MultiplyMatrix(m, t);
}

Mat4 RotationMatrix(double degrees, const Vec3& axis)
{
    const Vec3 a = Normalized(axis);
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r), t = 1.0 - c;
    const double x = a[0], y = a[1], z = a[2];
    Mat4 m = IdentityMatrix();
    // Rotation by the right-hand rule: 90 degrees about (0, 0, 1) gives m[1] = 1 and m[4] = -1,
    // turning the x axis onto the y axis.
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

std::optional<Mat4> InvertMatrix(const Mat4& m)
{
    // Gauss-Jordan elimination with partial pivoting on [m | I].
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[std::size_t(c * 4 + r)];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        // The largest remaining entry of the column is practically zero, so the matrix is
        // singular.
        if (std::fabs(a[p][c]) < 1e-300)
            return std::nullopt;
        if (p != c)
            for (int k = 0; k < 8; ++k) std::swap(a[p][k], a[c][k]);
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                // Copied first, because the loop overwrites a[r][c] when k reaches c; d above is
                // kept for the same reason.
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
            }
    }
    Mat4 inv{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inv[std::size_t(c * 4 + r)] = a[r][c + 4];
    return inv;
}

namespace {

std::array<double, 4> Apply(const Mat4& m, const std::array<double, 4>& v)
{
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) r[std::size_t(row)] += m[std::size_t(k * 4 + row)] * v[std::size_t(k)];
    return r;
}

}  // namespace

std::optional<Vec3> ProjectPoint(const Vec3& obj, const Mat4& modelView, const Mat4& projection,
                                 const Viewport& vp)
{
    const auto e = Apply(modelView, {obj[0], obj[1], obj[2], 1.0});
    const auto c = Apply(projection, e);
    if (c[3] == 0.0)
        return std::nullopt;
    const double x = c[0] / c[3], y = c[1] / c[3], z = c[2] / c[3];
    return Vec3{vp.x + (x + 1.0) * vp.width / 2.0, vp.y + (y + 1.0) * vp.height / 2.0,
                (z + 1.0) / 2.0};
}

std::optional<Vec3> UnprojectPoint(const Vec3& win, const Mat4& modelView, const Mat4& projection,
                                   const Viewport& vp)
{
    // The window coordinates are divided by both sizes below.
    if (vp.width <= 0 || vp.height <= 0)
        return std::nullopt;
    const auto inv = InvertMatrix(MultiplyMatrix(projection, modelView));
    if (!inv)
        return std::nullopt;
    const auto o = Apply(*inv, {(win[0] - vp.x) * 2.0 / vp.width - 1.0,
                                (win[1] - vp.y) * 2.0 / vp.height - 1.0, win[2] * 2.0 - 1.0, 1.0});
    if (o[3] == 0.0)
        return std::nullopt;
    return Vec3{o[0] / o[3], o[1] / o[3], o[2] / o[3]};
}

Mat4 ReliefModelView(double d, double rotX, double rotY)
{
    Mat4 m = LookAtMatrix({0.0, 0.0, -d}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    // The matrix multiplied in last acts first, so a vertex is turned about X, then about Y, then
    // seen from the eye. A negative d puts the eye on the positive z side: d = -5 gives z = 5. d
    // must not be 0, or the eye meets its target.
    m = MultiplyMatrix(m, RotationMatrix(-rotY, {0.0, 1.0, 0.0}));
    return MultiplyMatrix(m, RotationMatrix(-rotX, {1.0, 0.0, 0.0}));
}
