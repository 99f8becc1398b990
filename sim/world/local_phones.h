#pragma once
// The phones of a world held in this process: every PhoneSource function works on the
// world's own phones. The world of a program without the phone service uses it, and so
// does the phone service for the phones it holds for every program.
#include "phone_source.h"

namespace simphone {

class World;

class LocalPhones final : public PhoneSource {
 public:
  explicit LocalPhones(World& world) : world_(world) {}

  const Phone* Read(const std::wstring& serial, uint32_t parts, std::unique_ptr<Phone>* scratch, uint32_t* result) override;
  uint32_t ChangeCall(const std::wstring& serial, const CallChange& change, CallOutcome* outcome, Call* after) override;
  uint32_t SetTone(const std::wstring& serial, uint8_t kind, const std::wstring& path) override;
  uint32_t DxifLog(const std::wstring& serial, size_t start, DxifLogWindow* window) override;
  uint32_t KelFolder(const std::wstring& serial, uint8_t folder, uint32_t operation, uint16_t position,
                     KelFolderAnswer* answer) override;
  uint32_t OpenLink(const std::wstring& serial, uint32_t library, uintptr_t link, uint32_t* media) override;
  void LinkClosed(uintptr_t) override {}
  void Registered(const std::wstring& serial) override;
  uint32_t SetKey(const std::wstring& serial, const std::string& key, const std::string& value,
                  std::string* error) override;
  uint32_t LoadText(const std::string& text, const std::string& source, std::string* error) override;
  uint32_t SerialAt(uint32_t index, std::wstring* serial) override;
  uint32_t Raise(const std::wstring& serial, const PhoneEvent& event, uint32_t* id, std::string* error) override;

 private:
  // The phone a message library reaches over its link: null when there is none or it is
  // unplugged, *result saying which.
  Phone* Linked(const std::wstring& serial, uint32_t* result);

  World& world_;
};

}  // namespace simphone
