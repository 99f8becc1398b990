#include "session.h"

#include "../transport/frame.h"
#include "../transport/wire.h"

namespace simphone {

bool Session::Push(const std::vector<uint8_t>& announcement) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_ || farewell_) return true;
  if (outbox_.size() >= kOutboxMessages || outboxBytes_ + announcement.size() > kOutboxBytes) return false;
  WireWriter body;
  body.U64(++queued_);
  body.Raw(announcement.data(), announcement.size());
  outbox_.push_back(MakeFrame(kAnnouncement, 0, body.bytes()));
  outboxBytes_ += outbox_.back().size();
  changed_.notify_all();
  return true;
}

void Session::Farewell(std::vector<uint8_t> message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_ || farewell_) return;
  outbox_.push_back(std::move(message));
  farewell_ = true;
  changed_.notify_all();
}

void Session::WriteEvents(std::shared_ptr<PipeChannel> events) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return;
    events_ = events;
  }
  for (;;) {
    std::vector<uint8_t> message;
    bool last = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return ended_ || !outbox_.empty(); });
      if (ended_) return;
      message = std::move(outbox_.front());
      outbox_.pop_front();
      outboxBytes_ -= message.size();
      last = farewell_ && outbox_.empty();
    }
    const PipeChannel::Io io = events->Send(message, kEventSendTimeoutMs);
    if (io != PipeChannel::Io::kOk) {
      End(io == PipeChannel::Io::kTimeout ? "it did not read its notices" : "its event connection closed");
      return;
    }
    if (last) {
      std::lock_guard<std::mutex> lock(mutex_);
      farewellSent_ = true;
      return;
    }
  }
}

bool Session::FarewellDone() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_ || farewellSent_ || !events_;
}

void Session::End(const std::string& why) {
  std::shared_ptr<PipeChannel> events;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return;
    ended_ = true;
    why_ = why;
    outbox_.clear();
    outboxBytes_ = 0;
    events = events_;
    changed_.notify_all();
  }
  calls_->Shutdown();
  if (events) events->Shutdown();
}

bool Session::listening() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_ != nullptr && !ended_;
}

bool Session::ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

}  // namespace simphone
