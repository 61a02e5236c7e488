// The store, the costume pop-up and the snapshot on the play scene's canvas (after the play canvas
// is made and the screen controller's snapshot is set).
#pragma once

#include "Game/Screens/Snapshot.h"
#include "Game/Screens/UIManager.h"
#include "Tools/GameData/SceneBuilder.h"

void AddStoreContent(SceneBuilder& b, const Ref<Golf::UIManager>& ui, const Ref<Golf::Snapshot>& snapshot);
