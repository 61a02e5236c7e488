// A renderer's node in the renderer scene or in an intermediate-renderer list.
#pragma once

#include <cstdint>

class BaseRenderer;

typedef int32_t SceneHandle;  // node index; -1: not in the scene
enum { kInvalidSceneHandle = -1 };

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t occlusionIndex = -1;
    uint16_t lodDataSet = 0;
    uint16_t lodGroup = 0;
    uint32_t lodMask = 0;
    bool willRender = false;
    bool queuedForBounds = false;
    bool pendingRemoval = false;
};

// Node state bits
enum
{
    kSceneNodeVisible = 1,
    kSceneNodeVisibleLastFrame = 2,
    kSceneNodeBecameVisibleSent = 4,
};



// Survivors of one culling list: indices into that list.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t reservedSize = 0;
};

// One culling list: parallel node and bounds arrays.
struct CullingList
{
    const SceneNode* nodes = nullptr;
    const class AABB* bounds = nullptr;
    int32_t size = 0;
};

// The five culling lists: static and dynamic scene nodes, scene and camera intermediate renderers,
// extra nodes of modules.
enum { kCullingListStatic, kCullingListDynamic, kCullingListSceneIntermediate, kCullingListCameraIntermediate,
       kCullingListExtra, kCullingListCount };
