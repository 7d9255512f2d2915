// Storage of the process-wide random sequence.
#include "transitions/random.h"

namespace kv {

std::uint32_t RandomSeed = 0;

} // namespace kv
