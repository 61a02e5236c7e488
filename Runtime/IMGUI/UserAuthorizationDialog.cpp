/*
 * Finds the script behaviour of a requested authorization dialog by testing one shared record, and
 * gives null when nothing is requested.
 */
#include "Runtime/IMGUI/UserAuthorizationDialog.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"

UserAuthorizationDialogState& GetUserAuthorizationDialogState()
{
    // Built on the first call; each later call returns this same record.
    static UserAuthorizationDialogState s_State;
    return s_State;
}

MonoBehaviour* UpdateUserAuthorizationDialog(UserAuthorizationDialogState& state)
{
    GameObject* dialog = state.dialog.Get();
    if (state.requested == 0 || !dialog)
        return nullptr;
    return dialog->QueryComponent<MonoBehaviour>();
}

MonoBehaviour* UserAuthorizationDialog::GetShowingBehaviour()
{
    return UpdateUserAuthorizationDialog(GetUserAuthorizationDialogState());
}
