/*
 * Checks that ProviderNameOf turns kind words into provider names, leaving Oracle unchanged.
 */
#include <gtest/gtest.h>

#include "db/UDBUtil.h"

TEST(DBUtil, ProviderNamesOfKindWords) {
    EXPECT_EQ(ProviderNameOf("Postgres"), "PostgreSQL");
    EXPECT_EQ(ProviderNameOf("MsSql"), "SQL Server");
    EXPECT_EQ(ProviderNameOf("Oracle"), "Oracle");
}
