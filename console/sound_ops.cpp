// Placeholder: the sound operations.
#include "console/console.hpp"

namespace kav {

void Console::play_tone(std::int16_t, float) { service_break(); }
void Console::play_music(const Bytes&) { service_break(); }
void Console::beep() { service_break(); host_.bell(); }
void Console::advance_sound() {}

}  // namespace kav
