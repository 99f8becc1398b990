// The Kel call-control converters on their own, fed block arrays the test builds: which
// blocks a status reply and an indication read, what the client's record receives, and
// what a malformed array costs. The end-to-end tests (kel_call_control_test.cpp) drive the
// same through the simulated library.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "callcontrol/kel_call_replies.h"

namespace phonetest {
namespace {

using namespace phoneapi;

// The blocks of one message, each block's data in a heap block of its exact size, as the
// Kel library allocates them.
class Blocks {
 public:
  ~Blocks() {
    for (void* block : owned_) ::HeapFree(::GetProcessHeap(), 0, block);
  }
  template <class T>
  void Add(uint16_t type, const T& data) {
    void* copy = Heap(sizeof(T));
    std::memcpy(copy, &data, sizeof(T));
    entries_.push_back(KelCallBlock{sizeof(KelCallBlock), type, 0, copy});
  }
  void AddEmpty(uint16_t type) { entries_.push_back(KelCallBlock{sizeof(KelCallBlock), type, 0, nullptr}); }
  // The descriptor array in a heap block of its exact size.
  const KelCallBlock* Array() {
    auto* array = static_cast<KelCallBlock*>(Heap(entries_.size() * sizeof(KelCallBlock)));
    std::memcpy(array, entries_.data(), entries_.size() * sizeof(KelCallBlock));
    return array;
  }
  uint8_t Count() const { return static_cast<uint8_t>(entries_.size()); }

 private:
  void* Heap(size_t bytes) {
    void* block = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
    owned_.push_back(block);
    return block;
  }
  std::vector<KelCallBlock> entries_;
  std::vector<void*> owned_;
};

KelNumberData Number(uint8_t byte4, uint8_t byte5, uint8_t byte6, const wchar_t* text) {
  return KelNumberData{sizeof(KelNumberData), byte4, byte5, byte6, 0, const_cast<wchar_t*>(text)};
}

// The same blocks read as a status reply and as an indication: type 11 and type 1 each
// count for one of them only; the last cause block counts; a block without data is skipped.
TEST(KelCallReplies, StatusRepliesAndIndicationsReadTheirOwnBlockTypes) {
  Blocks blocks;
  blocks.Add(kKelBlockCallStatus, KelCallData{sizeof(KelCallData), 1, 4, 2, 0});
  blocks.Add(kKelBlockCaller, Number(0, 1, 0, L"+4911"));
  blocks.Add(kKelBlockNumber, Number(3, 0x12, 0, L"+4922"));
  blocks.Add(kKelBlockOtherNumber, Number(2, 0, 6, L"+4933"));
  blocks.Add(kKelBlockCause, KelCauseData{sizeof(KelCauseData), 0, 0x111});
  blocks.Add(kKelBlockCause, KelCauseData{sizeof(KelCauseData), 0, 0x102});
  blocks.AddEmpty(kKelBlockCall);
  const KelCallBlock* array = blocks.Array();

  CallNumbers statusNumbers;
  CallBlockContents status;
  ASSERT_TRUE(ReadCallBlocks(array, blocks.Count(), BlockSource::kStatusReply, statusNumbers, status));
  EXPECT_TRUE(status.haveCall) << "type 11 is the status reply's call";
  EXPECT_EQ(status.call.callState, 4);
  EXPECT_EQ(statusNumbers.count(), 2u) << "types 3 and 14; type 1 is the indication's";
  EXPECT_EQ(status.cause, 0x102u) << "the last cause block";

  CallNumbers indicationNumbers;
  CallBlockContents indication;
  ASSERT_TRUE(ReadCallBlocks(array, blocks.Count(), BlockSource::kCallIndication, indicationNumbers, indication));
  EXPECT_FALSE(indication.haveCall) << "type 11 is not read, and type 7 has no data";
  EXPECT_EQ(indicationNumbers.count(), 3u);

  CCAPI_CALL_INFO info = {sizeof info};
  uint32_t reported = 0xAAAA;
  ASSERT_EQ(FillCallInfo(0x83, status, statusNumbers, &info, &reported), RC_OK);
  EXPECT_EQ(info.callId, 3);
  EXPECT_EQ(info.callState, 4);
  EXPECT_EQ(reported, 0x80100022u) << "cause 0x102 as clients see it";
  ASSERT_EQ(info.numberCount, 2);
  EXPECT_EQ(info.numbers[0].numberKind, 1);
  EXPECT_EQ(info.numbers[0].numberType, 2) << "0x12 with the phone's 0x10 cleared";
  EXPECT_EQ(std::wstring(info.numbers[0].number), L"+4922");
  EXPECT_EQ(info.numbers[1].numberKind, 4);
  EXPECT_EQ(info.numbers[1].numberAttribute, 6);
  EXPECT_EQ(statusNumbers.count(), 0u) << "placed: the record owns the numbers";
  for (uint32_t i = 0; i < info.numberCount; ++i) ::SysFreeString(info.numbers[i].number);
  ::HeapFree(::GetProcessHeap(), 0, info.numbers);
}

TEST(KelCallReplies, AnArrayThatEndsBeforeItsCountFailsTheRead) {
  Blocks blocks;
  blocks.Add(kKelBlockNumber, Number(0, 1, 0, L"+4922"));
  const KelCallBlock* array = blocks.Array();
  CallNumbers numbers;
  CallBlockContents contents;
  EXPECT_FALSE(ReadCallBlocks(array, 2, BlockSource::kStatusReply, numbers, contents));
  EXPECT_EQ(numbers.count(), 1u) << "what was read before stays for its release";
  EXPECT_FALSE(ReadCallBlocks(nullptr, 1, BlockSource::kStatusReply, numbers, contents));
}

TEST(KelCallReplies, AnIndicationBecomesACallStatusRecordWithItsNumbersAndCause) {
  Blocks blocks;
  blocks.Add(kKelBlockCall, KelCallData{sizeof(KelCallData), 0, 2, 0, 0});
  blocks.Add(kKelBlockCaller, Number(0, 1, 0, L"+4940777"));
  blocks.Add(kKelBlockCause, KelCauseData{sizeof(KelCauseData), 0, 0x10C});
  KelCallIndicationMessage message = {kKelCallIndicationMinSize, 0x91, blocks.Count(), 0, nullptr};
  message.blocks = const_cast<KelCallBlock*>(blocks.Array());
  _CALL_CONTROL_NTF* record = nullptr;
  ASSERT_EQ(ConvertCallIndication(kKelCallIndication, &message, record), RC_OK);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, CC_NTF_CALL_STATUS);
  EXPECT_EQ(record->value, 0x408u) << "cause 0x10C as clients see it";
  EXPECT_EQ(record->info->callId, 0x91) << "taken as it is, flag bits included";
  EXPECT_EQ(record->info->callState, 2);
  ASSERT_EQ(record->info->numberCount, 1);
  EXPECT_EQ(record->info->numbers[0].numberKind, 5);
  EXPECT_EQ(std::wstring(record->info->numbers[0].number), L"+4940777");
  ReleaseNotificationRecord(record);

  KelCallIndicationMessage cutShort = message;
  cutShort.size = kKelCallIndicationMinSize - 1;
  KelCallIndicationMessage overCounted = message;
  overCounted.blockCount = 4;
  KelCallIndicationMessage noBlocks = message;
  noBlocks.blockCount = 0;
  const struct {
    const char* name;
    uint32_t identifier;
    const void* message;
    uint32_t result;
  } cases[] = {{"shorter than its fields", kKelCallIndication, &cutShort, RC_UNEXPECTED_EXCEPTION},
               {"blocks past their array", kKelCallIndication, &overCounted, RC_UNEXPECTED_EXCEPTION},
               {"no blocks", kKelCallIndication, &noBlocks, RC_OK},
               {"another identifier", 0x31E, &message, RC_OK},
               {"no record", kKelCallIndication, nullptr, RC_OK}};
  for (const auto& c : cases) {
    record = nullptr;
    EXPECT_EQ(ConvertCallIndication(c.identifier, c.message, record), c.result) << c.name;
    EXPECT_EQ(record, nullptr) << c.name;
  }
}

}  // namespace
}  // namespace phonetest
