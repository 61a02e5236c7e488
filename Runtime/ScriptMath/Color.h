// Script API: Color (four floats, the bytes of the engine's ColorRGBAf and of a Vector4) and
// Color32 (the four bytes r, g, b, a of the engine's Color32), and Gizmos, whose calls draw nothing
// in the player.
#pragma once

#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
// Converts colours between float channels, bytes and text. Color keeps its floats as given, so
// values outside 0 to 1 survive scaling and the trip through Vector4, which also supplies the hash
// and operator==. The limit to 0 to 1 comes with the conversion to Color32; ToHexString goes
// through that conversion, so its digits show limited, truncated bytes. Gizmos hands its arguments
// on to internal calls.
struct Color
{
    float r, g, b, a;

    Color() = default;
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}
    constexpr Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr operator Vector4() const { return {r, g, b, a}; }

    static Color get_red() { return {1, 0, 0, 1}; }
    static Color get_green() { return {0, 1, 0, 1}; }
    static Color get_white() { return {1, 1, 1, 1}; }
    static Color get_black() { return {0, 0, 0, 1}; }
    static Color get_gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static Color get_clear() { return {0, 0, 0, 0}; }

    static Color Lerp(const Color& from, const Color& to, float t)
    {
        // Limits the result to the span between the two colours: t = 1.5 gives to. A NaN t passes
        // through Clamp01 and makes the channels NaN.
        t = Mathf::Clamp01(t);
        return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
    }

    bool Equals(Ref<ManagedObject> other) const
    {
        // A null result means there is no Color to compare with, and the answer is false.
        const Color* c = UnboxedValueOf<Color>(other);
        return c && FloatEquals(r, c->r) && FloatEquals(g, c->g) && FloatEquals(b, c->b) && FloatEquals(a, c->a);
    }
    int32_t GetHashCode() const { return Vector4(r, g, b, a).GetHashCode(); }
    // Reads four floats starting at r, so the fields must stay adjacent and in this order.
    Ref<ManagedString> ToString() const { return FormatComponents(&r, 4, "F3"); }
    // The bytes of the Color32, r, g, b, a, each as two hexadecimal digits.
    inline Ref<ManagedString> ToHexString() const;
};

// Alpha is scaled along with the other channels.
inline Color operator*(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
inline Color operator*(float s, const Color& c) { return c * s; }
inline bool operator==(const Color& x, const Color& y) { return Vector4(x) == Vector4(y); }

struct Color32
{
    uint8_t r, g, b, a;

    Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Below 0 gives 0, above 1 gives 255, else truncated toward zero (0.5 gives 127); NaN gives 0.
    constexpr Color32(const Color& c) : r(Channel(c.r)), g(Channel(c.g)), b(Channel(c.b)), a(Channel(c.a)) {}
    constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    Ref<ManagedString> ToString() const
    {
        // The longest text, four times 255, takes 20 characters and the terminator.
        char text[64];
        snprintf(text, sizeof(text), "(%u, %u, %u, %u)", r, g, b, a);
        return ManagedStringNew(text);
    }

private:
    static constexpr uint8_t Channel(float value)
    {
        // Written as a negated test so that NaN, which fails every comparison, also returns here
        // instead of reaching the cast.
        if (!(value > 0.0f))
            return 0;
        // Must come before the cast, because converting a float beyond the range of uint8_t is
        // undefined.
        if (value > 1.0f)
            return 255;
        return uint8_t(value * 255.0f);
    }
};

inline Ref<ManagedString> Color::ToHexString() const
{
    // Needs the complete Color32, hence the definition below that type. (1, 0.5, 0, 1) becomes
    // 255, 127, 0, 255 and prints FF7F00FF.
    const Color32 bytes(*this);
    char text[16];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X", bytes.r, bytes.g, bytes.b, bytes.a);
    return ManagedStringNew(text);
}

struct Gizmos : ManagedObject
{
    static void DrawLine(const Vector3& from, const Vector3& to)
    {
        // Built on the first call and kept for later ones.
        static ManagedInternalCall<void (*)(const Vector3&, const Vector3&)> s_Call(
            "VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
        s_Call(from, to);
    }
    static void set_color(const Color& value)
    {
        static ManagedInternalCall<void (*)(const Color&)> s_Call("VeltoEngine.Gizmos::INTERNAL_set_color(VeltoEngine.Color&)");
        s_Call(value);
    }
};
}
