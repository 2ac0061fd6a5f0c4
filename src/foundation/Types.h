#pragma once
// Value types shared by every game layer.
//  - String: the one nullable text type. Absent and empty differ (on the wire
//    nil and "" are different, and so is equality), but an absent text reads as
//    empty wherever a plain string is wanted.
//  - Array<T>: lists and arrays inside records. A shared, nullable reference to a
//    vector: copies of a record share it, and record equality compares identity.
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel {

class String {
  public:
    String() = default;  // absent
    String(std::nullptr_t) {}
    String(const char* s) {
        if (s) v_ = s;
    }
    String(std::string s) : v_(std::move(s)) {}
    String(std::string_view s) : v_(std::string(s)) {}

    static String Null() { return String(); }

    // Holds a copy of s from now on, in the storage it has when it holds a text.
    void Assign(std::string_view s) {
        if (v_)
            v_->assign(s);
        else
            v_.emplace(s);
    }

    bool IsNull() const { return !v_.has_value(); }
    bool HasValue() const { return v_.has_value(); }
    // Absent or empty.
    bool IsNullOrEmpty() const { return !v_ || v_->empty(); }
    // The content; empty for an absent text.
    const std::string& str() const { return v_ ? *v_ : Empty(); }
    const char* c_str() const { return str().c_str(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }
    operator const std::string&() const { return str(); }
    std::string_view view() const { return str(); }

    friend bool operator==(const String& a, const String& b) { return a.v_ == b.v_; }
    friend bool operator==(const String& a, const char* b) { return a == String(b); }
    friend bool operator==(const String& a, std::string_view b) { return a.v_ && *a.v_ == b; }
    friend bool operator==(const String& a, const std::string& b) { return a.v_ && *a.v_ == b; }
    friend bool operator<(const String& a, const String& b) { return a.v_ < b.v_; }
    friend std::ostream& operator<<(std::ostream& os, const String& s) {
        return s.IsNull() ? os << "(null)" : os << *s.v_;
    }

  private:
    static const std::string& Empty() {
        static const std::string e;
        return e;
    }
    std::optional<std::string> v_;
};

inline std::string operator+(const String& a, std::string_view b) {
    return a.str() + std::string(b);
}
inline std::string operator+(std::string_view a, const String& b) {
    return std::string(a) + b.str();
}

template <class T>
using Array = std::shared_ptr<std::vector<T>>;

template <class T>
Array<T> MakeArray(std::vector<T> v = {}) {
    return std::make_shared<std::vector<T>>(std::move(v));
}
template <class T>
Array<T> MakeArray(std::initializer_list<T> v) {
    return std::make_shared<std::vector<T>>(v);
}

// Length of an array that may be absent.
template <class T>
std::size_t Length(const Array<T>& a) {
    return a ? a->size() : 0;
}

}  // namespace Tarvel

template <>
struct std::hash<Tarvel::String> {
    std::size_t operator()(const Tarvel::String& s) const noexcept {
        return s.IsNull() ? 0x9e3779b9u : std::hash<std::string>()(s.str());
    }
};
