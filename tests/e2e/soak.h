// How long the tests that repeat themselves go on.
#pragma once

#include <cstdlib>

namespace kiv::test {

/// `full` under `make soak`, else `brief`.
inline unsigned SoakLength(unsigned brief, unsigned full)
{
    return std::getenv("KIV_SOAK") ? full : brief;
}

} // namespace kiv::test
