#pragma once
// The windows' side of the device layer: what the link, the receive engine
// and the connect do to the windows (device/events/LinkEvents.h), and the hidden
// labels the device layer takes its texts from (device/events/DeviceTexts.h). The
// program block installs both once the windows exist and removes them before
// the windows go.
#include "device/events/DeviceTexts.h"

class TLabel;

void InstallLinkWiring();
void RemoveLinkWiring();

// The label a device text comes from while the wiring is installed, else null
// (the device layer then shows the designed text).
const TLabel* DeviceTextLabel(TDeviceText Id);
// The Status Message page keeps this many of the controller's most recent status lines.
inline constexpr int StatusMessageLines = 10000;
// The Welcome page's log keeps this many of its most recent lines (a connect
// writes some tens of them, and every reconnect writes them again).
inline constexpr int WelcomeLogLines = 1000;
