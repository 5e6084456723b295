#pragma once
// Start-up and shutdown of the user-interface library.

// Registers the window classes with the class registry and installs the window runner,
// the error reporter and the SSH host-key question of the window run. Creates no Qt
// application object: the window runner makes one when none exists yet.
void InitializeUiUnits(int argc, char** argv);
// Releases the Qt application object the window runner made; called after the application
// object is gone, since its windows (the logon dialog) live as long as it does.
void FinalizeUiUnits();
