#pragma once
// The field table of a record: one Layout<T> specialisation per record lists its
// keys in wire order. The generic record formatter (RecordFormatter.h) writes and
// reads every record from this one table, so each key list is written once.
//
//   template <> struct Layout<::Data::Animation> {
//       static constexpr bool kIsClass = false;   // true only for User
//       static constexpr auto kFields = std::make_tuple(
//           Field("Text", &::Data::Animation::Text),
//           Field("FunctionID", &::Data::Animation::FunctionID));
//   };
//
// Entry kinds:
//   Field(key, &R::member)        read into the member directly
//   Accessor(key, getter, setter) getter(const R&) -> V, setter(R&, V); setters
//                                 run in key order after the whole map is read
//   WriteOnly(key, getter)        written from getter(const R&), skipped on reading
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tarvel::Formatters {

template <class T>
struct Layout;  // specialised per record

template <class T, class = void>
struct HasLayout : std::false_type {};
template <class T>
struct HasLayout<T, std::void_t<decltype(Layout<T>::kFields)>> : std::true_type {};

template <class R, class M>
struct FieldEntry {
    using Record = R;
    using Value = M;
    static constexpr bool kReadable = true;
    std::string_view key;
    M R::*member;
    const M& Get(const R& r) const { return r.*member; }
    void Set(R& r, M v) const { r.*member = std::move(v); }
};

template <class R, class V, class G, class S>
struct AccessorEntry {
    using Record = R;
    using Value = V;
    static constexpr bool kReadable = true;
    std::string_view key;
    G getter;
    S setter;
    V Get(const R& r) const { return getter(r); }
    void Set(R& r, V v) const { setter(r, std::move(v)); }
};

template <class R, class V, class G>
struct WriteOnlyEntry {
    using Record = R;
    using Value = V;
    static constexpr bool kReadable = false;
    std::string_view key;
    G getter;
    V Get(const R& r) const { return getter(r); }
    void Set(R&, V) const {}
};

template <class R, class M>
constexpr FieldEntry<R, M> Field(std::string_view key, M R::*member) {
    return {key, member};
}

template <class R, class V, class G, class S>
constexpr AccessorEntry<R, V, G, S> Accessor(std::string_view key, G getter, S setter) {
    return {key, getter, setter};
}

template <class R, class V, class G>
constexpr WriteOnlyEntry<R, V, G> WriteOnly(std::string_view key, G getter) {
    return {key, getter};
}

template <class T>
constexpr std::size_t KeyCount() {
    return std::tuple_size_v<std::decay_t<decltype(Layout<T>::kFields)>>;
}

}  // namespace Tarvel::Formatters
