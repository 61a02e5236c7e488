#include "Tools/DataFolder/LevelContent.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Tools/SerializedFileWriter.h"

void AddLevel(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, LevelContent& made,
              std::vector<Object*>& owned)
{
    PreloadData* preload = Object::Produce<PreloadData>();
    preload->SetName("");
    int64_t assetLocal = 2;
    for (Object* asset : made.assets)
    {
        preload->m_Assets.push_back(PPtr<Object>(asset->GetInstanceID()));
        scene.MapReference(asset->GetInstanceID(), 2, assetLocal);
        shared.AddObject(assetLocal++, *asset);
    }
    shared.AddObject(1, *preload);
    for (Object* object : made.sceneObjects)
        scene.AddObject(local++, *object);
    for (GameObject* go : made.gameObjects)
    {
        scene.AddObject(local++, *go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            scene.AddObject(local++, go->GetComponentAtIndex(i));
    }
    owned.push_back(preload);
    owned.insert(owned.end(), made.assets.begin(), made.assets.end());
    owned.insert(owned.end(), made.sceneObjects.begin(), made.sceneObjects.end());
    owned.insert(owned.end(), made.gameObjects.begin(), made.gameObjects.end());
}
