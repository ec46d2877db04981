/*
 * Lets a suite be instantiated once for each of the emulator's three chunking modes, with readable
 * test names.
 */
#pragma once
// Suites that run once per emulator chunking mode.
#include <gtest/gtest.h>

#include <string>

#include "emulator/Emulator.h"

namespace test {

// Passed to INSTANTIATE_TEST_SUITE_P together with ChunkingName.
inline const auto AllChunkings = ::testing::Values(zemu::Chunking::UnitPerWrite, zemu::Chunking::ByteByByte,
                                                   zemu::Chunking::Coalesced);

inline std::string ChunkingName(const ::testing::TestParamInfo<zemu::Chunking>& info) {
  switch (info.param) {
    case zemu::Chunking::UnitPerWrite: return "UnitPerWrite";
    case zemu::Chunking::ByteByByte: return "ByteByByte";
    case zemu::Chunking::Coalesced: return "Coalesced";
  }
  // Reached only by a value outside the three enumerators, such as an integer cast to Chunking.
  return "Unknown";
}

}  // namespace test
