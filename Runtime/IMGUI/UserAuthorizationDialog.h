// The user-authorization dialog the GUI dispatch asks about before each event: while a dialog is
// up its behaviour takes every GUI event alone. The player never requests one, so the query
// answers none and every event goes to all GUI receivers.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Core/PPtr.h"

class GameObject;
class MonoBehaviour;

struct UserAuthorizationDialogState
{
    int32_t requested = 0;
    PPtr<GameObject> dialog;
};

UserAuthorizationDialogState& GetUserAuthorizationDialogState();

// The dialog's script behaviour while one is requested and its object exists, else null.
MonoBehaviour* UpdateUserAuthorizationDialog(UserAuthorizationDialogState& state);

namespace UserAuthorizationDialog
{
MonoBehaviour* GetShowingBehaviour();
}
