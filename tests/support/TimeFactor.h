#pragma once
// The suite's one time factor. A test states how far it compresses the
// program's real intervals (the scale it gives its scene and its emulator);
// the whole run stretches every such scale by one factor that fits the
// machine: a sanitized build, a machine with few cores and a machine busy
// with other work (measured once, when the test program starts) get longer
// deadlines, in the same proportion for every test. ZOLT_TEST_TIME_FACTOR
// sets the factor for a slow runner.

namespace testsupport {

// The factor of this run.
double SuiteTimeFactor();

// A test's time scale stretched by the suite's factor; what every test hands
// to plat::SetTimeScale and to an emulator's SetTimeScale.
inline double Stretched(double scale) { return scale * SuiteTimeFactor(); }

// Prints the factor of this run, so that a log shows what its deadlines were.
void ReportTimeFactor();

}  // namespace testsupport
