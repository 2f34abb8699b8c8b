/*
 * Parses SVG path data into a BezPath in one left-to-right pass of a Parser over the text. run
 * reads a command letter, then reads argument groups for it until no number follows, which gives
 * implicit repeats; number, flag and pair consume input and fail at the current byte offset. The
 * parser tracks the current point, the sub-path start, the last control point and the last
 * command, which relative coordinates, smooth curves and closes depend on. The first error ends
 * the parse and is returned in place of the path.
 */
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "geometry/path.h"

namespace geometry {

std::string SvgPathError::display() const {
  return "invalid SVG path data at byte " + std::to_string(offset) + ": " + reason;
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::expected<BezPath, SvgPathError> run();

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void skip_space() {
    while (i_ < s_.size() && is_space(s_[i_])) ++i_;
  }
  // At most one comma, with any spaces around it.
  void skip_comma_space() {
    skip_space();
    if (i_ < s_.size() && s_[i_] == ',') {
      ++i_;
      skip_space();
    }
  }
  // Only peeks after skipping spaces; a separating comma was already consumed at the end of the
  // previous group.
  bool at_number_start() {
    skip_space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    return is_digit(c) || c == '-' || c == '+' || c == '.';
  }
  // The offset is i_ at the time of the call, so the caller chooses where the error points by when
  // it fails.
  std::unexpected<SvgPathError> fail(std::string reason) {
    return std::unexpected(SvgPathError{std::move(reason), i_});
  }

  std::expected<double, SvgPathError> number();
  std::expected<bool, SvgPathError> flag();
  std::expected<Point, SvgPathError> pair() {
    auto x = number();
    if (!x) return std::unexpected(x.error());
    auto y = number();
    if (!y) return std::unexpected(y.error());
    return Point{*x, *y};
  }
  // Starts a new sub-path at the current point when the last one was closed.
  void begin_segment() {
    // need_move_ is set only by Z and cleared by an explicit move or here.
    if (need_move_) {
      path_.move_to(current_);
      need_move_ = false;
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  BezPath path_;
  // current_ is the pen position; start_ is where the last move began, restored by Z.
  Point current_, start_;
  // Absolute second control of the last C or S, or the control of the last Q or T, for reflection
  // by S and T.
  Point last_control_;
  // Upper-case command letter; the repeats of a move are recorded as 'L'.
  char last_command_ = 0;
  bool need_move_ = false;
};

std::expected<double, SvgPathError> Parser::number() {
  skip_comma_space();
  std::size_t begin = i_;
  std::size_t j = i_;
  // The token is scanned by hand to find its end: optional sign, digits with at most one dot,
  // optional exponent. So "-.5.5e1" splits into -0.5 and 5, since the second dot starts a new
  // number.
  if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
  std::size_t digits = 0;
  while (j < s_.size() && is_digit(s_[j])) ++j, ++digits;
  if (j < s_.size() && s_[j] == '.') {
    ++j;
    while (j < s_.size() && is_digit(s_[j])) ++j, ++digits;
  }
  // A sign or a lone dot without digits is no number; i_ is still at the token's start, which
  // becomes the offset.
  if (digits == 0) return fail("expected a number");
  if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
    std::size_t exp_digits = 0;
    while (k < s_.size() && is_digit(s_[k])) ++k, ++exp_digits;
    // The error points at the 'e': "M1e 2" fails at byte 2.
    if (exp_digits == 0) {
      i_ = j;
      return fail("expected exponent digits");
    }
    j = k;
  }
  // std::from_chars rejects a leading '+', so it is skipped; digits > 0 guarantees s_[begin]
  // exists.
  std::size_t from = begin + (s_[begin] == '+' ? 1 : 0);
  double value = 0;
  auto res = std::from_chars(s_.data() + from, s_.data() + j, value);
  // from_chars leaves value unchanged when out of range, so strtod re-reads the token to tell a
  // tiny value from a huge one.
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow is a zero; overflow is an error below.
    double probe = std::strtod(std::string(s_.substr(from, j - from)).c_str(), nullptr);
    value = probe;
  } else if (res.ec != std::errc() || res.ptr != s_.data() + j) {
    return fail("expected a number");
  }
  // Overflow reads as infinity and is refused at the token's start: "M1e999 0" fails at byte 1.
  if (!std::isfinite(value)) return fail("number out of range");
  i_ = j;
  return value;
}

std::expected<bool, SvgPathError> Parser::flag() {
  skip_comma_space();
  // Reads exactly one character, so compact flags such as "11" followed by a number parse as two
  // flags.
  if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) return s_[i_++] == '1';
  return fail("expected an arc flag 0 or 1");
}

std::expected<BezPath, SvgPathError> Parser::run() {
  skip_space();
  // Blank data is an empty path, not an error.
  if (i_ >= s_.size()) return BezPath{};
  char first = s_[i_];
  if (first != 'M' && first != 'm') return fail("path data must start with a move");
  while (true) {
    skip_space();
    if (i_ >= s_.size()) break;
    char cmd = s_[i_];
    if (!std::isalpha(static_cast<unsigned char>(cmd))) return fail("expected a command");
    if (std::string_view("MLHVCSQTAZmlhvcsqtaz").find(cmd) == std::string_view::npos)
      return fail(std::string("unknown command '") + cmd + "'");
    ++i_;
    // Lower case makes each argument group relative to the current point.
    bool rel = std::islower(static_cast<unsigned char>(cmd));
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    // Z takes no arguments; the next drawing command reopens a sub-path at start_ through
    // begin_segment.
    if (up == 'Z') {
      path_.close_path();
      current_ = start_;
      need_move_ = true;
      last_command_ = 'Z';
      // A number right after Z is no repeat: the loop then meets a non-letter and fails.
      skip_comma_space();
      continue;
    }
    bool first_set = true;
    do {
      // Recomputed for each group, so each relative group is relative to where the previous one
      // ended.
      Point base = rel ? current_ : Point{};
      switch (up) {
        case 'M': {
          auto p = pair();
          if (!p) return std::unexpected(p.error());
          Point to = *p + base;
          // Only the first pair of an M moves; later pairs draw lines. Example: "m10,20 5,5" moves
          // to (10,20) and draws a line to (15,25).
          if (first_set) {
            path_.move_to(to);
            start_ = to;
            need_move_ = false;
          } else {
            begin_segment();
            path_.line_to(to);
          }
          current_ = to;
          break;
        }
        case 'L': {
          auto p = pair();
          if (!p) return std::unexpected(p.error());
          begin_segment();
          current_ = *p + base;
          path_.line_to(current_);
          break;
        }
        case 'H':
        case 'V': {
          auto v = number();
          if (!v) return std::unexpected(v.error());
          begin_segment();
          if (up == 'H') current_.x = *v + base.x;
          else current_.y = *v + base.y;
          path_.line_to(current_);
          break;
        }
        case 'C':
        case 'S': {
          Point c1;
          if (up == 'C') {
            auto p = pair();
            if (!p) return std::unexpected(p.error());
            c1 = *p + base;
          } else {
            // S reflects the previous C or S second control about the current point, otherwise
            // uses the current point. Example: after C1 2 3 4 5 6, S gives 2·(5,6) − (3,4) =
            // (7,8).
            c1 = (last_command_ == 'C' || last_command_ == 'S') ? current_ * 2.0 - last_control_
                                                                 : current_;
          }
          auto c2 = pair();
          if (!c2) return std::unexpected(c2.error());
          auto to = pair();
          if (!to) return std::unexpected(to.error());
          begin_segment();
          // Stored absolute, so a later reflection is right even for a relative S.
          last_control_ = *c2 + base;
          current_ = *to + base;
          path_.curve_to(c1, last_control_, current_);
          break;
        }
        case 'Q':
        case 'T': {
          Point c;
          if (up == 'Q') {
            auto p = pair();
            if (!p) return std::unexpected(p.error());
            c = *p + base;
          } else {
            // T reflects the previous Q or T control the same way; after Q1 1 2 0, T gives 2·(2,0)
            // − (1,1) = (3,-1).
            c = (last_command_ == 'Q' || last_command_ == 'T') ? current_ * 2.0 - last_control_
                                                                : current_;
          }
          auto to = pair();
          if (!to) return std::unexpected(to.error());
          begin_segment();
          // The reflected control is kept, so a chain of T commands keeps reflecting.
          last_control_ = c;
          current_ = *to + base;
          path_.quad_to(c, current_);
          break;
        }
        case 'A': {
          auto rx = number();
          if (!rx) return std::unexpected(rx.error());
          auto ry = number();
          if (!ry) return std::unexpected(ry.error());
          auto rot = number();
          if (!rot) return std::unexpected(rot.error());
          auto large = flag();
          if (!large) return std::unexpected(large.error());
          auto sweep = flag();
          if (!sweep) return std::unexpected(sweep.error());
          auto to = pair();
          if (!to) return std::unexpected(to.error());
          begin_segment();
          Point end = *to + base;
          // The arc starts at current_, before it is moved to the end below.
          append_svg_arc(path_, current_, *rx, *ry, *rot, *large, *sweep, end);
          current_ = end;
          break;
        }
      }
      // Recorded after each group, so repeats of S and T reflect the control of the group before
      // them.
      last_command_ = up == 'M' ? 'L' : up;
      first_set = false;
      skip_comma_space();
    } while (at_number_start());
  }
  return std::move(path_);
}

}  // namespace

std::expected<BezPath, SvgPathError> parse_svg_path(std::string_view data) {
  return Parser(data).run();
}

}  // namespace geometry
