#pragma once
// Result<T>: a value or an error message, for operations that fail with a text.
// Messages that reach the interface are built as a fixed Chinese prefix plus the
// underlying error's own text (see korva::prefixed).
#include <string>
#include <utility>
#include <variant>

namespace korva {

struct Error {
  std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

// "下载资源包失败：" + cause, and the like.
inline Error prefixed(std::string_view prefix, std::string_view cause) {
  std::string text(prefix);
  text.append(cause);
  return Error{std::move(text)};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  // Implicit on purpose: a function returning Result<T> returns a T or an Error directly.
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  [[nodiscard]] bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  [[nodiscard]] const std::string& error() const { return std::get<1>(data_).message; }

 private:
  std::variant<T, Error> data_;
};

struct Unit {};

// Result<void> equivalent.
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace korva
