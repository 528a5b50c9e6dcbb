#include "SystemBitness.h"

#include <gtest/gtest.h>

TEST(SystemBitness, MachineRegistryViewsSixtyFourBitFirst)
{
    EXPECT_EQ(MachineRegistryViewsFor(true),
              (std::vector<REGSAM>{KEY_WOW64_64KEY, KEY_WOW64_32KEY}));
    // A 32-bit system has one view, opened without a flag.
    EXPECT_EQ(MachineRegistryViewsFor(false), (std::vector<REGSAM>{0}));

    // The tests run as 64-bit programs, for which IsWow64Process says FALSE.
    EXPECT_TRUE(IsSystem64Bit());
    EXPECT_EQ(MachineRegistryViews(), MachineRegistryViewsFor(true));
}
