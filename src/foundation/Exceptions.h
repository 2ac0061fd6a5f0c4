#pragma once
// The game's error types. Every failure shown to the player is a BaseException
// with a code (0 unless the server sent one), a title and a message in Japanese;
// what() returns the message. A few types carry the data their error dialog needs.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Types.h"

namespace Tarvel {

class BaseException : public std::exception {
  public:
    ~BaseException() override = default;

    std::int32_t Code() const { return code_; }
    const String& Title() const { return title_; }
    const String& Message() const { return message_; }
    // The message, as UTF-8.
    const char* what() const noexcept override { return message_.c_str(); }

  protected:
    // Code 0 with the default pair "エラーが発生しました" / "確認してください".
    BaseException();
    BaseException(String title, String message);
    BaseException(std::int32_t code, String title, String message);

  private:
    std::int32_t code_ = 0;
    String title_;
    String message_;
};

// One shortfall: the item code and how many units are missing (or, in a
// LastItemException, the units concerned).
struct NotItem {
    String Code;
    std::int32_t Count = 0;
    bool operator==(const NotItem&) const = default;
};
// A class name cannot stand in parentheses.
#define TARVEL_SIMPLE_EXCEPTION(Name)                                            \
    class Name : public BaseException { /* NOLINT(bugprone-macro-parentheses) */ \
      public:                                                                    \
        Name();                                                                  \
    };

TARVEL_SIMPLE_EXCEPTION(NotCoinException)
TARVEL_SIMPLE_EXCEPTION(NotGemException)
TARVEL_SIMPLE_EXCEPTION(NotTicketException)
TARVEL_SIMPLE_EXCEPTION(MaxSiloException)
TARVEL_SIMPLE_EXCEPTION(MaxWarehouseException)
TARVEL_SIMPLE_EXCEPTION(MaxSlotException)
TARVEL_SIMPLE_EXCEPTION(MaxFriendException)
TARVEL_SIMPLE_EXCEPTION(PutAreaException)
TARVEL_SIMPLE_EXCEPTION(NotStateException)
TARVEL_SIMPLE_EXCEPTION(NotItemCodeException)
TARVEL_SIMPLE_EXCEPTION(DuplicateException)
TARVEL_SIMPLE_EXCEPTION(NotAfterStoryException)
TARVEL_SIMPLE_EXCEPTION(ProcessedException)
TARVEL_SIMPLE_EXCEPTION(NotNetworkException)
TARVEL_SIMPLE_EXCEPTION(DuplicateFriendException)
TARVEL_SIMPLE_EXCEPTION(NgWordException)
TARVEL_SIMPLE_EXCEPTION(NotItemCategory)
TARVEL_SIMPLE_EXCEPTION(NotLevelException)

#undef TARVEL_SIMPLE_EXCEPTION

// Items are missing for an operation.
class NotItemException : public BaseException {
  public:
    NotItemException(String code, std::int32_t count);
    // Keeps the caller's array itself, not a copy.
    explicit NotItemException(Array<NotItem> itemList);
    const Array<NotItem>& ItemList() const { return itemList_; }

  private:
    Array<NotItem> itemList_;
};

// An operation would use up the last units of some items.
class LastItemException : public BaseException {
  public:
    LastItemException(String code, std::int32_t count);
    // Keeps the caller's array itself, not a copy.
    explicit LastItemException(Array<NotItem> itemList);
    const Array<NotItem>& ItemList() const { return itemList_; }

  private:
    Array<NotItem> itemList_;
};

// The server's error body: {"code", "title", "message"}.
struct Error {
    std::int32_t code = 0;
    String title;
    String message;
    bool operator==(const Error&) const = default;
};

// The server answered with a non-success status. Code, Title and Message come
// from the JSON body; a body that cannot be read gives code 0 and a generic
// network-error text. The constructor never fails.
class BadAccessException : public BaseException {
  public:
    explicit BadAccessException(std::string_view body);

  private:
    BadAccessException(const Error& e);
};

// A downloaded data file is missing or unreadable. `sign` is the cache key of
// the file; the message shows its first 10 characters as the error number.
//
// dir() and file() name the file's version-marker folder and the cached file
// under the temporary cache folder. They are texts for display only: for an
// empty or unusual key they can name the cache folder itself or a place outside
// it, so callers must not delete or write through them.
class BadDataException : public BaseException {
  public:
    explicit BadDataException(String sign);

    const String& sign() const { return sign_; }
    // "{cache folder}/_{sign}"
    std::string dir() const;
    // "{cache folder}/{sign}"
    std::string file() const;

    // Where the temporary cache folder is; by default the system's temporary
    // folder. An empty provider restores the default.
    static void SetCacheFolderProvider(std::function<std::string()> provider);
    static std::string CacheFolder();

  private:
    String sign_;
};

}  // namespace Tarvel

namespace Tarvel::Exceptions {

// An error outside the game's hierarchy, with a free message.
class EditorException : public std::exception {
  public:
    explicit EditorException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

}  // namespace Tarvel::Exceptions
