#pragma once
// The phones of the phone service, reached over this process's connection to it: every
// PhoneSource function is one request and its reply (two or more for a log batch larger
// than one reply). A reply that does not read as its request's reply closes the
// connection; the function then fails with SIM_E_NO_SERVICE, as when the service does not
// answer.
#include "phone_source.h"
#include "service_client.h"

namespace simphone {

class RemotePhones final : public PhoneSource {
 public:
  explicit RemotePhones(ServiceClient& client) : client_(client) {}

  const Phone* Read(const std::wstring& serial, uint32_t parts, std::unique_ptr<Phone>* scratch, uint32_t* result) override;
  uint32_t ChangeCall(const std::wstring& serial, const CallChange& change, CallOutcome* outcome, Call* after) override;
  uint32_t SetTone(const std::wstring& serial, uint8_t kind, const std::wstring& path) override;
  uint32_t DxifLog(const std::wstring& serial, size_t start, DxifLogWindow* window) override;
  uint32_t KelFolder(const std::wstring& serial, uint8_t folder, uint32_t operation, uint16_t position,
                     KelFolderAnswer* answer) override;
  uint32_t OpenLink(const std::wstring& serial, uint32_t library, uintptr_t link, uint32_t* media) override;
  void LinkClosed(uintptr_t link) override;
  void Registered(const std::wstring& serial) override;
  uint32_t SetKey(const std::wstring& serial, const std::string& key, const std::string& value,
                  std::string* error) override;
  uint32_t LoadText(const std::string& text, const std::string& source, std::string* error) override;
  uint32_t SerialAt(uint32_t index, std::wstring* serial) override;
  uint32_t Raise(const std::wstring& serial, const PhoneEvent& event, uint32_t* id, std::string* error) override;

 private:
  // Sends a request and reads the result code at the head of its reply into *result;
  // `in` then reads the rest. SIM_E_NO_SERVICE when there is no reply to read.
  class Reply;
  uint32_t Request(uint16_t kind, const WireWriter& body, Reply* reply);
  // Closes the connection over a reply that does not read as it must.
  uint32_t Malformed(const char* what);

  ServiceClient& client_;
};

}  // namespace simphone
