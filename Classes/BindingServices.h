// The application shell's part of the script API: fills the bindings' services table with the
// touch table, motion sensors and location, and the screen manager.
#pragma once

void InstallBindingServices();
