/*
 * Asks the library for its API version and expects 10.
 */
#include <gtest/gtest.h>
#include "phoneapi.h"
TEST(Smoke, Version) { uint32_t v = 0; EXPECT_EQ(DIAPI_GetAPIVersion(&v), RC_OK); EXPECT_EQ(v, 10u); }
