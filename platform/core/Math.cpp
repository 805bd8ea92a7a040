/*
 * Builds, combines, applies and inverts affine transforms. FromTRS puts the scaled rotation axes
 * in the columns, so points are column vectors and the right-hand factor of a product acts first.
 * The product and the inverse both get their translation by running one through the transform
 * methods.
 */
#include "platform/core/Math.h"

namespace zp {

Affine Affine::FromTRS(Vec3 position, Vec3 euler, Vec3 scale) {
    Affine a;
    a.t = position;
    if (euler.x == 0 && euler.y == 0) {
        // The common 2D case: a rotation about Z only (or none), without the full product.
        float c = 1, s = 0;
        if (euler.z != 0) {
            c = std::cos(euler.z * kDegToRad);
            s = std::sin(euler.z * kDegToRad);
        }
        // A turn of 90 with scale (2, 3) gives the columns (0, 2) and (-3, 0), up to rounding.
        // Entries not written here keep the zeros of the default identity.
        a.m[0][0] = c * scale.x;
        a.m[0][1] = -s * scale.y;
        a.m[1][0] = s * scale.x;
        a.m[1][1] = c * scale.y;
        a.m[2][2] = scale.z;
        return a;
    }
    const float cx = std::cos(euler.x * kDegToRad), sx = std::sin(euler.x * kDegToRad);
    const float cy = std::cos(euler.y * kDegToRad), sy = std::sin(euler.y * kDegToRad);
    const float cz = std::cos(euler.z * kDegToRad), sz = std::sin(euler.z * kDegToRad);
    // R = Ry * Rx * Rz: rotate about Z first, then X, then Y.
    const float r[3][3] = {
        {cy * cz + sy * sx * sz, -cy * sz + sy * sx * cz, sy * cx},
        {cx * sz, cx * cz, -sx},
        {-sy * cz + cy * sx * sz, sy * sz + cy * sx * cz, cy * cx},
    };
    // Scaling whole columns applies the scale before the rotation, along the node's own axes.
    for (int i = 0; i < 3; ++i) {
        a.m[i][0] = r[i][0] * scale.x;
        a.m[i][1] = r[i][1] * scale.y;
        a.m[i][2] = r[i][2] * scale.z;
    }
    return a;
}

Affine Affine::operator*(const Affine& o) const {
    Affine out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        }
    }
    // The translation of o is a point in this transform's space, so it is turned, scaled and then
    // moved.
    out.t = TransformPoint(o.t);
    return out;
}

Vec3 Affine::TransformVector(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Vec3 Affine::TransformPoint(Vec3 p) const { return TransformVector(p) + t; }

bool Affine::Inverse(Affine& out) const {
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // For a FromTRS matrix the determinant is the product of the three scales, so a uniform scale
    // of 0.0001 is already at the limit. On failure out is left as it was.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    out.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
    out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    out.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
    out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    out.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
    out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    // Solving p = M * q + t for q gives inverse(M) * p - inverse(M) * t; the last term is the new
    // translation.
    Vec3 nt = out.TransformVector(t);
    out.t = -nt;
    return true;
}

// The result lies between -180 and 180, so a turn of 270 reads as -90.
float Affine::AngleZ() const { return std::atan2(m[1][0], m[0][0]) * kRadToDeg; }

} // namespace zp
