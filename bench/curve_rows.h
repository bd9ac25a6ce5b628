// The peer's operation that other rows use as their yardstick.
#pragma once

#include "bench.h"

namespace kiv::bench {

/// One multiplication of an arbitrary point of P-256.
Operation MbedTlsP256Multiplication();

} // namespace kiv::bench
