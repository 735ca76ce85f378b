// libFuzzer target: clang++ -std=c++20 -fsanitize=fuzzer,address,undefined
//   -I src fuzz_key_decoder.cc src/platform/keys/key_decoder.cpp src/core/cp437.cpp
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "key_decoder_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kl::key_decoder_invariants::run({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "key decoder invariant broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
