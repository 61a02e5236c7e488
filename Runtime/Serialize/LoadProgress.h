// LoadProgress: the progress record a loading operation hands to the persistent manager's
// loading calls, stepped once per listed object.
#pragma once

class Object;

typedef void (*LoadProgressCallback)(Object* object, void* userData);

struct LoadProgress
{
    // The operation's progress value; may be null.
    float* progress = nullptr;
    // The share of the operation's progress that loading covers.
    float weight = 0.0f;
    float total = 0.0f;
    float done = 0.0f;
    void* userData = nullptr;
    // Called after each object is read; may be null.
    LoadProgressCallback callback = nullptr;

    LoadProgress() = default;
    LoadProgress(float* progressValue, float progressWeight, float totalCount)
        : progress(progressValue), weight(progressWeight), total(totalCount)
    {
    }

    // Once per listed object, before it is attempted.
    void Step()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        if (progress)
            *progress = total == 0.0f ? 1.0f : done * weight / total;
    }
    void ObjectRead(Object* object)
    {
        if (callback)
            callback(object, userData);
    }
};
