// Reading records from JSON, driven by a list of their fields.
//
// A record is described once:
//
//   template <> struct tarn::json::Describe<Marker> {
//     static constexpr std::string_view name = "Marker";  // "struct Marker", "struct Marker with 4 elements"
//     static constexpr auto fields = std::make_tuple(
//         tarn::json::field("version", &Marker::version),
//         tarn::json::optional_field("started", &Marker::started));
//   };
//
// and read with tarn::json::read<Marker>(text). A record is accepted as an object (members in any
// order, unknown keys skipped but checked, a repeated or missing field refused) or as an array of its
// field values in field order (optional fields at the end may be left out). Field types: std::string,
// std::uint64_t, std::uint32_t, bool, std::vector of a field type, and described records.
#ifndef TARN_PROTO_JSON_READ_HPP_
#define TARN_PROTO_JSON_READ_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "proto/json/error.hpp"
#include "proto/json/reader.hpp"

namespace tarn::json {

template <class T>
struct Describe;

template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;
  bool required;
};

// A field that must be present.
template <class T, class M>
constexpr auto field(std::string_view name, M T::*member) {
  return Field<T, M>{name, member, true};
}

// A field that may be missing; it is then value-initialised.
template <class T, class M>
constexpr auto optional_field(std::string_view name, M T::*member) {
  return Field<T, M>{name, member, false};
}

template <class T>
concept Described = requires {
  { Describe<T>::name } -> std::convertible_to<std::string_view>;
  Describe<T>::fields;
};

template <class T>
std::expected<T, Error> read(std::string_view text);

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Describe<T>::fields)>>;

template <class T>
std::string struct_expected() {
  return "struct " + std::string(Describe<T>::name);
}

template <class T>
std::string struct_with_elements() {
  if constexpr (field_count<T> == 1) return struct_expected<T>() + " with 1 element";
  return struct_expected<T>() + " with " + std::to_string(field_count<T>) + " elements";
}

template <class V>
std::expected<void, Error> read_value(Reader& reader, V& out);

// Index of the field named `key`, or the field count when there is none.
template <class T, std::size_t... I>
std::size_t field_index(std::string_view key, std::index_sequence<I...>) {
  std::size_t index = sizeof...(I);
  (void)((std::get<I>(Describe<T>::fields).name == key && (index = I, true)) || ...);
  return index;
}

template <class T, std::size_t... I>
std::expected<void, Error> read_field(Reader& reader, T& out, std::size_t index, std::index_sequence<I...>) {
  std::expected<void, Error> result;
  (void)((index == I &&
          (result = read_value(reader, out.*(std::get<I>(Describe<T>::fields).member)), true)) ||
         ...);
  return result;
}

template <class T, std::size_t... I>
std::expected<void, Error> read_members(Reader& reader, T& out, std::index_sequence<I...> indices) {
  std::array<bool, sizeof...(I)> seen{};
  Members members(reader);
  std::string key;
  for (;;) {
    auto more = members.next_key(key);
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) break;
    const std::size_t index = field_index<T>(key, indices);
    if (index < seen.size() && seen[index]) return std::unexpected(duplicate_field(key));
    if (auto colon = reader.read_colon(); !colon) return colon;
    if (index == seen.size()) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    seen[index] = true;
    if (auto value = read_field(reader, out, index, indices); !value) return value;
  }
  // The first required field in field order that did not occur; optional ones are value-initialised.
  std::expected<void, Error> result;
  (void)(([&] {
           const auto& f = std::get<I>(Describe<T>::fields);
           if (seen[I]) return false;
           if (f.required) {
             result = std::unexpected(missing_field(f.name));
             return true;
           }
           out.*(f.member) = {};
           return false;
         }()) ||
         ...);
  return result;
}

template <class T, std::size_t... I>
std::expected<void, Error> read_elements(Reader& reader, T& out, std::index_sequence<I...>) {
  Elements elements(reader);
  std::expected<void, Error> result;
  (void)(([&] {
           const auto& f = std::get<I>(Describe<T>::fields);
           auto more = elements.next();
           if (!more) {
             result = std::unexpected(std::move(more).error());
           } else if (*more) {
             result = read_value(reader, out.*(f.member));
           } else if (f.required) {
             result = std::unexpected(invalid_length(I, struct_with_elements<T>()));
           } else {
             out.*(f.member) = {};
           }
           return !result.has_value();
         }()) ||
         ...);
  return result;
}

template <class T>
std::expected<void, Error> read_record(Reader& reader, T& out) {
  const std::optional<char> next = reader.skip_whitespace();
  if (!next) return std::unexpected(reader.peek_error("EOF while parsing a value"));
  if (*next != '{' && *next != '[') return std::unexpected(reader.invalid_type_here(struct_expected<T>()));
  if (auto entered = reader.enter(); !entered) return entered;
  constexpr auto indices = std::make_index_sequence<field_count<T>>();
  auto body = *next == '{' ? read_members(reader, out, indices) : read_elements(reader, out, indices);
  reader.leave();
  // The closing bracket is read even after a refusal, which then stands where the reader stopped.
  auto closed = *next == '{' ? reader.end_object() : reader.end_array();
  if (!body) return std::unexpected(reader.fix_position(std::move(body).error()));
  return closed;
}

template <class E>
std::expected<void, Error> read_sequence(Reader& reader, std::vector<E>& out) {
  const std::optional<char> next = reader.skip_whitespace();
  if (!next) return std::unexpected(reader.peek_error("EOF while parsing a value"));
  if (*next != '[') return std::unexpected(reader.invalid_type_here("a sequence"));
  if (auto entered = reader.enter(); !entered) return entered;
  out.clear();
  Elements elements(reader);
  std::expected<void, Error> body;
  for (;;) {
    auto more = elements.next();
    if (!more) {
      body = std::unexpected(std::move(more).error());
      break;
    }
    if (!*more) break;
    E element{};
    if (body = read_value(reader, element); !body) break;
    out.push_back(std::move(element));
  }
  reader.leave();
  auto closed = reader.end_array();
  if (!body) return std::unexpected(reader.fix_position(std::move(body).error()));
  return closed;
}

template <class V>
std::expected<void, Error> read_value(Reader& reader, V& out) {
  if constexpr (std::is_same_v<V, std::string>) {
    auto text = reader.read_string();
    if (!text) return std::unexpected(std::move(text).error());
    out = std::move(*text);
  } else if constexpr (std::is_same_v<V, bool>) {
    auto value = reader.read_bool();
    if (!value) return std::unexpected(std::move(value).error());
    out = *value;
  } else if constexpr (std::is_same_v<V, std::uint64_t>) {
    auto value = reader.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64");
    if (!value) return std::unexpected(std::move(value).error());
    out = *value;
  } else if constexpr (std::is_same_v<V, std::uint32_t>) {
    auto value = reader.read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!value) return std::unexpected(std::move(value).error());
    out = static_cast<std::uint32_t>(*value);
  } else if constexpr (IsVector<V>::value) {
    return read_sequence(reader, out);
  } else {
    static_assert(Described<V>, "a field type must be a string, u64, u32, bool, vector or described record");
    return read_record(reader, out);
  }
  return {};
}

}  // namespace detail

// Reads `text` as exactly one value of type T (usually a described record); white space around it
// is allowed, anything else after it is "trailing characters".
template <class T>
std::expected<T, Error> read(std::string_view text) {
  Reader reader(text);
  T value{};
  if (auto ok = detail::read_value(reader, value); !ok) return std::unexpected(std::move(ok).error());
  if (auto end = reader.end(); !end) return std::unexpected(std::move(end).error());
  return value;
}

}  // namespace tarn::json

#endif  // TARN_PROTO_JSON_READ_HPP_
