// Script API bindings of resources and asset bundles: the native operation behind
// VeltoEngine.AssetBundleCreateRequest, for the bundle-loading code to fill.
#pragma once

#include <cstdint>

#include "Runtime/Mono/AsyncOperation.h"

// Knows the instance identifier of the bundle it creates (0 until there is one) and whether the
// bundle's compatibility check still runs.
class AssetBundleCreateOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }

    int32_t GetBundleInstanceID() const { return m_BundleInstanceID; }
    void SetBundleInstanceID(int32_t instanceID) { m_BundleInstanceID = instanceID; }
    bool GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    void SetCompatibilityChecks(bool checks) { m_CompatibilityChecks = checks; }
    void SetDone(bool done) { m_Done = done; }

private:
    int32_t m_BundleInstanceID = 0;
    bool m_CompatibilityChecks = true;
    bool m_Done = false;
};
