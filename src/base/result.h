// The one way to fail outside the specified operations: a Result holds either
// the value asked for or an Error, a kind and a one-line message that names
// the file, line or field ("tv.conf line 7: ...").
#pragma once

#include <string>
#include <utility>
#include <variant>

enum class ErrorKind {
  BadInput,     // the input is malformed or out of range
  NotFound,     // a file, remote, button or protocol that is not there
  Io,           // the system refused a read, write or device call
  Capacity,     // the input is valid but does not fit a stated capacity
  Unsupported,  // valid, but something this program does not handle
  Usage,        // a command line or request that asks for something impossible
};

struct Error {
  ErrorKind kind = ErrorKind::BadInput;
  std::string message;
};

// An Error to return from a function whose result is Result<T>.
inline Error fail(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit, so `return value;` reads plainly
  Result(Error error) : state_(std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  const std::string& message() const { return error().message; }

 private:
  std::variant<T, Error> state_;
};

// A Result with no value: success, or the Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }
  const std::string& message() const { return error_.message; }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Result<void>;
