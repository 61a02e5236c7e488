// Orientation numbering shared by the shell and the engine (1 portrait, 2 portrait upside down,
// 3 landscape with the home button on the right, 4 landscape with it on the left, 5 auto-rotation
// in requests), rotation transforms between orientations and orienting a view by hand.
#pragma once

enum ScreenOrientation
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutorotation = 5,
};

// A 2D affine transform (x' = a x + c y + tx, y' = b x + d y + ty).
struct ShellAffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

ShellAffineTransform AffineConcat(const ShellAffineTransform& first, const ShellAffineTransform& then);
ShellAffineTransform AffineInvert(const ShellAffineTransform& t);

// Anything above 4 is taken as portrait.
int SanitizeInterfaceOrientation(int orientation);
ShellAffineTransform OrientationTransform(int orientation);
ShellAffineTransform RotationTransformBetween(int from, int to);
int OrientationAfterTransform(int orientation, const ShellAffineTransform& transform);

struct ShellRect;
// Rotates a view (its transform and bounds) to the orientation, relative to the controller's
// interface orientation, and fits its bounds.
void OrientViewForOrientation(int controllerOrientation, ShellAffineTransform& viewTransform, ShellRect& bounds,
                              int orientation);
