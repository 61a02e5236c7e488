// Rectf: float rectangle (x, y, width, height), stored in that order.
#pragma once

#include "Runtime/Foundation/Math/Vector2.h"

// Holds an origin and a size; the maximum edges are computed on each call, so they follow any
// change to the public fields. Nothing normalises the size: a negative width is stored as given
// and puts the maximum edge below the minimum. Moving the centre keeps the size, while the edge
// setters change it.
struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    float GetXMin() const { return x; }
    float GetYMin() const { return y; }
    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    Vector2f GetPosition() const { return Vector2f(x, y); }
    Vector2f GetSize() const { return Vector2f(width, height); }
    Vector2f GetCenter() const { return Vector2f(x + width * 0.5f, y + height * 0.5f); }

    void Set(float inX, float inY, float inWidth, float inHeight) { x = inX; y = inY; width = inWidth; height = inHeight; }
    // Uses the current size, so set that first: centre (10, 10) with size 4 by 2 gives origin (8,
    // 9).
    void SetCenterPos(float cx, float cy) { x = cx - width * 0.5f; y = cy - height * 0.5f; }
    // Width must change before x is overwritten. From x = 2 and width = 8, a new minimum of 5
    // gives width 5, and the maximum edge stays at 10.
    void SetXMin(float v) { width += x - v; x = v; }
    void SetYMin(float v) { height += y - v; y = v; }
    // Keeps x; a v below x leaves a negative width, which IsEmpty reports as empty.
    void SetXMax(float v) { width = v - x; }
    void SetYMax(float v) { height = v - y; }

    bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }
    // Minimum edges inside, maximum edges outside.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool Contains(const Vector2f& p) const { return Contains(p.x, p.y); }
    // Strict comparisons: rectangles that merely share an edge do not overlap.
    bool Overlaps(const Rectf& r) const
    {
        return r.GetXMax() > x && r.x < GetXMax() && r.GetYMax() > y && r.y < GetYMax();
    }

    constexpr bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    constexpr bool operator!=(const Rectf& r) const { return !(*this == r); }
};
