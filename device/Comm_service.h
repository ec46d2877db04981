#pragma once
// Service exchanges of the link, for the Preferences form, the main window's
// ring-delay write, the transfer form, the command-mode window and the Debug
// form: their click handlers call these and show the outcome. Nothing here
// shows a message or throws; every wait has a deadline.

// Takes the controller from its text command mode back to the framed
// protocol: the default-mode text, the controller's first answer (waited for
// at most DefaultModeAnswerTimeout), then the PC leaves command mode and
// polls. False when the controller did not answer.
constexpr int DefaultModeAnswerTimeout = 10000;
bool ReturnToDefaultMode();
