// Text helpers of the hub link: lossy UTF-8 decoding, cutting by characters, status texts, JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qel::hub::detail {

// Decodes bytes as UTF-8: each maximal ill-formed subsequence becomes U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The first `count` characters (Unicode scalar values) of valid UTF-8 text; the whole text when
// it is shorter.
std::string first_characters(std::string_view utf8, std::size_t count);

// "{code} {reason phrase}", or "{code} <unknown status code>" for a code without a phrase.
std::string status_text(long code);

// Compact JSON text with object keys in ascending byte order.
std::string json_text(const nlohmann::json& value);

// Parses text as exactly one JSON value, white space around it allowed. On failure returns
// nothing and, when `error` is given, fills it with a one-line description.
std::optional<nlohmann::json> parse_json(std::string_view text, std::string* error = nullptr);

}  // namespace qel::hub::detail
