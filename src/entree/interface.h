// The choice of interface at start-up.
#pragma once

#include <cstdint>

// Asks which interface the user wants until the answer is 1 (manager) or 2
// (client), and returns it. The rest of the answer's line stays in the input.
std::int32_t choixInterface();
