// The texts of the test benches: the map scene's object names, course and wind markers,
// preference keys, panel texts and log lines, and the debug and log texts of the
// physics bench and the store's outer area. The bundle writer takes them from here too.
#pragma once

namespace TestLiterals
{
// Map scene (its scene name is the game's): the object holding every ground; the wind object is
// named by the wind-zone tag.
inline constexpr const char* kMapFieldsRoot = "MapFields";
// A course text equal to this (or empty) plays every ground, shuffled.
inline constexpr const char* kMapDefaultCourse = "Random";
inline constexpr const char* kMapCourseSeparator = ",";
// The first direction (the default) blows toward -x, the second toward +x.
inline constexpr const char* kMapWindTowardMinusX = "Left";
inline constexpr const char* kMapWindTowardPlusX = "Right";

inline constexpr const char* kPrefMapCourse = "MapCourse";
inline constexpr const char* kPrefMapCutRadius = "MapCutRadius";
inline constexpr const char* kPrefMapWindLevel = "MapWindLevel";
inline constexpr const char* kPrefMapWindDirection = "MapWindDirection";

inline constexpr const char* kMapPanelTitle = "Map test";
inline constexpr const char* kMapRestartCaption = "Restart";
// The captions fit on one line of the panel's 180-point labels.
inline constexpr const char* kMapCourseCaption = "Course (e.g. 3,1)";
inline constexpr const char* kMapCutRadiusCaption = "Dot cut-off radius";
inline constexpr const char* kMapWindCaption = "Wind (O/P, I): ";

inline constexpr const char* kMapCourseEndLine = "Map course ended";
inline constexpr const char* kMapDebugLine = "Map ball in the debug area";
// Followed by the entry that is not a number.
inline constexpr const char* kMapCourseFormatError = "Map course: this entry is not a ground index: ";

// Physics bench and the store's outer area.
inline constexpr const char* kPhysicsTestSpeedText = "Shot speed: ";
inline constexpr const char* kPhysicsTestStepText = ", dot time step: ";
inline constexpr const char* kOuterAreaLogPrefix = "Outer area: ";
inline constexpr const char* kOuterAreaTrigger = "Outer";
} // namespace TestLiterals
