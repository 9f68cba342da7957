#include <gtest/gtest.h>

TEST(PlaceholderReports, Builds) {}
