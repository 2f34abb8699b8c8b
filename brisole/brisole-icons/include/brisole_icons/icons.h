// The toolkit's set of 117 line icons: outlines designed in a 24 × 24 box, stroked (never
// filled) in one colour with round joins and caps, scaled to the largest centred square that fits
// the caller's rectangle; and the mapping of emoji and symbol glyphs onto them.
#pragma once

#include <cstdint>
#include <string_view>

#include "brisole_compositor/view.h"
#include "brisole_layout/layout_tree.h"
#include "geometry/path.h"
#include "scene/scene.h"

namespace brisole_icons {

// One icon, one byte: 0 to 116 in table order. The value 117 is no icon, the result of a glyph
// that stands for none; any larger byte is taken as 117 too.
class Icon {
 public:
  static constexpr std::uint8_t kCount = 117;
  static constexpr std::uint8_t kNone = 117;

  constexpr Icon() = default;  // `file`
  constexpr explicit Icon(std::uint8_t value) : value_(value < kCount ? value : kNone) {}

  static constexpr Icon none() { return Icon(kNone); }
  constexpr std::uint8_t value() const { return value_; }
  constexpr bool is_none() const { return value_ == kNone; }
  friend constexpr bool operator==(Icon, Icon) = default;

  // The icon's static, lower-case name; empty for no icon.
  std::string_view name() const;
  // A new outline in the 24-unit design box, built afresh on every call; empty for no icon.
  geometry::BezPath path() const;
  // The icon a glyph text (one character, trimmed of white space and of trailing U+FE0F)
  // stands for, or none.
  static Icon from_glyph(std::string_view text);

  static const Icon file;
  static const Icon folder;
  static const Icon folder_open;
  static const Icon save;
  static const Icon open;
  static const Icon plus;
  static const Icon minus;
  static const Icon x;
  static const Icon check;
  static const Icon edit;
  static const Icon trash;
  static const Icon chevron_up;
  static const Icon chevron_down;
  static const Icon chevron_left;
  static const Icon chevron_right;
  static const Icon home;
  static const Icon search;
  static const Icon info;
  static const Icon warning;
  static const Icon error;
  static const Icon bell;
  static const Icon settings;
  static const Icon more;
  static const Icon play;
  static const Icon pause;
  static const Icon stop;
  static const Icon skip_back;
  static const Icon skip_forward;
  static const Icon rewind;
  static const Icon fast_forward;
  static const Icon volume;
  static const Icon volume_mute;
  static const Icon repeat;
  static const Icon shuffle;
  static const Icon record;
  static const Icon equalizer;
  static const Icon camera;
  static const Icon gauge;
  static const Icon image;
  static const Icon music;
  static const Icon film;
  static const Icon archive;
  static const Icon code;
  static const Icon file_text;
  static const Icon link;
  static const Icon font;
  static const Icon grid;
  static const Icon rows;
  static const Icon table;
  static const Icon columns;
  static const Icon globe;
  static const Icon mountain;
  static const Icon leaf;
  static const Icon user;
  static const Icon droplet;
  static const Icon clock;
  static const Icon power;
  static const Icon mail;
  static const Icon keyboard;
  static const Icon palette;
  static const Icon lock;
  static const Icon key;
  static const Icon monitor;
  static const Icon sparkle;
  static const Icon mic;
  static const Icon mouse;
  static const Icon cloud;
  static const Icon moon;
  static const Icon refresh;
  static const Icon puzzle;
  static const Icon copy;
  static const Icon move;
  static const Icon eyedropper;
  static const Icon marquee;
  static const Icon bucket;
  static const Icon brush;
  static const Icon eraser;
  static const Icon gradient;
  static const Icon wand;
  static const Icon lasso;
  static const Icon polygon;
  static const Icon type;
  static const Icon stamp;
  static const Icon bandage;
  static const Icon pen;
  static const Icon layers;
  static const Icon select_all;
  static const Icon expand;
  static const Icon contract;
  static const Icon scissors;
  static const Icon paste;
  static const Icon duplicate;
  static const Icon crop;
  static const Icon trim;
  static const Icon mask;
  static const Icon invert;
  static const Icon mirror;
  static const Icon mirror_v;
  static const Icon square;
  static const Icon circle;
  static const Icon rounded_square;
  static const Icon star;
  static const Icon hexagon;
  static const Icon line;
  static const Icon flatten;
  static const Icon rotate_cw;
  static const Icon rotate_ccw;
  static const Icon shadow;
  static const Icon brightness;
  static const Icon contrast;
  static const Icon color_wheel;
  static const Icon blur;
  static const Icon levels;
  static const Icon curve;
  static const Icon segment;
  static const Icon heart;
  static const Icon upscale;

 private:
  std::uint8_t value_ = 0;
};

inline constexpr Icon Icon::file{0};
inline constexpr Icon Icon::folder{1};
inline constexpr Icon Icon::folder_open{2};
inline constexpr Icon Icon::save{3};
inline constexpr Icon Icon::open{4};
inline constexpr Icon Icon::plus{5};
inline constexpr Icon Icon::minus{6};
inline constexpr Icon Icon::x{7};
inline constexpr Icon Icon::check{8};
inline constexpr Icon Icon::edit{9};
inline constexpr Icon Icon::trash{10};
inline constexpr Icon Icon::chevron_up{11};
inline constexpr Icon Icon::chevron_down{12};
inline constexpr Icon Icon::chevron_left{13};
inline constexpr Icon Icon::chevron_right{14};
inline constexpr Icon Icon::home{15};
inline constexpr Icon Icon::search{16};
inline constexpr Icon Icon::info{17};
inline constexpr Icon Icon::warning{18};
inline constexpr Icon Icon::error{19};
inline constexpr Icon Icon::bell{20};
inline constexpr Icon Icon::settings{21};
inline constexpr Icon Icon::more{22};
inline constexpr Icon Icon::play{23};
inline constexpr Icon Icon::pause{24};
inline constexpr Icon Icon::stop{25};
inline constexpr Icon Icon::skip_back{26};
inline constexpr Icon Icon::skip_forward{27};
inline constexpr Icon Icon::rewind{28};
inline constexpr Icon Icon::fast_forward{29};
inline constexpr Icon Icon::volume{30};
inline constexpr Icon Icon::volume_mute{31};
inline constexpr Icon Icon::repeat{32};
inline constexpr Icon Icon::shuffle{33};
inline constexpr Icon Icon::record{34};
inline constexpr Icon Icon::equalizer{35};
inline constexpr Icon Icon::camera{36};
inline constexpr Icon Icon::gauge{37};
inline constexpr Icon Icon::image{38};
inline constexpr Icon Icon::music{39};
inline constexpr Icon Icon::film{40};
inline constexpr Icon Icon::archive{41};
inline constexpr Icon Icon::code{42};
inline constexpr Icon Icon::file_text{43};
inline constexpr Icon Icon::link{44};
inline constexpr Icon Icon::font{45};
inline constexpr Icon Icon::grid{46};
inline constexpr Icon Icon::rows{47};
inline constexpr Icon Icon::table{48};
inline constexpr Icon Icon::columns{49};
inline constexpr Icon Icon::globe{50};
inline constexpr Icon Icon::mountain{51};
inline constexpr Icon Icon::leaf{52};
inline constexpr Icon Icon::user{53};
inline constexpr Icon Icon::droplet{54};
inline constexpr Icon Icon::clock{55};
inline constexpr Icon Icon::power{56};
inline constexpr Icon Icon::mail{57};
inline constexpr Icon Icon::keyboard{58};
inline constexpr Icon Icon::palette{59};
inline constexpr Icon Icon::lock{60};
inline constexpr Icon Icon::key{61};
inline constexpr Icon Icon::monitor{62};
inline constexpr Icon Icon::sparkle{63};
inline constexpr Icon Icon::mic{64};
inline constexpr Icon Icon::mouse{65};
inline constexpr Icon Icon::cloud{66};
inline constexpr Icon Icon::moon{67};
inline constexpr Icon Icon::refresh{68};
inline constexpr Icon Icon::puzzle{69};
inline constexpr Icon Icon::copy{70};
inline constexpr Icon Icon::move{71};
inline constexpr Icon Icon::eyedropper{72};
inline constexpr Icon Icon::marquee{73};
inline constexpr Icon Icon::bucket{74};
inline constexpr Icon Icon::brush{75};
inline constexpr Icon Icon::eraser{76};
inline constexpr Icon Icon::gradient{77};
inline constexpr Icon Icon::wand{78};
inline constexpr Icon Icon::lasso{79};
inline constexpr Icon Icon::polygon{80};
inline constexpr Icon Icon::type{81};
inline constexpr Icon Icon::stamp{82};
inline constexpr Icon Icon::bandage{83};
inline constexpr Icon Icon::pen{84};
inline constexpr Icon Icon::layers{85};
inline constexpr Icon Icon::select_all{86};
inline constexpr Icon Icon::expand{87};
inline constexpr Icon Icon::contract{88};
inline constexpr Icon Icon::scissors{89};
inline constexpr Icon Icon::paste{90};
inline constexpr Icon Icon::duplicate{91};
inline constexpr Icon Icon::crop{92};
inline constexpr Icon Icon::trim{93};
inline constexpr Icon Icon::mask{94};
inline constexpr Icon Icon::invert{95};
inline constexpr Icon Icon::mirror{96};
inline constexpr Icon Icon::mirror_v{97};
inline constexpr Icon Icon::square{98};
inline constexpr Icon Icon::circle{99};
inline constexpr Icon Icon::rounded_square{100};
inline constexpr Icon Icon::star{101};
inline constexpr Icon Icon::hexagon{102};
inline constexpr Icon Icon::line{103};
inline constexpr Icon Icon::flatten{104};
inline constexpr Icon Icon::rotate_cw{105};
inline constexpr Icon Icon::rotate_ccw{106};
inline constexpr Icon Icon::shadow{107};
inline constexpr Icon Icon::brightness{108};
inline constexpr Icon Icon::contrast{109};
inline constexpr Icon Icon::color_wheel{110};
inline constexpr Icon Icon::blur{111};
inline constexpr Icon Icon::levels{112};
inline constexpr Icon Icon::curve{113};
inline constexpr Icon Icon::segment{114};
inline constexpr Icon Icon::heart{115};
inline constexpr Icon Icon::upscale{116};

// The design box is 24 units wide; stroke widths are in design units.
inline constexpr double kDesignSize = 24.0;
// The width callers use unless they say otherwise.
inline constexpr float kDefaultStrokeWidth = 1.6f;

// Strokes the icon into `rect`: the design box becomes the largest square fitting the rectangle,
// centred in it, and the stroke width scales with it. A rectangle whose smaller side is not
// positive (or not finite), and no icon, draw nothing.
void paint_icon(scene::Scene& scene, const brisole_layout::Rect& rect, Icon icon, const scene::Color& color,
                float stroke_width);

// A node 100 % wide and high of its parent's box whose painter strokes the icon into the node's
// laid-out rectangle; callers size it by the node they put it in.
brisole_compositor::View icon_view(Icon icon, const scene::Color& color, float stroke_width);

}  // namespace brisole_icons
