#pragma once
// Orders the operations that change the hot-update root: installs (the update command and
// the automatic update at start) and rollbacks.
//
// The choice: one at a time, first come first served. A second install waits until the
// first has finished instead of failing, and a rollback requested while an install runs
// waits for it, so the rollback is the last word. A turn covers the whole operation, from
// reading the current version through the network work to switching the running service,
// so an install can never overtake a rollback asked for after it started, nor decide on a
// stale current version. Turns are granted strictly in the order they were asked for.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace korva::hotupdate {

class UpdateGate {
 public:
  class Turn {
   public:
    Turn(Turn&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (gate_ != nullptr) gate_->finish();
    }

   private:
    friend class UpdateGate;
    explicit Turn(UpdateGate* gate) : gate_(gate) {}
    UpdateGate* gate_;
  };

  // Takes a place in the queue and waits until it is this caller's turn.
  [[nodiscard]] Turn wait_turn();
  // The turn at once when nobody holds or waits for one; nothing otherwise.
  [[nodiscard]] std::optional<Turn> try_turn();
  // Takes a place in the queue without waiting; redeem it with wait(ticket).
  [[nodiscard]] std::uint64_t queue();
  [[nodiscard]] Turn wait(std::uint64_t ticket);

 private:
  void finish();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace korva::hotupdate
