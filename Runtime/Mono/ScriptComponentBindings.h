// Script components' internal calls: the native side of the script API's coroutine, invoke,
// message and component-search calls, registered by name at scripting start-up.
#pragma once

void RegisterScriptComponentInternalCalls();
