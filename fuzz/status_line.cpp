// The status-line reader of the hub link: any header line, with or without its line end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hub/status_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto code = qel::hub::detail::status_code(line);
  if (!code) return 0;
  // A code is only read from a status line, as its three digits after the first space.
  if (*code < 100 || *code > 999 || !line.starts_with("HTTP/")) __builtin_trap();
  if (line.substr(line.find(' ') + 1, 3) != std::to_string(*code)) __builtin_trap();
  // The same code written in a status line of its own reads back.
  if (qel::hub::detail::status_code("HTTP/1.1 " + std::to_string(*code) + " X\r\n") != code) __builtin_trap();
  return 0;
}
