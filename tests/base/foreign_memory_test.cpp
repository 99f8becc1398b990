// The base layer's reads of foreign memory and its heap blocks: texts copied only where
// they can be read, arrays read no further than their heap block.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "base/client_memory.h"
#include "base/foreign_memory.h"
#include "page_edge.h"

namespace phonetest {
namespace {

using namespace phoneapi;

TEST(ForeignMemory, CopyStringCopiesReadableTextsOnly) {
  PageEdge edge;
  ASSERT_TRUE(edge);
  const wchar_t unterminated[3] = {L'4', L'9', L'3'};
  const auto* runaway = reinterpret_cast<const wchar_t*>(edge.Straddle(unterminated, sizeof unterminated));
  EXPECT_EQ(nullptr, CopyString(nullptr));
  EXPECT_EQ(nullptr, CopyString(runaway)) << "runs into the no-access page";
  EXPECT_EQ(nullptr, CopyString(runaway + 3)) << "starts in it";
  BSTR copy = CopyString(L"+4930123");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ(L"+4930123", copy);
  EXPECT_EQ(8u, ::SysStringLen(copy));
  ::SysFreeString(copy);
}

TEST(ClientMemory, AHeapArrayIsReadNoFurtherThanItsBlock) {
  void* three = HeapAllocZero(3 * 16);
  ASSERT_NE(nullptr, three);
  EXPECT_EQ(0u, static_cast<uint8_t*>(three)[47]) << "zero-filled";
  EXPECT_EQ(3u, EntriesInsideArray(three, 200, 16));
  EXPECT_EQ(2u, EntriesInsideArray(three, 2, 16));
  uint8_t stack[64] = {};
  EXPECT_EQ(200u, EntriesInsideArray(stack, 200, 16)) << "not the heap's: the readers' guards decide";
  ::HeapFree(::GetProcessHeap(), 0, three);
}

}  // namespace
}  // namespace phonetest
