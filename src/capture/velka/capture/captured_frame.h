#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velka::capture {

inline constexpr const char* kJpegMimeType = "image/jpeg";

struct CapturedFrame {
  std::string image_base64;  // the encoded image, Base64 with padding
  std::string mime_type;
};

inline void to_json(nlohmann::json& json, const CapturedFrame& frame) {
  json = {{"imageBase64", frame.image_base64}, {"mimeType", frame.mime_type}};
}

}  // namespace velka::capture
