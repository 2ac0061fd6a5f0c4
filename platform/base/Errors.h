/*
 * Arranges the errors as a tree under std::runtime_error, so a caller can catch one kind, a group
 * such as ArgumentException or ArithmeticException, or all of them as SystemException. The
 * constructors only build the message and pass it up to what().
 */
#pragma once
// The small set of platform error kinds the game distinguishes. Each carries a
// message; the argument kinds also name the offending parameter.
#include <stdexcept>
#include <string>

namespace platform {

class SystemException : public std::runtime_error {
  public:
    explicit SystemException(const std::string& message) : std::runtime_error(message) {}
};

// ParamName is empty when the thrower gives no name.
class ArgumentException : public SystemException {
  public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : SystemException(message), param_(std::move(paramName)) {}
    const std::string& ParamName() const { return param_; }

  private:
    std::string param_;
};

class ArgumentNullException : public ArgumentException {
  public:
    // The name is copied, not moved, into the second argument: the evaluation order of the two is
    // unspecified, and a move could empty it before the message is built.
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null: " + paramName, paramName) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
  public:
    // An empty message selects the default text: "index" alone gives "Argument out of range:
    // index", while a given message is used unchanged and the name stays available through
    // ParamName.
    explicit ArgumentOutOfRangeException(std::string paramName, const std::string& message = {})
        : ArgumentException(message.empty() ? "Argument out of range: " + paramName : message,
                            paramName) {}
};
// A class name cannot stand in parentheses.
#define TARVEL_PLATFORM_ERROR(Name)                                                     \
    class Name : public SystemException { /* NOLINT(bugprone-macro-parentheses) */      \
      public:                                                                           \
        explicit Name(const std::string& message = #Name) : SystemException(message) {} \
    };

// Without an argument the message is the class's own name, so KeyNotFoundException() reports
// "KeyNotFoundException".
TARVEL_PLATFORM_ERROR(KeyNotFoundException)
TARVEL_PLATFORM_ERROR(InvalidOperationException)
TARVEL_PLATFORM_ERROR(NotSupportedException)
TARVEL_PLATFORM_ERROR(FormatException)
TARVEL_PLATFORM_ERROR(ArithmeticException)
TARVEL_PLATFORM_ERROR(IOException)
TARVEL_PLATFORM_ERROR(TimeoutException)

#undef TARVEL_PLATFORM_ERROR

class OverflowException : public ArithmeticException {
  public:
    // Written out because the macro derives from SystemException, and this kind must also be
    // caught as ArithmeticException.
    explicit OverflowException(const std::string& message = "OverflowException")
        : ArithmeticException(message) {}
};

class DivideByZeroException : public ArithmeticException {
  public:
    explicit DivideByZeroException(const std::string& message = "DivideByZeroException")
        : ArithmeticException(message) {}
};

}  // namespace platform
