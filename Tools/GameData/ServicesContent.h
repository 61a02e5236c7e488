// The service managers the play scene carries on its persistent root: sharing, interstitials with
// their locations and the offer wall with its placement names.
#pragma once

#include <functional>

#include "Platform/Managed/ManagedRuntime.h"

class GameObject;

struct ServicesContentKit
{
    // Adds a script component of the class to the object and gives its script object.
    std::function<ManagedObject*(GameObject& go, ManagedClass* klass)> script;
};

void AddServicesContent(const ServicesContentKit& kit, GameObject& root);
