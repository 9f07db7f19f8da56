// The messages of a link waiting for the main thread: their bytes back to back in one buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

/// Whole messages in arrival order, each one a range of one shared byte buffer. The reader appends
/// a read's messages as one run (one copy of the bytes and one index entry per message); the main
/// thread swaps the queue for an emptied one, so both buffers keep their room from frame to frame
/// and a steady stream allocates nothing.
class MessageQueue {
 public:
  size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  std::span<const uint8_t> operator[](size_t i) const { return {bytes_.data() + refs_[i].offset, refs_[i].len}; }

  class Iterator {
   public:
    Iterator(const MessageQueue* q, size_t i) : q_(q), i_(i) {}
    std::span<const uint8_t> operator*() const { return (*q_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    const MessageQueue* q_;
    size_t i_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, refs_.size()}; }

  /// Empties the queue and keeps its room.
  void Clear() {
    bytes_.clear();
    refs_.clear();
  }
  void Swap(MessageQueue& o) noexcept {
    bytes_.swap(o.bytes_);
    refs_.swap(o.refs_);
  }

  /// Appends a copy of the first LEN bytes of BUF as one message.
  void Append(const uint8_t* buf, int32_t len) {
    BeginRun();
    Mark(0, len);
    EndRun(buf, len);
  }

  /// A run: the messages of one read, which lie back to back in the read's buffer. Mark() records
  /// each message by its offset from the run's start; EndRun() then copies the run's bytes once.
  void BeginRun() { runBase_ = bytes_.size(); }
  void Mark(int32_t offsetInRun, int32_t len) {
    refs_.push_back({static_cast<uint32_t>(runBase_ + static_cast<size_t>(offsetInRun)), static_cast<uint32_t>(len)});
  }
  void EndRun(const uint8_t* run, int32_t bytes) {
    if (bytes > 0) bytes_.insert(bytes_.end(), run, run + bytes);
  }

 private:
  struct Ref {
    uint32_t offset;
    uint32_t len;
  };
  std::vector<uint8_t> bytes_;
  std::vector<Ref> refs_;
  size_t runBase_ = 0;
};
