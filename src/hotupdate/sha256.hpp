#pragma once
// SHA-256 of package bytes, as lowercase hex, and the manifest's rule for comparing it.
#include <memory>
#include <string>
#include <string_view>

namespace korva::hotupdate {

// Incremental digest, so a package can be hashed while it downloads.
class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void update(std::string_view bytes);
  // 64 lowercase hex digits. The digest is finished: further updates start a new one.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string sha256_hex(std::string_view bytes);

// The expected text matches when it has the same length as the computed lowercase hex and
// equals it ignoring ASCII letter case (no trimming).
bool sha256_matches(std::string_view expected, std::string_view actual_lower_hex);

}  // namespace korva::hotupdate
