#pragma once
// Errors as values for the engine: a category and a message that gains context on its way up.
// A broken movie never throws; parse and load functions return TResult.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace sonavel {

enum class TErrorKind { ekCorrupt, ekUnsupported, ekLimit, ekIo };

struct TError {
    TErrorKind Kind = TErrorKind::ekCorrupt;
    std::string Message;

    // Prefix context ("DefineShape (tag 2) at 0x1f0: ") as the error travels up.
    TError WithContext(const std::string& context) const { return {Kind, context + ": " + Message}; }
};

inline TError Corrupt(std::string message) { return {TErrorKind::ekCorrupt, std::move(message)}; }
inline TError Unsupported(std::string message) { return {TErrorKind::ekUnsupported, std::move(message)}; }
inline TError LimitExceeded(std::string message) { return {TErrorKind::ekLimit, std::move(message)}; }
inline TError IoError(std::string message) { return {TErrorKind::ekIo, std::move(message)}; }

template <typename T> class TResult {
public:
    TResult(T value) : FValue(std::move(value)) {}
    TResult(TError error) : FValue(std::move(error)) {}

    bool Ok() const { return FValue.index() == 0; }
    explicit operator bool() const { return Ok(); }
    T& Value() & { return std::get<0>(FValue); }
    const T& Value() const& { return std::get<0>(FValue); }
    T&& Value() && { return std::get<0>(std::move(FValue)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() { return Value(); }
    const TError& Error() const { return std::get<1>(FValue); }

private:
    std::variant<T, TError> FValue;
};

template <> class TResult<void> {
public:
    TResult() = default;
    TResult(TError error) : FError(std::move(error)) {}
    bool Ok() const { return !FError.has_value(); }
    explicit operator bool() const { return Ok(); }
    const TError& Error() const { return *FError; }

private:
    std::optional<TError> FError;
};

} // namespace sonavel
