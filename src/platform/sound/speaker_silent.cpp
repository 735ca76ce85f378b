// The speaker in a build without a sound library: every tone is silent.
#include "platform/sound/speaker.h"

namespace kl {

struct Speaker::Stream {};

Speaker::Speaker(const std::string& /*device*/) {}
Speaker::~Speaker() = default;
void Speaker::start(float /*hertz*/, std::chrono::microseconds /*duration*/) {}
bool Speaker::audible() {
  return false;
}

}  // namespace kl
