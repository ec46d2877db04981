#pragma once
// The windows' side of the device layer: what the link, the receive engine
// and the connect do to the windows (device/LinkEvents.h), and the hidden
// labels the device layer takes its texts from (device/DeviceTexts.h). The
// program block installs both once the windows exist and removes them before
// the windows go.

void InstallLinkWiring();
void RemoveLinkWiring();

// The Status Message page keeps this many of the controller's most recent status lines.
inline constexpr int StatusMessageLines = 10000;
