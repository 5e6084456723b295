#pragma once
// Start-up of the user-interface library: registers its classes and installs the window
// runner and the error reporter of the window run.
void InitializeUiUnits(int argc, char** argv);
