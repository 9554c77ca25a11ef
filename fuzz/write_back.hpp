// Writes any described record as JSON, as an object or as an array of its field values, so that
// the fuzzer can read back what it accepted.
#ifndef TARN_FUZZ_WRITE_BACK_HPP_
#define TARN_FUZZ_WRITE_BACK_HPP_

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "proto/json/read.hpp"
#include "proto/json/write.hpp"

namespace tarn::fuzz {

// Marks std::vector so that write_value writes it as a JSON array one element at a time; every
// other type that is not a string, bool or integer falls through to write_record.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Declared ahead because write_record and write_value call each other for nested records and
// vectors of records.
template <class V>
void write_value(std::string& out, const V& value, bool as_array);

template <class T>
void write_record(std::string& out, const T& record, bool as_array) {
  // Fields go out in the order of json::Describe<T>::fields; the array form drops the names, so it
  // reads back only while that order is the order the reader expects.
  out.push_back(as_array ? '[' : '{');
  bool first = true;
  const auto write_field = [&](const auto& field) {
    if (!first) out.push_back(',');
    first = false;
    if (!as_array) {
      json::append_string(out, field.name);
      out.push_back(':');
    }
    write_value(out, record.*(field.member), as_array);
  };
  std::apply([&](const auto&... fields) { (write_field(fields), ...); }, json::Describe<T>::fields);
  out.push_back(as_array ? ']' : '}');
}

template <class V>
void write_value(std::string& out, const V& value, bool as_array) {
  // bool is tested before is_integral because bool is integral and would otherwise be written as 1
  // or 0.
  if constexpr (std::is_same_v<V, std::string>) {
    json::append_string(out, value);
  } else if constexpr (std::is_same_v<V, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<V>) {
    out += std::to_string(value);
  } else if constexpr (IsVector<V>::value) {
    out.push_back('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out.push_back(',');
      write_value(out, value[i], as_array);
    }
    out.push_back(']');
  } else {
    write_record(out, value, as_array);
  }
}

template <class T>
std::string written(const T& record, bool as_array) {
  std::string out;
  write_record(out, record, as_array);
  return out;
}

}  // namespace tarn::fuzz

#endif  // TARN_FUZZ_WRITE_BACK_HPP_
