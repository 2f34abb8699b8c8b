/*
 * Checks the HAL's environment switches, simulated device loss and the notice printer against
 * tables of inputs and expected results. Parsers are fed text directly. Getters, the process-wide
 * device-loss counter and the printer's mute state run inside in_child, so the environment changes
 * and per-process state they touch stay out of the test process. Output checks capture standard
 * error around a call and compare it byte for byte.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brisole_hal/aviso.h"
#include "brisole_hal/device_loss.h"
#include "brisole_hal/switches.h"
#include "support.h"

namespace brisole_hal {
namespace {

using OptText = std::optional<std::string_view>;
using test_support::capture_stderr;
using test_support::in_child;

TEST(Switches, FrameCountTable) {
  struct Case {
    OptText value;
    std::optional<std::uint64_t> expected;
  };
  // Only an exact "0", an empty value or no value turns the count off. "2" and "+30" (digits with
  // at most one leading plus) are taken. Everything else falls back to the default passed in,
  // including "1", "00", padding, decimals, doubled signs and values past 2^64−1.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt}, {"", std::nullopt}, {"0", std::nullopt},
      {"00", 60}, {"1", 60}, {"+1", 60}, {"abc", 60}, {" 30", 60}, {"30 ", 60}, {"-5", 60},
      {"+30", 30}, {"2", 2}, {"++2", 60}, {"+", 60}, {"3.0", 60},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", 60},  // one past the 64-bit range
      {"99999999999999999999999", 60},
  };
  for (const Case& c : cases) {
    // Quotes the value so that an empty string and an unset value read differently in failure
    // output.
    SCOPED_TRACE(c.value ? std::string("\"") + std::string(*c.value) + "\"" : "unset");
    EXPECT_EQ(frame_count_switch(c.value, 60), c.expected);
  }
  // The fallback is the caller's default rather than a fixed 60, while off stays off whatever the
  // default.
  EXPECT_EQ(frame_count_switch("x", 120), 120u);
  EXPECT_EQ(frame_count_switch("", 120), std::nullopt);
}

TEST(Switches, ThresholdTable) {
  struct Case {
    OptText value;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The whole text must parse as a decimal floating-point number with optional sign and exponent,
  // or an inf/infinity spelling. Overflow becomes infinity (1e999) and underflow becomes 0
  // (1e-999). Hex, digit separators, surrounding spaces and partial words fall back to the
  // default.
  const std::vector<Case> cases = {
      {std::nullopt, 100.0}, {"", 100.0}, {"abc", 100.0}, {" 50", 100.0}, {"50 ", 100.0},
      {"250.5", 250.5}, {"-1", -1.0}, {"0", 0.0}, {"+7", 7.0}, {"1e2", 100.0}, {"2.5E-1", 0.25},
      {".5", 0.5}, {"5.", 5.0}, {"inf", inf}, {"-Infinity", -inf}, {"1e999", inf},
      {"1e-999", 0.0}, {"1e", 100.0}, {".", 100.0}, {"0x10", 100.0}, {"1_000", 100.0},
      {"--1", 100.0}, {"infinit", 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string("\"") + std::string(*c.value) + "\"" : "unset");
    EXPECT_EQ(threshold_switch(c.value, 100.0), c.expected);
  }
  // NaN is accepted as a value rather than falling back, and needs isnan because NaN never
  // compares equal.
  EXPECT_TRUE(std::isnan(threshold_switch("NaN", 100.0)));
  // With no value the default comes back exactly, which the view-threshold getter below relies on.
  EXPECT_EQ(threshold_switch(std::nullopt, 16.666666666666668), 16.666666666666668);
}

TEST(Switches, PresenceIsOnForAnyValue) {
  EXPECT_FALSE(presence_switch(std::nullopt));
  // Unlike the count and threshold switches, presence ignores the text: even an empty or "0" value
  // turns it on.
  for (std::string_view v : {"", "0", "false", "1"}) EXPECT_TRUE(presence_switch(v)) << v;
}

TEST(Switches, EnvironmentReadingRefusesInvalidUtf8) {
  ::setenv("BRISOLE_TEST_UTF8_OK", "caf\xC3\xA9", 1);
  ::setenv("BRISOLE_TEST_UTF8_BAD", "caf\xE9", 1);
  // A well-formed value comes back unchanged; a malformed one reads as unset, the same as a
  // variable that was never set.
  EXPECT_EQ(read_env("BRISOLE_TEST_UTF8_OK"), "caf\xC3\xA9");
  EXPECT_EQ(read_env("BRISOLE_TEST_UTF8_BAD"), std::nullopt);
  EXPECT_EQ(read_env("BRISOLE_TEST_NEVER_SET"), std::nullopt);
  // Each of these byte strings must be rejected by the validator on its own.
  for (std::string_view bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
    EXPECT_FALSE(valid_utf8(bad));
}

TEST(Switches, GettersReadOnceAndKeepTheirValue) {
  // The getters run in a child so the values they cache and the variables set here never reach the
  // test process; each failed check returns its own code.
  int rc = in_child([] {
    ::setenv("BRISOLE_PERF", "+30", 1);
    ::setenv("BRISOLE_BOUNDARY_HINT", "x", 1);
    ::setenv("BRISOLE_SKIP", "0", 1);
    ::setenv("BRISOLE_UI_SLOW_MS", "250.5", 1);
    ::unsetenv("BRISOLE_UI_SLOW_VIEW_MS");
    ::unsetenv("BRISOLE_OVER_OFF");
    if (perf::interval() != 30u) return 1;
    // An unparsable count falls back to this getter's default of 120 rather than turning it off.
    if (perf::boundary_hint() != 120u) return 2;
    // Skip is a presence switch, so "0" still enables it.
    if (!handle_redraw::skip_habilitado()) return 3;
    if (vigia::umbral_ms() != 250.5) return 4;
    // With its variable unset the view threshold keeps its default of 16.666666666666668 ms.
    if (vigia::umbral_view_ms() != 16.666666666666668) return 5;
    if (handle_redraw::over_off()) return 6;
    // Later changes have no effect on the cached cells.
    ::setenv("BRISOLE_PERF", "0", 1);
    ::setenv("BRISOLE_OVER_OFF", "1", 1);
    if (perf::interval() != 30u) return 7;
    if (handle_redraw::over_off()) return 8;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

TEST(DeviceLoss, PeriodTable) {
  struct Case {
    OptText value;
    std::optional<std::uint64_t> expected;
  };
  // A period needs a whole positive number within 64 bits after padding is trimmed at both ends.
  // Zero, negatives, overflow, words and an inner space ("2 0") leave it unset, and a leading plus
  // is allowed.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt}, {"0", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt},
      {"18446744073709551616", std::nullopt}, {"abc", std::nullopt}, {"+2", 2}, {" 2 ", 2},
      {"\t300\n", 300}, {"\xC2\xA0" "5\xE3\x80\x80", 5}, {"2 0", std::nullopt}, {"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string("\"") + std::string(*c.value) + "\"" : "unset");
    EXPECT_EQ(device_loss_period(c.value), c.expected);
  }
}

TEST(DeviceLoss, TripCountsEveryAcquireOfTheProcess) {
  // Two surfaces acquiring alternately share the counter: with period 2 the
  // loss falls on every even-numbered call, whichever surface makes it.
  int rc = in_child([] {
    ::setenv("BRISOLE_SIMULATE_DEVICE_LOSS", " +2 ", 1);
    std::vector<bool> got;
    for (int i = 0; i < 6; ++i) got.push_back(simulate_device_loss_trip());
    // With period 2 the pattern alternates off, on: the 2nd, 4th and 6th calls trip.
    return got == std::vector<bool>{false, true, false, true, false, true} ? 0 : 1;
  });
  EXPECT_EQ(rc, 0);
  // Period "0" means no simulated loss, so none of the five calls may trip.
  rc = in_child([] {
    ::setenv("BRISOLE_SIMULATE_DEVICE_LOSS", "0", 1);
    for (int i = 0; i < 5; ++i)
      if (simulate_device_loss_trip()) return 1;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

TEST(DeviceLoss, CallbacksMarkTheDeviceAndWriteTheirNotices) {
  // The lost flag is process state, so it is cleared before, between and after cases to keep them
  // independent of each other and of other tests.
  limpiar_device_perdido();
  struct Case {
    DeviceLostReason reason;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {DeviceLostReason::Unknown, "brisole-hal: DEVICE PERDIDO (Unknown): se fue\n"},
      {DeviceLostReason::Destroyed, "brisole-hal: DEVICE PERDIDO (Destroyed): se fue\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    limpiar_device_perdido();
    EXPECT_FALSE(device_perdido());
    // The notice is one line carrying the reason's name and the message, and the call also sets
    // the lost flag.
    EXPECT_EQ(capture_stderr([&] { on_device_lost(c.reason, "se fue"); }), c.expected);
    EXPECT_TRUE(device_perdido());
  }
  limpiar_device_perdido();
  // An uncaptured error only writes its notice; the check below shows it leaves the flag clear.
  EXPECT_EQ(capture_stderr([] { on_uncaptured_error("Validation Error: x"); }),
            "brisole-hal: error wgpu no capturado (no fatal, ignorado): Validation Error: x\n");
  EXPECT_FALSE(device_perdido());
}

TEST(Aviso, BrokenPipeMutesForGoodAndTheProcessGoesOn) {
  // Runs in a child because it rewires descriptor 2 and leaves the printer muted for the rest of
  // that process.
  int rc = in_child([] {
    int fds[2];
    if (::pipe(fds) != 0) return 10;
    ::close(fds[0]);  // nobody reads: writes meet a broken pipe
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    if (aviso::enmudecido()) return 1;
    // This first write meets the broken pipe; the process must survive it, and the printer must
    // then be muted.
    aviso::escribir("brisole-hal: primero");
    if (!aviso::enmudecido()) return 2;
    // A working standard error later receives nothing: the printer stays muted.
    int again[2];
    if (::pipe(again) != 0) return 11;
    ::dup2(again[1], 2);
    ::close(again[1]);
    aviso::escribir("brisole-hal: segundo");
    ::close(2);
    char buf[64];
    // Descriptor 2 and the pipe's other write end are both closed, so read returns 0 at end of
    // file only if the second notice was never written.
    if (::read(again[0], buf, sizeof buf) != 0) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0) << "the child died of a signal (-1) or saw a notice it should not";

  // Standard error closed outright loses the notice but mutes nothing.
  rc = in_child([] {
    ::close(2);
    // Writing to a closed descriptor fails, yet only a broken pipe mutes the printer.
    aviso::escribir("brisole-hal: perdido");
    return aviso::enmudecido() ? 1 : 0;
  });
  EXPECT_EQ(rc, 0);
}

TEST(Aviso, LinesFromSeveralThreadsNeverInterleave) {
  const std::string line(100, 'x');
  // Four threads each write 100 lines of 100 characters at the same time.
  std::string out = capture_stderr([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) aviso::escribir(line);
      });
    for (auto& th : threads) th.join();
  });
  // Every notice adds exactly one newline, so 400 notices of 101 bytes give 40,400 bytes.
  ASSERT_EQ(out.size(), 400 * (line.size() + 1));
  // Each 101-byte slot must hold one whole line; a torn write would leave a stray newline or
  // missing characters in some slot.
  for (std::size_t at = 0; at < out.size(); at += line.size() + 1)
    ASSERT_EQ(out.substr(at, line.size() + 1), line + "\n") << at;
}

TEST(Aviso, OneLinePerNotice) {
  EXPECT_EQ(capture_stderr([] {
              aviso::escribir("brisole-ui: uno");
              // An empty notice still produces its newline, so the output ends with an empty
              // second line.
              aviso::escribir("");
            }),
            "brisole-ui: uno\n\n");
}

}  // namespace
}  // namespace brisole_hal
