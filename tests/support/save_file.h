#pragma once
// The save file in a headless platform's folder, as a test writes and reads it.
#include <fstream>
#include <iterator>
#include <string>

#include "support/headless/headless_platform.h"

namespace kl::test {

// The line a resume appends: the new-game values.
inline const std::string kNewGameLine =
    "1,1850,0,0,15000,0,0,1300,0,0,150,0,0,10,5000,400,0,1,50,0\r\n";
// A captain resumed in Hong Kong in March 1851 with two million in cash and
// no debt.
inline const std::string kRichInHongKong =
    "3,1851,0,0,15000,0,0,1300,0,0,150,0,0,10,0,2000000,0,1,50,0\r\n\x1a";

inline void writeSaveFile(const HeadlessPlatform& platform, const std::string& bytes,
                          const std::string& name = "NAM$.DAT") {
  std::ofstream(platform.filePath(name), std::ios::binary) << bytes;
}

// The file's bytes; empty when there is none.
inline std::string readSaveFile(const HeadlessPlatform& platform,
                                const std::string& name = "NAM$.DAT") {
  std::ifstream in(platform.filePath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace kl::test
