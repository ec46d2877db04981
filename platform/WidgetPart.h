#pragma once
// Included by every header of the platform's widget part: in a target that
// may use the platform's core only (the device layer, the emulator) it stops
// the compile.
#ifdef ZOLT_CORE_ONLY
#error "a header of the platform's widget part is included in code that may use the platform's core only"
#endif
