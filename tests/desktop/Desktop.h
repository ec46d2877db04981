#pragma once
// The desktop of the desktop window tests: a private X server (Xvfb) with a
// window manager (openbox), started by the test main before the application
// object exists, and stopped after the tests.
#include <QString>

namespace testsupport {

// Why the desktop could not be started (a tool is missing, a start failed);
// empty when the tests run on it.
const QString& DesktopSkipReason();

}  // namespace testsupport
