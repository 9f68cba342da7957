#include <gtest/gtest.h>

TEST(QuantityDescPlaceholder, Builds) {}
