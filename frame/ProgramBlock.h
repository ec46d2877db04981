#pragma once
// The program block: the 24 windows live for the whole run.
#include <vector>

class TForm;

// Removes the temporary files a killed run left in the folders the program
// writes (the start-up does it before the windows are created).
void RemoveProgramTempFiles();
// Creates the windows in their creation order (the welcome window first),
// sets their variables and installs the windows' side of the device layer
// (frame/LinkWiring.h). Does nothing when they exist already. Once a window
// exists, an exit() anywhere but at the end of main (the display lost) leaves
// the windows to the end of the process and unhooks them from the device layer.
void CreateForms();
// Creates the welcome window alone, so that it can be on the screen before
// the others are made; CreateForms then makes the rest.
void CreateWelcomeForm();
// Whether CreateForms has made every window.
bool FormsCreated();
// The windows in creation order (empty before CreateForms).
std::vector<TForm*> ProgramForms();
// Destroys the windows in reverse creation order and clears their variables.
void FreeForms();
