// What would take too long under emulation.
#include "epid/fixture.h"

namespace kiv::epid {
namespace {

TEST(Verifier, FailsCleanlyWhenAnAllocationFails)
{
    Scenario scenario = Scenario::Valid(true);
    OwnedVerifier verifier;
    ASSERT_EQ(scenario.Create(verifier), 0);
    // Each failed run must give its temporary points and elements back to the pools, or the tops
    // would differ at the end. The status must also never pass for a verdict on the signature.
    const auto tops = PoolTops(verifier->params);
    const auto statuses = StatusesWhenAllocationsFail([&] { return scenario.Verify(*verifier); });
    EXPECT_EQ(statuses.at(0), -992);
    for (const Status status : statuses)
        EXPECT_TRUE(status == -992 || status == -1000) << status;
    EXPECT_EQ(PoolTops(verifier->params), tops);
}

} // namespace
} // namespace kiv::epid
