/*
 * A ticket queue: queue() hands out next_ticket_, wait() blocks until serving_ equals that ticket,
 * and a Turn's destructor advances serving_ and wakes every waiter. While ticket 0 is held, ticket
 * 1 waits; a ticket that is never redeemed stalls all later ones.
 */
#include "hotupdate/update_gate.hpp"

namespace korva::hotupdate {

UpdateGate::Turn UpdateGate::wait_turn() { return wait(queue()); }

std::optional<UpdateGate::Turn> UpdateGate::try_turn() {
  const std::lock_guard lock(mutex_);
  if (next_ticket_ != serving_) return std::nullopt;
  ++next_ticket_;
  return Turn(this);
}

std::uint64_t UpdateGate::queue() {
  const std::lock_guard lock(mutex_);
  return next_ticket_++;
}

UpdateGate::Turn UpdateGate::wait(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return serving_ == ticket; });
  return Turn(this);
}

void UpdateGate::finish() {
  {
    const std::lock_guard lock(mutex_);
    ++serving_;
  }
  changed_.notify_all();
}

}  // namespace korva::hotupdate
