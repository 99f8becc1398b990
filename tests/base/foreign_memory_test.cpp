// The base layer's reads of foreign memory and its heap blocks: texts copied only where
// they can be read, arrays and records read no further than their heap block or the
// readable memory they lie in.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

struct Entry {
  uint32_t id;
  uint32_t value;
};

// Every entry the reader hands over, by id, and how the read ended.
struct Visited {
  std::vector<uint32_t> ids;
  uint32_t result = 0xDEAD;
};
Visited ReadAll(const Entry* array, size_t count) {
  Visited v;
  v.result = ReadForeignArray(array, count, [&](const Entry& e) { v.ids.push_back(e.id); });
  return v;
}

// Three entries, the first `valid` of them with ids 1, 2, 3, in the memory a test names.
void Fill(Entry* entries, size_t valid) {
  for (size_t i = 0; i < valid; ++i) entries[i] = {static_cast<uint32_t>(i + 1), 0};
}

// An array counted larger than it is: read as far as it is its own, the over-count then
// reported. A heap block bounds it even where the heap's next bytes are readable (another
// block of the heap follows it); other memory is bounded where it stops being readable.
TEST(ForeignArray, ACountLargerThanTheArrayReadsItsOwnEntriesThenFails) {
  auto* heap = static_cast<Entry*>(HeapAllocZero(3 * sizeof(Entry)));
  ASSERT_NE(nullptr, heap);
  Fill(heap, 3);
  // The heap block's neighbour, readable and laid out like entries: a reader bounded only
  // by readability takes it for the fourth and fifth entries.
  auto* neighbour = static_cast<Entry*>(HeapAllocZero(16 * sizeof(Entry)));
  ASSERT_NE(nullptr, neighbour);
  PageEdge edge;
  ASSERT_TRUE(edge);
  Entry three[3];
  Fill(three, 3);
  const auto* atEdge = static_cast<const Entry*>(edge.AtEnd(three, sizeof three));
  Entry onStack[8] = {};
  Fill(onStack, 8);
  // More entries than the reader copies in one run: the run that meets the edge is read
  // again entry by entry, up to the last readable one.
  PageEdge longEdge;
  ASSERT_TRUE(longEdge);
  std::vector<Entry> many(300);
  Fill(many.data(), many.size());
  const auto* manyAtEdge = static_cast<const Entry*>(longEdge.AtEnd(many.data(), many.size() * sizeof(Entry)));
  std::vector<uint32_t> manyIds(many.size());
  for (size_t i = 0; i < manyIds.size(); ++i) manyIds[i] = static_cast<uint32_t>(i + 1);
  const struct {
    const char* memory;
    const Entry* array;
    size_t count;
    std::vector<uint32_t> ids;
    uint32_t result;
  } cases[] = {
      {"heap block, exact count", heap, 3, {1, 2, 3}, RC_OK},
      {"heap block, fewer", heap, 2, {1, 2}, RC_OK},
      {"heap block, two more", heap, 5, {1, 2, 3}, RC_UNEXPECTED_EXCEPTION},
      {"heap block, a count of 0xFFFFFFFF", heap, 0xFFFFFFFFu, {1, 2, 3}, RC_UNEXPECTED_EXCEPTION},
      {"before a no-access page, exact count", atEdge, 3, {1, 2, 3}, RC_OK},
      {"before a no-access page, one more", atEdge, 4, {1, 2, 3}, RC_UNEXPECTED_EXCEPTION},
      {"readable memory of no heap", onStack, 8, {1, 2, 3, 4, 5, 6, 7, 8}, RC_OK},
      {"300 before a no-access page, exact count", manyAtEdge, 300, manyIds, RC_OK},
      {"300 before a no-access page, one more", manyAtEdge, 301, manyIds, RC_UNEXPECTED_EXCEPTION},
      {"no array, no entries", nullptr, 0, {}, RC_OK},
      {"no array, two entries", nullptr, 2, {}, RC_UNEXPECTED_EXCEPTION},
      {"an unreadable array", static_cast<const Entry*>(edge.Unreadable()), 1, {}, RC_UNEXPECTED_EXCEPTION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memory);
    const Visited v = ReadAll(c.array, c.count);
    EXPECT_EQ(c.ids, v.ids);
    EXPECT_EQ(c.result, v.result) << std::hex << "got 0x" << v.result;
  }
  ::HeapFree(::GetProcessHeap(), 0, neighbour);
  ::HeapFree(::GetProcessHeap(), 0, heap);
}

// A visit that fails ends the read with its result; later entries are not handed over.
TEST(ForeignArray, AVisitThatFailsEndsTheRead) {
  Entry entries[4];
  Fill(entries, 4);
  std::vector<uint32_t> ids;
  const uint32_t result = ReadForeignArray(entries, 4, [&](const Entry& e) -> uint32_t {
    ids.push_back(e.id);
    return e.id == 2 ? RC_NO_MEMORY : RC_OK;
  });
  EXPECT_EQ(RC_NO_MEMORY, result);
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), ids);
}

// A single record is a one-entry array: a heap block shorter than the record, or a record
// that runs into a no-access page, is not read.
TEST(ForeignArray, ARecordShorterThanItsFieldsIsNotRead) {
  void* tenBytes = HeapAllocZero(10);
  ASSERT_NE(nullptr, tenBytes);
  void* twelveBytes = HeapAllocZero(12);
  ASSERT_NE(nullptr, twelveBytes);
  static_cast<uint8_t*>(twelveBytes)[11] = 0x5A;
  PageEdge edge;
  ASSERT_TRUE(edge);
  const uint8_t tenAtEdge[10] = {};
  uint8_t record[12] = {};
  EXPECT_FALSE(ReadForeign(record, tenBytes, sizeof record)) << "a heap block of 10 bytes";
  EXPECT_FALSE(ReadForeign(record, edge.AtEnd(tenAtEdge, sizeof tenAtEdge), sizeof record)) << "10 before the edge";
  EXPECT_TRUE(ReadForeign(record, twelveBytes, sizeof record));
  EXPECT_EQ(0x5A, record[11]);
  EXPECT_TRUE(ReadForeign(record, tenBytes, 8)) << "the part of it that is read";
  ::HeapFree(::GetProcessHeap(), 0, twelveBytes);
  ::HeapFree(::GetProcessHeap(), 0, tenBytes);
}

// A record or array at the very start of a region, with nothing mapped before it, is no
// heap block; looking for its heap block must not read before it.
TEST(ForeignArray, AnArrayAtTheStartOfARegionIsReadByReadability) {
  const size_t page = PageSize();
  auto* region = static_cast<uint8_t*>(::VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, region);
  DWORD previous = 0;
  ASSERT_TRUE(::VirtualProtect(region, page, PAGE_NOACCESS, &previous));
  auto* entries = reinterpret_cast<Entry*>(region + page);
  Fill(entries, 3);
  const Visited v = ReadAll(entries, 3);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), v.ids);
  EXPECT_EQ(RC_OK, v.result);
  ::VirtualFree(region, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace phonetest
