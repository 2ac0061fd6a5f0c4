#pragma once
// Member counts of enumerations whose values run from 0 without gaps. A stored
// state number is checked against it before it is read as the enumeration
// (UserItem::ToState); each such enumeration specialises it where it is declared.
#include <cstdint>
#include <type_traits>

namespace Data {

template <class E>
struct EnumMemberCount;  // : std::integral_constant<std::int32_t, N>

template <class E, class = void>
struct HasEnumMemberCount : std::false_type {};
template <class E>
struct HasEnumMemberCount<E, std::void_t<decltype(EnumMemberCount<E>::value)>> : std::true_type {};

}  // namespace Data
