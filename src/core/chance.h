#pragma once
// Where the game's chance comes from: the console's own generator, or, in a
// test, a script of the draws the game is to take.
#include <cstdint>

namespace kl {

class ChanceSource {
 public:
  virtual ~ChanceSource() = default;
  // The next draw r, with 0 <= r < 1.
  virtual float draw() = 0;
  // Starts the sequence again from a seed.
  virtual void seed(int seed) = 0;
};

// The game's generator: 24 bits of state, 5 at every start of the program,
// so that every run draws the same sequence until the clock's chances differ.
class Generator final : public ChanceSource {
 public:
  float draw() override;
  // Bits 8 to 23 of the state become the seed's low 16 bits; bits 0 to 7 stay.
  void seed(int seed) override;

 private:
  std::uint32_t state_ = 5;
};

}  // namespace kl
