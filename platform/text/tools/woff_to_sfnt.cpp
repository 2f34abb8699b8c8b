// Build-time tool: unpacks a WOFF 1.0 file into the TrueType/OpenType font it wraps,
// so that the font can be linked into the program as plain sfnt bytes.
//
//   woff_to_sfnt <in.woff> <out.ttf>
//
// Every offset and length is checked against the input before use; a malformed
// file stops the build with a message instead of producing a broken font.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads four bytes at `at` as a big-endian value, as WOFF and sfnt store them. It does no bounds
// check, so the caller must already have confirmed that `at + 3` lies inside `b`.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
std::uint16_t be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// Prints the message to stderr and returns 1, so `main` can `return fail(...)` and exit with a
// nonzero status.
int fail(const char* what) {
  std::fprintf(stderr, "woff_to_sfnt: %s\n", what);
  return 1;
}

// One 20-byte WOFF table directory record, with its five fields in file order.
struct Entry {
  std::uint32_t tag, offset, comp_length, orig_length, checksum;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: woff_to_sfnt <in.woff> <out.ttf>");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return fail("cannot open input");
  std::vector<std::uint8_t> woff{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  constexpr std::size_t header_size = 44;
  constexpr std::size_t entry_size = 20;
  // Checks the size first so that reading the signature and the header fields below stays inside
  // the buffer.
  if (woff.size() < header_size || be32(woff, 0) != 0x774F4646) return fail("not a WOFF file");
  const std::uint32_t flavor = be32(woff, 4);
  const std::uint16_t num_tables = be16(woff, 12);
  const std::uint32_t total_sfnt = be32(woff, 16);
  // The directory must fit after the 44-byte header. For example, 3 tables need 44 + 3 * 20 = 104
  // bytes.
  if (num_tables == 0 || header_size + std::size_t{num_tables} * entry_size > woff.size())
    return fail("table directory out of range");
  if (total_sfnt > (64u << 20)) return fail("font too large");

  std::vector<Entry> entries;
  // Counts the sfnt header (12 bytes) plus one 16-byte directory record per table. Each table then
  // adds its length padded to 4 bytes. The count uses 64 bits so the sum cannot wrap.
  std::uint64_t needed = 12 + std::uint64_t{num_tables} * 16;
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::size_t at = header_size + i * entry_size;
    Entry e{be32(woff, at), be32(woff, at + 4), be32(woff, at + 8), be32(woff, at + 12), be32(woff, at + 16)};
    if (std::uint64_t{e.offset} + e.comp_length > woff.size()) return fail("table data out of range");
    if (e.comp_length > e.orig_length) return fail("compressed table larger than original");
    // Rounds up to a multiple of 4. For example, a table with `orig_length` 5 takes 8 bytes.
    needed += (std::uint64_t{e.orig_length} + 3) & ~std::uint64_t{3};
    entries.push_back(e);
  }
  // This bound keeps every `memcpy` and `uncompress` below inside `sfnt`. Padding bytes stay zero
  // from the buffer's initialization.
  if (needed > total_sfnt) return fail("tables exceed the declared font size");

  std::vector<std::uint8_t> sfnt(total_sfnt, 0);
  put32(sfnt, 0, flavor);
  put16(sfnt, 4, num_tables);
  std::uint16_t entry_selector = 0;
  while ((2u << entry_selector) <= num_tables) ++entry_selector;
  const std::uint16_t search_range = static_cast<std::uint16_t>((1u << entry_selector) * 16);
  put16(sfnt, 6, search_range);
  put16(sfnt, 8, entry_selector);
  put16(sfnt, 10, static_cast<std::uint16_t>(num_tables * 16 - search_range));

  std::size_t data_at = 12 + std::size_t{num_tables} * 16;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::size_t dir = 12 + i * 16;
    put32(sfnt, dir, e.tag);
    put32(sfnt, dir + 4, e.checksum);
    put32(sfnt, dir + 8, static_cast<std::uint32_t>(data_at));
    put32(sfnt, dir + 12, e.orig_length);
    if (e.comp_length == e.orig_length) {
      std::memcpy(sfnt.data() + data_at, woff.data() + e.offset, e.orig_length);
    } else {
      // `out_len` starts as the space available and must come back as exactly `orig_length`.
      uLongf out_len = e.orig_length;
      if (uncompress(sfnt.data() + data_at, &out_len, woff.data() + e.offset, e.comp_length) != Z_OK ||
          out_len != e.orig_length)
        return fail("table does not inflate to its declared length");
    }
    data_at += (std::size_t{e.orig_length} + 3) & ~std::size_t{3};
  }
  // Drops any unused tail when `total_sfnt` exceeds the space the tables need.
  sfnt.resize(data_at);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sfnt.data()), static_cast<std::streamsize>(sfnt.size()));
  // This one state check also catches an output file that failed to open.
  if (!out) return fail("cannot write output");
  return 0;
}
