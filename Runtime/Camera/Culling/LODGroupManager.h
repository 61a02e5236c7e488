// Level-of-detail selection per camera and LOD group, run once per camera render before culling.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

class Camera;

struct LODGroupRecord
{
    Vector3f referencePoint = Vector3f(0, 0, 0);
    float fadeBase = 0.0f;
    float cullThreshold = 0.0f;
    int32_t lodCount = 0;
    float switchThresholds[8] = {};
    float fadeWidths[8] = {};
    int32_t forcedMask = 0;
};

struct LODCullData
{
    const uint8_t* activeMasks = nullptr;
    const float* fades = nullptr;
    int32_t count = 0;
};

struct LODCullingInput
{
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;
};

class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Index among the LOD data sets of culling (0: the global manager).
    int GetDataSetIndex() const { return m_DataSetIndex; }

    // Record 0 is reserved; returns the new record's index.
    int AddRecord(const LODGroupRecord& record);
    LODGroupRecord& GetRecord(int index) { return m_Records[(size_t)index]; }
    int GetRecordCount() const { return (int)m_Records.size(); }

    // Runs the selection for the camera when more than 1 ms passed since its last one; 'now' in seconds.
    LODCullData UpdateCamera(const LODCullingInput& input, const Camera* camera, float deltaTime, double now);
    // Drops camera data not updated for longer than the fade time.
    void RemoveStaleCameras(double now);
    void RemoveCamera(const Camera* camera);
    int GetCameraDataCount() const { return (int)m_CameraData.size(); }

    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_FadeTime = 0.5f;

private:
    struct CameraData
    {
        const Camera* camera;
        double lastUpdate;
        std::vector<uint8_t> masks;
        std::vector<float> fades;
    };
    void Select(const LODCullingInput& input, CameraData& data, float deltaTime);
    struct GlobalTag
    {
    };
    explicit LODGroupManager(GlobalTag);
    friend LODGroupManager& GetLODGroupManager();

    int32_t m_DataSetIndex = 0;

    std::vector<LODGroupRecord> m_Records;
    std::vector<std::unique_ptr<CameraData>> m_CameraData;
};

LODGroupManager& GetLODGroupManager();
// One entry per LOD data set handed out (null where none lives now); entry 0 is the global
// manager. Bit 0 of the flags keeps optional modules from adding theirs (no module adds any).
void GetLODGroupManagers(const Camera* camera, std::vector<LODGroupManager*>& out, uint32_t flags);
// The fade of one visible node; never exactly 0.5 for a cross-fade.
float GetLODFade(int lodGroup, uint32_t nodeMask, const uint8_t* masks, const float* fades);
