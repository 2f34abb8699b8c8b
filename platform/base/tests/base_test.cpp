/*
 * Unit tests for the base helpers: digests and their hex text, the parallel loop, page population,
 * UUIDs, numeric casts, notices on a broken or closed standard error, trace capture, and UTF-8
 * encoding and decoding. The notice tests run in a forked child, so that redirecting or closing
 * standard error, and any signal it causes, stays out of the test process.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"
#include "base/memoria.h"
#include "base/paralelo.h"
#include "base/notice.h"
#include "base/numeric.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace {

// Compares against fixed reference digests of the empty input and of "abc".
TEST(Blake3, PublishedDigests) {
  EXPECT_EQ(base::hex(base::blake3(std::string_view{})),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(base::hex(base::blake3(std::string_view{"abc"})),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // A period of 251 does not line up with the 1000-byte pieces below nor with any power-of-two
  // size.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

TEST(Blake3, IncrementalEqualsOneShot) {
  // 1 << 20 bytes in 1000-byte pieces, so the last update carries the remaining 576 bytes.
  auto bytes = pattern(1 << 20);
  base::Blake3 hasher;
  for (std::size_t at = 0; at < bytes.size(); at += 1000) {
    std::size_t n = std::min<std::size_t>(1000, bytes.size() - at);
    hasher.update(std::span(bytes).subspan(at, n));
  }
  // The copy is taken before either digest is computed, so it must hold the full state fed so far.
  base::Blake3 copy = hasher;
  EXPECT_EQ(hasher.finalize(), base::blake3(bytes));
  EXPECT_EQ(copy.finalize(), base::blake3(bytes));
}

TEST(Blake3, AgreesWithB3sum) {
  // Skipped where the b3sum command is not on the path.
  if (std::system("command -v b3sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "b3sum is not installed";
  auto bytes = pattern(1 << 20);
  std::string path = testing::TempDir() + "blake3_pattern.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string command = "b3sum --no-names " + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  // The first 64 characters of b3sum's output line are the digest in lower-case hex.
  EXPECT_EQ(std::string(line, 64), base::hex(base::blake3(bytes)));
}

TEST(Blake3, HexReadsEitherCase) {
  auto digest = base::blake3(std::string_view{"abc"});
  std::string upper = base::hex(digest);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper-case digits must read back to the same digest.
  EXPECT_EQ(base::hash_from_hex(upper), digest);
  EXPECT_EQ(base::hash_from_hex(base::hex(digest)), digest);
  // 63 characters fail the length check; the next case fails on a 'g' in the last position.
  EXPECT_FALSE(base::hash_from_hex(upper.substr(1)));
  EXPECT_FALSE(base::hash_from_hex(std::string(63, '0') + "g"));
}

TEST(Paralelo, EveryIndexOnceOnNumberedThreads) {
  // With 0 tasks the vectors are empty and the task must never run.
  for (std::size_t cantidad : {0, 1, 7, 1000}) {
    SCOPED_TRACE(cantidad);
    std::vector<std::atomic<int>> veces(cantidad);
    std::vector<std::size_t> hilo_de(cantidad);
    base::en_paralelo(cantidad, [&](std::size_t i, std::size_t hilo) {
      ++veces[i];
      hilo_de[i] = hilo;
    });
    for (std::size_t i = 0; i < cantidad; ++i) {
      EXPECT_EQ(veces[i], 1) << i;
      // Every thread number must fall below the count hilos_para gives for that many tasks.
      EXPECT_LT(hilo_de[i], base::hilos_para(cantidad)) << i;
    }
  }
}

// Bringing pages in never changes what they hold, nor the bytes around a range
// that starts or ends inside a page.
TEST(Memoria, PoblarKeepsEveryByte) {
  std::vector<std::uint8_t> bytes = pattern(3 << 20);
  const std::vector<std::uint8_t> antes = bytes;
  // Starting at byte 100 and stopping 4900 bytes short of the end leaves partial pages at both
  // ends, which poblar must leave alone.
  base::poblar(bytes.data() + 100, bytes.size() - 5000);
  // Ten bytes hold no whole page, and zero bytes none at all, so these request nothing.
  base::poblar(bytes.data(), 10);
  base::poblar(bytes.data(), 0);
  EXPECT_TRUE(bytes == antes);
  // Reserved room that is brought in reads as zeros once it is made part of the vector.
  std::vector<std::uint8_t> nuevo;
  nuevo.reserve(8 << 20);
  // Brings in the whole reserved capacity; resize then writes zeros into every element, which the
  // count checks.
  base::poblar(nuevo.data(), nuevo.capacity());
  nuevo.resize(8 << 20);
  EXPECT_EQ(std::count(nuevo.begin(), nuevo.end(), 0), static_cast<std::ptrdiff_t>(nuevo.size()));
}

TEST(Uuid, VersionVariantAndText) {
  std::set<base::Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    auto id = base::Uuid::v4();
    EXPECT_EQ(id.bytes[6] >> 4, 4);
    EXPECT_EQ(id.bytes[8] >> 6, 0b10);
    std::string text = id.text();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[8], '-');
    // Offset 14 is the first digit of byte 6 (12 digits and 2 hyphens come before it), the version
    // digit.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(base::Uuid::parse(text), id);
    seen.insert(id);
  }
  // A thousand ids, all distinct.
  EXPECT_EQ(seen.size(), 1000u);
  // Both texts are malformed and parse must refuse them.
  EXPECT_FALSE(base::Uuid::parse("00000000-0000-0000-0000-00000000000"));
  EXPECT_FALSE(base::Uuid::parse("000000000000-0000-0000-000000000000"));
  // Upper-case input is read, and text() writes it back in lower case.
  EXPECT_EQ(base::Uuid::parse("00010203-0405-0607-0809-0A0B0C0D0E0F")->text(),
            "00010203-0405-0607-0809-0a0b0c0d0e0f");
}

TEST(Numeric, RoundingTable) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float in; int out; };
  // 0.5 rounds away to 1; -0.5 rounds to -1 and saturates to 0; 255.4 rounds to 255; infinities
  // saturate.
  std::vector<Case> cases = {{0.5f, 1}, {254.5f, 255}, {-3.0f, 0}, {nan, 0}, {inf, 255},
                             {-inf, 0}, {1.49f, 1}, {255.4f, 255}, {300.0f, 255}, {-0.5f, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(base::to_u8(c.in), c.out);
  }
  // 0.5 scales to 127.5, which rounds away from zero to 128.
  EXPECT_EQ(base::unit_to_u8(0.5f), 128);  // 127.5 rounds away from zero
  EXPECT_EQ(base::unit_to_u8(2.0f), 255);
  EXPECT_EQ(base::unit_to_u8(nan), 0);
  EXPECT_EQ(base::round_cast<int>(-2.5), -3);
  EXPECT_EQ(base::round_cast<std::int32_t>(1e20f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(base::round_cast<std::int32_t>(-1e20f), std::numeric_limits<std::int32_t>::min());
  // 9.3e18 is above the int64 maximum of about 9.22e18, so it saturates.
  EXPECT_EQ(base::saturate_cast<std::int64_t>(9.3e18f), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(base::saturate_cast<std::uint32_t>(-1.0), 0u);
  // saturate_cast truncates toward zero: -2.7 gives -2, not -3.
  EXPECT_EQ(base::saturate_cast<int>(-2.7), -2);
  EXPECT_EQ(base::saturate_cast<std::int64_t>(inf), std::numeric_limits<std::int64_t>::max());
}

// A child whose standard error is a pipe with no reader: the first notice
// meets EPIPE, later ones are silent, and the process runs on to exit 0.
TEST(Notice, BrokenPipeSilencesAndSurvives) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With the read end closed before fork, no process holds a reader, so the child's writes fail
  // with EPIPE.
  close(fds[0]);  // no reader anywhere
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    base::notice("test: ", "first");
    bool first = base::notices_silenced();
    base::notice("test: ", "second");
    // Exit code 7 reports that a notice was not silenced; death by SIGPIPE shows up instead as a
    // signal in the parent.
    _exit(first && base::notices_silenced() ? 0 : 7);
  }
  // The parent drops its write end; only the child's copy remains.
  close(fds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Notice, ClosedStandardErrorKeepsRunning) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writes to the closed descriptor fail with EBADF, not EPIPE, so notices stay unsilenced and
    // the process continues.
    close(STDERR_FILENO);
    base::notice("test: ", "into the void");
    base::notice("test: ", "again");
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Trace, CaptureSeesEventsFromAnyThread) {
  // No sink is installed at this point, so the event is dropped.
  base::trace::warn("nobody", "dropped");  // no sink: nothing happens
  base::trace::Capture capture;
  base::trace::warn("fesk_config", "bad layer", {{"path", "/x"}});
  std::thread([] { base::trace::emit({base::trace::Level::Info, "t", "from a thread", {}}); }).join();
  auto events = capture.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, "fesk_config");
  EXPECT_EQ(events[0].fields[0].second, "/x");
  // Of the two events only one is Warn; the thread's event is Info.
  EXPECT_EQ(capture.at_level(base::trace::Level::Warn).size(), 1u);
}

// Each encoded length's first and last code point, and the values UTF-8 cannot carry.
TEST(Utf8, AppendsEveryLengthAndReplacesWhatCannotBeEncoded) {
  struct Case {
    char32_t c;
    const char* hex;
  };
  // Values on each side of every length boundary and of the surrogate range; the surrogates,
  // U+110000 and 0xFFFFFFFF all come out as U+FFFD, whose bytes are efbfbd.
  const std::vector<Case> cases = {
      {0x00, "00"},           {0x7F, "7f"},          {0x80, "c280"},       {0x7FF, "dfbf"},
      {0x800, "e0a080"},      {0xD7FF, "ed9fbf"},    {0xD800, "efbfbd"},   {0xDFFF, "efbfbd"},
      {0xE000, "ee8080"},     {0xFFFF, "efbfbf"},    {0x10000, "f0908080"}, {0x10FFFF, "f48fbfbf"},
      {0x110000, "efbfbd"},   {0xFFFFFFFF, "efbfbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    // A leading 'x' checks that appending keeps what the string already holds.
    std::string out = "x";
    base::append_utf8(out, c.c);
    std::string hex;
    for (std::size_t i = 1; i < out.size(); ++i) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(out[i]));
      hex += byte;
    }
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(hex, c.hex);
  }
}

// Every well-formed length decodes to its value; every malformed sequence is one U+FFFD that
// takes its lead byte and the stray continuation bytes after it.
TEST(Utf8, DecodesWellFormedAndReplacesEachMalformedRunOnce) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  // In the last case 0xE2 is followed by '(', not a continuation byte, so it is one U+FFFD alone;
  // then '(' decodes; then the stray 0xA1 is a second U+FFFD.
  const std::vector<Case> cases = {
      {"", U""},
      {"a\xC3\xA9", U"a\u00E9"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600"},
      {"\x80\x80x", U"\uFFFDx"},                 // stray continuation bytes: one char
      {"\xC3", U"\uFFFD"},                       // truncated at the end
      {"\xE2\x82x", U"\uFFFDx"},                 // truncated before ASCII
      {"\xC0\xAF", U"\uFFFD"},                   // overlong
      {"\xED\xA0\x80", U"\uFFFD"},               // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},           // past U+10FFFF
      {"\xFF\xC3\xA9", U"\uFFFD\u00E9"},         // invalid lead, then a good char
      {"\xE2\x28\xA1", U"\uFFFD(\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(base::decode_utf8_all(c.in), c.out);
    EXPECT_EQ(base::utf8_char_count(c.in), c.out.size());
    std::string back;
    for (char32_t ch : c.out) base::append_utf8(back, ch);
    // Byte offsets of chars agree with the decoder's sizes.
    std::size_t at = 0;
    for (std::size_t k = 0; k < c.out.size(); ++k) {
      EXPECT_EQ(base::utf8_byte_of_char(c.in, k), at);
      at += base::decode_utf8(c.in, at).size;
    }
    // Asking for a char past the end gives the byte length.
    EXPECT_EQ(base::utf8_byte_of_char(c.in, c.out.size() + 3), c.in.size());
  }
}

}  // namespace
