// A script behaviour's GUI entry point: one OnGUI call bracketed by the clip stack, the GUI
// state and the script side's BeginGUI / EndGUI, with script exceptions handed to
// GUIUtility.EndGUIFromException.
#pragma once

class MonoBehaviour;
struct BehaviourGUIState;

// True when the call used the current event; false at once without an instance or OnGUI.
bool MonoBehaviourDoGUI(MonoBehaviour& behaviour, int layout, int skinMode, BehaviourGUIState& state);
// Points the GUI state's current event at the script side's master event (when scripts run).
void MakeMasterEventCurrent();
