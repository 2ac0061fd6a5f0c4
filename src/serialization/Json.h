/*
 * Converts values to and from ordered JSON by choosing a mapping from the C++ type at compile
 * time. ToJsonValue and FromJsonValue are parallel if constexpr chains in which the first matching
 * branch wins, so the order of the branches matters and a new kind of type needs a branch in both.
 * Containers recurse into their elements, and records go through RecordToJson and RecordFromJson,
 * which walk the field table and call back for each value. Reading also hands down a JsonPath
 * chain, which JsonError turns into text when a value is rejected.
 */
#pragma once
// JSON <-> record conversion driven by the same field tables (Layout<R>) as the
// MessagePack formatters, for tools and tests that show or edit records as text.
//
//   nlohmann::ordered_json j = Tarvel::Formatters::ToJson(item);
//   auto item2 = Tarvel::Formatters::FromJson<::Data::Item>(j);
//
// Mapping: records -> objects with the record's keys in key order (write-only
// keys are written and ignored on reading); class records (shared_ptr) -> object
// or null; texts -> string or null when absent; Array<T> and SelectableList ->
// array or null; optionals -> value or null; enumerations -> their integer;
// integers and floats -> numbers; byte arrays -> Base64 text;
// SelectableDictionary -> object (text keys as they are, 64-bit integer keys as
// decimal text), keeping the enumeration order.
//
// Reading assigns every entry in key order like the MessagePack reader: a key
// missing from the object gives the zero value. A key the record does not have,
// a value of the wrong JSON type or out of range, or a malformed dictionary key
// is a platform::FormatException naming the path of the offending value
// (e.g. "Levels[2].Lv").
//
// Other types can take part by specialising JsonTraits<T> with
//   static Json Write(const T&);  static T Read(const Json&, const JsonPath&);
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/Selectable.h"
#include "foundation/Types.h"
#include "platform/base/Errors.h"
#include "platform/codec/Base64.h"
#include "serialization/Formatter.h"
#include "serialization/RecordFormatter.h"

namespace Tarvel::Formatters {

using Json = nlohmann::ordered_json;

// Where a value sits inside the document, for error messages. Lives on the stack
// of the reading calls; text is built only when an error is raised.
struct JsonPath {
    // Points at the caller's path object, which must outlive this one; a path must not be stored
    // beyond the reading call that made it.
    const JsonPath* parent = nullptr;
    // A view, not a copy: the characters belong to the field table or to the JSON object being
    // read.
    std::string_view key;  // object key, or empty for an array index
    std::size_t index = 0;
    bool isIndex = false;

    JsonPath Key(std::string_view k) const { return {this, k, 0, false}; }
    JsonPath Index(std::size_t i) const { return {this, {}, i, true}; }

    // Builds the text from the root down by recursion. Root, Key("Levels"), Index(2), Key("Lv")
    // gives an empty text, then "Levels", "Levels[2]" and "Levels[2].Lv".
    std::string str() const {
        std::string s = parent ? parent->str() : std::string();
        if (isIndex) return s + "[" + std::to_string(index) + "]";
        // Only the root has neither parent nor key. An empty key below a parent is a real, empty
        // object key and still goes through the next line.
        if (key.empty() && !parent) return s;
        return s.empty() ? std::string(key) : s + "." + std::string(key);
    }
};

// Being noreturn, it lets the readers check a value and carry on below without an else or a dummy
// return.
[[noreturn]] inline void JsonError(const JsonPath& path, const std::string& what) {
    const std::string where = path.str();
    throw platform::FormatException(where.empty() ? "JSON: " + what
                                                  : "JSON '" + where + "': " + what);
}

// The empty primary template has no Write, which is how HasJsonTraits tells that a type was not
// specialised. The second parameter leaves room for partial specialisations with a condition.
template <class T, class = void>
struct JsonTraits {};  // specialise for other types

// Declared ahead because the record helpers below call these two, which in turn call the helpers
// for nested records.
template <class T>
Json ToJsonValue(const T& v);
template <class T>
T FromJsonValue(const Json& j, const JsonPath& path);

namespace detail {

template <class T, class = void>
struct HasJsonTraits : std::false_type {};
// Detects Write alone. A specialisation that has only Write is still selected for reading and then
// fails to compile there for lack of Read.
template <class T>
struct HasJsonTraits<T, std::void_t<decltype(JsonTraits<T>::Write(std::declval<const T&>()))>>
    : std::true_type {};

template <class T>
struct IsSelectableList : std::false_type {};
template <class U>
struct IsSelectableList<std::shared_ptr<SelectableList<U>>> : std::true_type {
    using Element = U;
};

template <class T>
struct IsSelectableDictionary : std::false_type {};
template <class K, class V>
struct IsSelectableDictionary<std::shared_ptr<SelectableDictionary<K, V>>> : std::true_type {
    using Key = K;
    using Value = V;
};

template <class T>
struct IsClassRecord : std::false_type {};
// A shared_ptr is not enough to count as a class record; the answer is taken from LayoutIsClass of
// the pointed-to type.
template <class R>
struct IsClassRecord<std::shared_ptr<R>> : LayoutIsClass<R> {};

inline const char* JsonTypeName(const Json& j) {
    return j.type_name();
}

// Reads an integer with a range check for the target type I, so that nothing is silently
// truncated: 300 read as an 8-bit unsigned value is an error, not 44.
template <class I>
I ReadInteger(const Json& j, const JsonPath& path) {
    // The stored JSON kind decides, not the value: 3.0 is held as a floating-point number and is
    // rejected.
    if (!j.is_number_integer())
        JsonError(path, std::string("expected an integer, found ") + JsonTypeName(j));
    // The parser stores non-negative numbers as unsigned and negative ones as signed. Taking the
    // unsigned kind first keeps values above the signed 64-bit maximum intact for the comparison.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            JsonError(path, std::to_string(v) + " is out of range");
        return static_cast<I>(v);
    }
    const auto v = j.get<std::int64_t>();
    // A signed value need not be negative here, since JSON built in code from an int is signed
    // too; both ends of the range are therefore checked. The sign test must come before the cast
    // to unsigned, which would turn -1 into a huge number.
    if constexpr (std::is_unsigned_v<I>) {
        if (v < 0) JsonError(path, std::to_string(v) + " is out of range");
        if (static_cast<std::uint64_t>(v) >
            static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            JsonError(path, std::to_string(v) + " is out of range");
    } else {
        if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
            JsonError(path, std::to_string(v) + " is out of range");
    }
    return static_cast<I>(v);
}

template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_same_v<K, String>)
        return key.str();
    else
        return std::to_string(key);
}

// Inverse of KeyText. The path passed in already includes the key, so an error names the entry
// itself.
template <class K>
K KeyFromText(const std::string& text, const JsonPath& path) {
    if constexpr (std::is_same_v<K, String>) {
        return String(text);
    } else {
        static_assert(std::is_integral_v<K>, "dictionary keys are texts or integers");
        K v{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars stops at the first character it cannot use, so the end must be compared as
        // well: "12a" parses as 12 but leaves "a" over. A number too large for K is reported
        // through ec.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty())
            JsonError(path, "dictionary key \"" + text + "\" is not a decimal integer");
        return v;
    }
}

// The index sequence must run over the entries of kFields. The comma fold calls one lambda per
// entry from left to right, and the ordered JSON type keeps that order in the output.
template <class R, std::size_t... I>
Json RecordToJson(const R& record, std::index_sequence<I...>) {
    Json j = Json::object();
    (
        [&] {
            const auto& entry = std::get<I>(Layout<R>::kFields);
            using V = std::decay_t<typename std::decay_t<decltype(entry)>::Value>;
            j[std::string(entry.key)] = ToJsonValue<V>(entry.Get(record));
        }(),
        ...);
    return j;
}

// Fills an existing record in two passes: all the object's keys are checked first, so an unknown
// key throws before any field has been assigned.
template <class R, std::size_t... I>
void RecordFromJson(R& record, const Json& j, const JsonPath& path, std::index_sequence<I...>) {
    if (!j.is_object())
        JsonError(path, std::string("expected an object, found ") + JsonTypeName(j));
    for (const auto& item : j.items()) {
        // Write-only entries count as known too, which lets an object produced by RecordToJson be
        // read back.
        const bool known = ((std::get<I>(Layout<R>::kFields).key == item.key()) || ...);
        if (!known) JsonError(path.Key(item.key()), "the record has no such key");
    }
    // Every readable entry is assigned in key order; a missing key gives zero.
    (
        [&] {
            const auto& entry = std::get<I>(Layout<R>::kFields);
            using E = std::decay_t<decltype(entry)>;
            // A write-only entry is dropped at compile time, so its Set is not needed.
            if constexpr (E::kReadable) {
                using V = std::decay_t<typename E::Value>;
                const std::string key(entry.key);
                const auto it = j.find(key);
                // Only an absent key takes the zero value. A key present with null goes to
                // FromJsonValue, which accepts it for a text or an optional but rejects it for an
                // integer.
                if (it == j.end())
                    entry.Set(record, V{});
                else
                    entry.Set(record, FromJsonValue<V>(*it, path.Key(entry.key)));
            }
        }(),
        ...);
}

}  // namespace detail

template <class T>
Json ToJsonValue(const T& v) {
    // Tested first, so a JsonTraits specialisation overrides the built-in mapping of its type.
    if constexpr (detail::HasJsonTraits<T>::value) {
        return JsonTraits<T>::Write(v);
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
        return Json(v);
    } else if constexpr (std::is_enum_v<T>) {
        return Json(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_same_v<T, String>) {
        return v.IsNull() ? Json(nullptr) : Json(v.str());
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        return Json(platform::codec::Base64Encode(v));
    } else if constexpr (std::is_same_v<T, Array<std::uint8_t>>) {
        // Byte arrays must be matched before the general array branch, which would write a list of
        // numbers: the bytes 1, 2, 3 become "AQID" instead of [1,2,3].
        return v ? Json(platform::codec::Base64Encode(*v)) : Json(nullptr);
    } else if constexpr (IsArray<T>::value) {
        // A null array and an empty one stay distinct: the first is written as null, the second as
        // [].
        if (!v) return Json(nullptr);
        Json a = Json::array();
        for (const auto& x : *v) a.push_back(ToJsonValue<typename IsArray<T>::Element>(x));
        return a;
    } else if constexpr (IsOptional<T>::value) {
        return v ? ToJsonValue<typename IsOptional<T>::Element>(*v) : Json(nullptr);
    } else if constexpr (detail::IsSelectableList<T>::value) {
        if (!v) return Json(nullptr);
        Json a = Json::array();
        for (const auto& x : *v)
            a.push_back(ToJsonValue<typename detail::IsSelectableList<T>::Element>(x));
        return a;
    } else if constexpr (detail::IsSelectableDictionary<T>::value) {
        if (!v) return Json(nullptr);
        using Traits = detail::IsSelectableDictionary<T>;
        Json o = Json::object();
        for (const auto& pair : *v)
            o[detail::KeyText(pair.Key)] = ToJsonValue<typename Traits::Value>(pair.Value);
        return o;
    } else if constexpr (detail::IsClassRecord<T>::value) {
        using R = typename T::element_type;
        return v ? detail::RecordToJson(*v, std::make_index_sequence<KeyCount<R>()>{})
                 : Json(nullptr);
    } else {
        // Last resort: a type that matched nothing above must have a field table, or the build
        // stops with this message.
        static_assert(HasLayout<T>::value, "no JSON mapping for this type");
        return detail::RecordToJson(v, std::make_index_sequence<KeyCount<T>()>{});
    }
}

// The branches stand in the same order as in ToJsonValue, so that a type is read by the mapping
// that wrote it.
template <class T>
T FromJsonValue(const Json& j, const JsonPath& path) {
    if constexpr (detail::HasJsonTraits<T>::value) {
        return JsonTraits<T>::Read(j, path);
    } else if constexpr (std::is_same_v<T, bool>) {
        // Must come before the integral branch, since bool is an integral type as well. The
        // numbers 0 and 1 are not accepted in place of false and true.
        if (!j.is_boolean())
            JsonError(path, std::string("expected a boolean, found ") + j.type_name());
        return j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        return detail::ReadInteger<T>(j, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number())
            JsonError(path, std::string("expected a number, found ") + j.type_name());
        const double d = j.get<double>();
        if constexpr (std::is_same_v<T, float>) {
            // The check precedes the narrowing cast: 1e39 fits a double but not a float and is
            // rejected. Infinities and NaN skip it and are passed on by the cast.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                JsonError(path, std::to_string(d) + " is out of range for a float");
        }
        return static_cast<T>(d);
    } else if constexpr (std::is_enum_v<T>) {
        // The number is checked against the underlying type only; one that matches no enumerator
        // is kept as it is.
        return static_cast<T>(detail::ReadInteger<std::underlying_type_t<T>>(j, path));
    } else if constexpr (std::is_same_v<T, String>) {
        if (j.is_null()) return String();
        if (!j.is_string())
            JsonError(path, std::string("expected a string or null, found ") + j.type_name());
        return String(j.get<std::string>());
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>> ||
                         std::is_same_v<T, Array<std::uint8_t>>) {
        // Only the Array form can be null. For the plain vector, null falls through to the string
        // check and is an error.
        if constexpr (std::is_same_v<T, Array<std::uint8_t>>) {
            if (j.is_null()) return nullptr;
        }
        if (!j.is_string())
            JsonError(path, std::string("expected Base64 text, found ") + j.type_name());
        platform::codec::Bytes b;
        try {
            b = platform::codec::Base64Decode(j.get<std::string>());
        } catch (const platform::FormatException& e) {
            // Raised again through JsonError so that the message of the decoder gains the path of
            // the value.
            JsonError(path, e.what());
        }
        if constexpr (std::is_same_v<T, Array<std::uint8_t>>)
            return std::make_shared<std::vector<std::uint8_t>>(std::move(b));
        else
            return b;
    } else if constexpr (IsArray<T>::value) {
        if (j.is_null()) return nullptr;
        if (!j.is_array())
            JsonError(path, std::string("expected an array or null, found ") + j.type_name());
        auto out = std::make_shared<std::vector<typename IsArray<T>::Element>>();
        out->reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            out->push_back(FromJsonValue<typename IsArray<T>::Element>(j[i], path.Index(i)));
        return out;
    } else if constexpr (IsOptional<T>::value) {
        // Null is consumed here, before the element type sees it. Anything else is read as the
        // element under the same path, because an optional adds no level to the document.
        if (j.is_null()) return std::nullopt;
        return FromJsonValue<typename IsOptional<T>::Element>(j, path);
    } else if constexpr (detail::IsSelectableList<T>::value) {
        if (j.is_null()) return nullptr;
        if (!j.is_array())
            JsonError(path, std::string("expected an array or null, found ") + j.type_name());
        using U = typename detail::IsSelectableList<T>::Element;
        auto list = std::make_shared<SelectableList<U>>(static_cast<std::int32_t>(j.size()));
        for (std::size_t i = 0; i < j.size(); ++i) list->Add(FromJsonValue<U>(j[i], path.Index(i)));
        return list;
    } else if constexpr (detail::IsSelectableDictionary<T>::value) {
        if (j.is_null()) return nullptr;
        if (!j.is_object())
            JsonError(path, std::string("expected an object or null, found ") + j.type_name());
        using Traits = detail::IsSelectableDictionary<T>;
        using K = typename Traits::Key;
        using V = typename Traits::Value;
        auto dict =
            std::make_shared<SelectableDictionary<K, V>>(static_cast<std::int32_t>(j.size()));
        for (const auto& item : j.items()) {
            const JsonPath at = path.Key(item.key());
            // Parsed before the value is read, so a malformed key is reported ahead of any error
            // inside its value.
            K key = detail::KeyFromText<K>(item.key(), at);
            // Different texts can give the same integer key: "7" and "07" both parse to 7.
            if (dict->ContainsKey(key)) JsonError(at, "duplicate dictionary key");
            dict->Add(key, FromJsonValue<V>(item.value(), at));
        }
        return dict;
    } else if constexpr (detail::IsClassRecord<T>::value) {
        using R = typename T::element_type;
        if (j.is_null()) return nullptr;
        std::shared_ptr<R> record;
        // A record type that offers CreateForDecode is built through it, others by their default
        // constructor. RecordFromJson then overwrites every readable field, so only the other
        // members keep what construction gave them.
        if constexpr (HasCreateForDecode<R>::value)
            record = R::CreateForDecode();
        else
            record = std::make_shared<R>();
        detail::RecordFromJson(*record, j, path, std::make_index_sequence<KeyCount<R>()>{});
        return record;
    } else {
        static_assert(HasLayout<T>::value, "no JSON mapping for this type");
        // The braces value-initialise the record, so that fields RecordFromJson does not assign,
        // such as write-only ones, do not start out indeterminate.
        T record{};
        detail::RecordFromJson(record, j, path, std::make_index_sequence<KeyCount<T>()>{});
        return record;
    }
}

template <class T>
Json ToJson(const T& value) {
    return ToJsonValue<T>(value);
}

template <class T>
T FromJson(const Json& j) {
    // The temporary root path lives until the whole call returns, which the child paths pointing
    // to it rely on.
    return FromJsonValue<T>(j, JsonPath{});
}

// Parses the text first; a syntax error is a FormatException too.
template <class T>
T FromJsonText(std::string_view text) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // No field path exists yet at this stage; the parser's own message, which gives the
        // position in the text, is passed on instead.
        throw platform::FormatException(std::string("JSON: ") + e.what());
    }
    return FromJson<T>(j);
}

}  // namespace Tarvel::Formatters
