// ICU analysis of a text: grapheme boundaries, line-break opportunities and scripts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text::detail {

enum Break : std::uint8_t { no_break = 0, soft_break = 1, hard_break = 2 };

struct Analysis {
  std::vector<std::size_t> graphemes;  // boundaries, first 0, last the text's size
  std::vector<std::uint8_t> breaks;    // per byte offset 0..size: a break allowed before it
};

// Break iterators are expensive to open, so a layout context keeps one set.
class Analyzer {
 public:
  Analyzer();
  ~Analyzer();
  Analyzer(const Analyzer&) = delete;
  Analyzer& operator=(const Analyzer&) = delete;
  void analyze(std::string_view utf8, Analysis& out);
  // Grapheme boundaries only.
  void graphemes(std::string_view utf8, std::vector<std::size_t>& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ISO 15924 code of the character's script ("Zyyy" for common, "Zinh" for inherited).
std::string_view script_code(char32_t c);

}  // namespace text::detail
