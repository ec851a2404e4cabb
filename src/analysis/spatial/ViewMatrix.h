// 4 x 4 matrices of the fixed-function OpenGL views (column-major, as
// glLoadMatrixd takes them): perspective, look-at, rotation, projection of a
// point to window coordinates and back.
#pragma once

#include <array>
#include <optional>

using Mat4 = std::array<double, 16>;
using Vec3 = std::array<double, 3>;

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

Mat4 IdentityMatrix();
Mat4 MultiplyMatrix(const Mat4& a, const Mat4& b);  // a x b
Mat4 PerspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar);
Mat4 LookAtMatrix(const Vec3& eye, const Vec3& centre, const Vec3& up);
Mat4 RotationMatrix(double degrees, const Vec3& axis);
std::optional<Mat4> InvertMatrix(const Mat4& m);
// Window coordinates (x, y from the viewport's lower left, z depth 0..1);
// nullopt when the point lies in the eye plane.
std::optional<Vec3> ProjectPoint(const Vec3& obj, const Mat4& modelView, const Mat4& projection,
                                 const Viewport& vp);
std::optional<Vec3> UnprojectPoint(const Vec3& win, const Mat4& modelView, const Mat4& projection,
                                   const Viewport& vp);

// The model-view of both 3D windows: eye at (0, 0, -d) looking at the origin
// with up (0, 1, 0), then rotated by -rotY about Y and -rotX about X.
Mat4 ReliefModelView(double d, double rotX, double rotY);
