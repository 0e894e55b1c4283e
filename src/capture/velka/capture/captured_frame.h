#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace velka::capture {

inline constexpr const char* kJpegMimeType = "image/jpeg";

struct CapturedFrame {
  std::string image_base64;  // the encoded image, Base64 with padding
  std::string mime_type;
};

// A frame converted as an rvalue gives its text to the JSON value: a 4K
// frame's text is megabytes long.
inline void to_json(nlohmann::json& json, CapturedFrame&& frame) {
  json = {{"imageBase64", std::move(frame.image_base64)}, {"mimeType", std::move(frame.mime_type)}};
}

inline void to_json(nlohmann::json& json, const CapturedFrame& frame) { to_json(json, CapturedFrame(frame)); }

}  // namespace velka::capture
