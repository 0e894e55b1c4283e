/*
 * Pulls one named regular file out of a tar.gz held in memory. The whole archive is decompressed
 * first, then the tar is walked header by header until the name matches, a zero block appears or
 * the data runs out. Damaged input and a missing entry both end in an ArchiveError.
 */
#include "velka/updater/update_archive.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace velka::updater {
namespace {

constexpr std::size_t kBlock = 512;

std::vector<std::uint8_t> gunzip(std::span<const std::uint8_t> archive) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw ArchiveError("the archive could not be unpacked");
  std::vector<std::uint8_t> out;
  stream.next_in = const_cast<Bytef*>(archive.data());
  stream.avail_in = static_cast<uInt>(archive.size());
  int status = Z_OK;
  while (status == Z_OK) {
    out.resize(out.size() + (1 << 20));
    // The resize may have moved the buffer, so the output pointer is worked out afresh from the
    // bytes produced so far. Input that stops early makes inflate run out of progress and return
    // something other than Z_OK, which ends the loop.
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    status = inflate(&stream, Z_NO_FLUSH);
  }
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (status != Z_STREAM_END) throw ArchiveError("the archive is not a complete gzip file");
  return out;
}

std::string header_text(const std::uint8_t* field, std::size_t size) {
  // A field that uses its full width has no NUL, in which case the search stops at the field's
  // end.
  const auto* end = std::find(field, field + size, 0);
  return {reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field)};
}

// Tar sizes are octal text (or base-256 for large files, which an
// executable never needs).
std::uint64_t header_size(const std::uint8_t* header) {
  std::uint64_t size = 0;
  for (const std::uint8_t c : header_text(header + 124, 12)) {
    if (c == ' ') continue;
    if (c < '0' || c > '7') throw ArchiveError("the archive is not a tar file");
    // The digits 00000000014 give 1 * 8 + 4 = 12. Twelve octal digits need at most 36 bits, so the
    // value cannot overflow.
    size = size * 8 + (c - '0');
  }
  return size;
}

bool is_zero_block(const std::uint8_t* block) {
  return std::all_of(block, block + kBlock, [](auto b) { return b == 0; });
}

}  // namespace

std::vector<std::uint8_t> extract_file_from_tar_gz(std::span<const std::uint8_t> archive, std::string_view name) {
  const auto tar = gunzip(archive);
  std::size_t offset = 0;
  while (offset + kBlock <= tar.size()) {
    const std::uint8_t* header = tar.data() + offset;
    if (is_zero_block(header)) break;
    const std::uint64_t size = header_size(header);
    const char type = static_cast<char>(header[156]);
    const std::string prefix = header_text(header + 345, 155);
    std::string path = header_text(header, 100);
    if (!prefix.empty()) path = prefix + "/" + path;
    if (path.starts_with("./")) path.erase(0, 2);
    offset += kBlock;
    // The loop condition keeps offset within the tar, so the subtraction cannot wrap. Passing this
    // check also bounds size for the rounding below.
    if (size > tar.size() - offset) throw ArchiveError("the archive is cut short");
    // Older tar files mark a regular file with a NUL type instead of '0'.
    if (path == name && (type == '0' || type == '\0')) {
      return {tar.begin() + static_cast<std::ptrdiff_t>(offset),
              tar.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }
    // Contents are padded to whole blocks: a size of 513 moves on by 1024, and a size of 0 by
    // nothing.
    offset += (size + kBlock - 1) / kBlock * kBlock;
  }
  throw ArchiveError("the archive holds no " + std::string(name));
}

}  // namespace velka::updater
