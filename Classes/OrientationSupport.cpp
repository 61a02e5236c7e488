/*
 * Computes the rotations between interface orientations and applies them to a view's transform and
 * bounds. OrientationTransform gives the turn from portrait, and RotationTransformBetween undoes
 * one such turn and applies another. OrientationAfterTransform goes the opposite way, from a
 * transform's angle to the orientation it leads to.
 */
#include "Classes/OrientationSupport.h"

#include <cmath>
#include <cstdio>

#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellViews.h"

ShellAffineTransform AffineConcat(const ShellAffineTransform& t1, const ShellAffineTransform& t2)
{
    ShellAffineTransform r;
    r.a = t1.a * t2.a + t1.b * t2.c;
    r.b = t1.a * t2.b + t1.b * t2.d;
    r.c = t1.c * t2.a + t1.d * t2.c;
    r.d = t1.c * t2.b + t1.d * t2.d;
    r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return r;
}

ShellAffineTransform AffineInvert(const ShellAffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    // A transform that cannot be inverted comes back unchanged, which avoids dividing by zero.
    if (det == 0)
        return t;
    ShellAffineTransform r;
    r.a = t.d / det;
    r.b = -t.b / det;
    r.c = -t.c / det;
    r.d = t.a / det;
    // The translation uses the inverted matrix, so r.a to r.d must be set first.
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}

static ShellAffineTransform Rotation(double angle)
{
    ShellAffineTransform t;
    t.a = std::cos(angle);
    t.b = std::sin(angle);
    t.c = -t.b;
    t.d = t.a;
    return t;
}

int SanitizeInterfaceOrientation(int orientation)
{
    // 5 becomes 1, but 0 and negative values pass through; OrientationTransform then gives the
    // identity for them.
    return orientation > 4 ? 1 : orientation;
}

ShellAffineTransform OrientationTransform(int orientation)
{
    const double pi = 3.14159265358979323846;
    switch (orientation)
    {
    case 2: return Rotation(pi);
    case 3: return Rotation(pi / 2);
    case 4: return Rotation(-pi / 2);
    default: return ShellAffineTransform();
    }
}

ShellAffineTransform RotationTransformBetween(int from, int to)
{
    // From 3 to 4 this undoes +90 degrees and then turns by -90, a half turn in all.
    return AffineConcat(AffineInvert(OrientationTransform(from)), OrientationTransform(to));
}

int OrientationAfterTransform(int orientation, const ShellAffineTransform& transform)
{
    // Rounding to whole degrees absorbs floating-point error; a half turn may come out as 180 or
    // -180, and both are accepted.
    const int rotDeg = int(std::lround(std::atan2(transform.b, transform.a) * 180.0 / 3.14159265358979323846));
    if (!(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180))
        ShellAssertionFailure("OrientationAfterTransform", "Classes/UI/OrientationSupport", __LINE__,
                              "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Rows are the turn, columns the starting orientation less 1: from 3, +90 reads row 1, column
    // 2 and gives 2.
    static const int kRows[4][4] = {
        {1, 2, 3, 4}, // 0
        {3, 4, 2, 1}, // +90
        {4, 3, 1, 2}, // -90
        {2, 1, 4, 3}, // 180
    };
    int row = 0;
    if (rotDeg == 90)
        row = 1;
    else if (rotDeg == -90)
        row = 2;
    else if (rotDeg == 180 || rotDeg == -180)
        row = 3;
    return kRows[row][orientation - 1];
}

void OrientViewForOrientation(int controllerOrientation, ShellAffineTransform& viewTransform, ShellRect& bounds,
                              int orientation)
{
    const ShellAffineTransform T =
        RotationTransformBetween(SanitizeInterfaceOrientation(controllerOrientation), orientation);
    const double w = bounds.width, h = bounds.height;
    // The change from the view's old transform to the new one, so it must be taken before
    // viewTransform is overwritten. A 320x480 view going from the identity to +90 becomes 480x320;
    // one already at T keeps its size.
    const ShellAffineTransform M = AffineConcat(AffineInvert(viewTransform), T);
    viewTransform = T;
    bounds.x = bounds.y = 0;
    bounds.width = float(std::fabs(w * M.a + h * M.c));
    bounds.height = float(std::fabs(w * M.b + h * M.d));
}
