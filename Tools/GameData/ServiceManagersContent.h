// The video advert, game network and stand-in answer managers the play scene carries on its
// persistent root, with their settings.
#pragma once

#include <functional>

#include "Platform/Managed/ManagedRuntime.h"

class GameObject;

struct ServiceManagersKit
{
    // Adds a script component of the class to the object and gives its script object.
    std::function<ManagedObject*(GameObject& go, ManagedClass* klass)> script;
};

void AddServiceManagersContent(const ServiceManagersKit& kit, GameObject& root);
