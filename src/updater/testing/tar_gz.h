/*
 * Builds small tar.gz archives in memory for tests. Each file becomes a 512-byte header followed
 * by its padded contents, two zero blocks close the tar, and the result is compressed in a single
 * pass. The header and tar steps can also be used alone to assemble unusual or broken archives.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velka::updater::testing {

// A ustar header for a regular file (type '0') or a directory (type '5').
inline std::string tar_header(const std::string& name, std::size_t size, char type = '0') {
  std::string header(512, '\0');
  // The name field is 100 bytes wide, so a longer name would run into the mode field.
  header.replace(0, name.size(), name);
  std::snprintf(header.data() + 100, 8, "%07o", 0755);
  std::snprintf(header.data() + 108, 8, "%07o", 0);
  std::snprintf(header.data() + 116, 8, "%07o", 0);
  // Eleven octal digits and a NUL fill the field: a size of 12 is stored as 00000000014.
  std::snprintf(header.data() + 124, 12, "%011zo", size);
  std::snprintf(header.data() + 136, 12, "%011o", 0);
  header[156] = type;
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  // The checksum is defined over the header with its own field read as eight spaces, so they go in
  // before the sum is taken.
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::snprintf(header.data() + 148, 8, "%06o", sum);
  header[155] = ' ';
  return header;
}

inline std::string tar(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out;
  for (const auto& [name, contents] : files) {
    out += tar_header(name, contents.size());
    out += contents;
    // The outer remainder turns a full block of padding into none: 70000 bytes get 144 more, while
    // 512 bytes get 0.
    out.append((512 - contents.size() % 512) % 512, '\0');
  }
  out.append(1024, '\0');
  return out;
}

inline std::vector<std::uint8_t> gzip(const std::string& data) {
  z_stream stream{};
  // Adding 16 to the window bits selects a gzip wrapper instead of a zlib one.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // The output is sized for the worst case because deflate is called just once and has to finish
  // in that call.
  std::vector<std::uint8_t> out(deflateBound(&stream, data.size()) + 64);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::vector<std::uint8_t> tar_gz(const std::vector<std::pair<std::string, std::string>>& files) {
  return gzip(tar(files));
}

}  // namespace velka::updater::testing
