// Path lookup: game objects and transforms found by slash-separated paths of names, and the path
// of a transform below one of its ancestors.
#pragma once

#include <string>

class GameObject;
class Transform;

// An active game object by name or path ("/Root/Child" only from a root), as its transform.
Transform* FindGameObjectByPath(const char* path);
// The per-candidate step of FindGameObjectByPath; path is the text after a leading slash.
Transform* MatchRootPath(const char* path, GameObject& candidate, bool absolute);
// The names from just below ancestor down to transform, joined by slashes.
std::string CalculateTransformPath(const Transform* transform, const Transform* ancestor);
