// The user-authorization dialog the GUI dispatch asks about before each event: while a dialog is
// up its behaviour takes every GUI event alone. The player never requests one, so the query
// answers none and every event goes to all GUI receivers.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"

class GameObject;
class MonoBehaviour;

// One process-wide record, statically initialised; no code of the player changes its fields.
struct UserAuthorizationDialogState
{
    int32_t requested = 0;   // 0: no dialog requested
    PPtr<GameObject> dialog; // none (instance identifier 0)
};

UserAuthorizationDialogState& GetUserAuthorizationDialogState();

// The dialog's script behaviour while one is requested and its object exists, else null. With
// nothing requested it only resolves the empty reference: no allocation, no object made.
MonoBehaviour* UpdateUserAuthorizationDialog(UserAuthorizationDialogState& state);

namespace UserAuthorizationDialog
{
MonoBehaviour* GetShowingBehaviour();
}
