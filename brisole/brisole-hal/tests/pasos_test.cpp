#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisole_hal/pasos.h"
#include "gpu_support.h"

namespace brisole_hal {
namespace {

using test_support::read_back;
using test_support::shared_hal;
using test_support::texture_with;

NodoGpu nodo(std::uint32_t end, std::optional<RectF> rect = RectF{0, 0, 10, 10}) {
  NodoGpu n;
  n.subtree_end = end;
  n.rect = rect;
  return n;
}

EfectoGpu blur(float sigma) { return {EfectoGpu::Kind::Blur, sigma, {}}; }
EfectoGpu filtro(float first) {
  EfectoGpu e{EfectoGpu::Kind::ColorFilter, 0, {}};
  e.matriz[0] = first;
  return e;
}
EfectoGpu sombra() { return {EfectoGpu::Kind::DropShadow, 0, {}}; }

// The plan written as short words, for readable expectations.
std::vector<std::string> words(const std::vector<Paso>& plan) {
  std::vector<std::string> out;
  for (const Paso& p : plan) {
    if (const auto* b = std::get_if<PasoBlur>(&p)) {
      out.push_back("blur " + std::to_string(static_cast<int>(b->rect.x)) + " s" +
                    std::to_string(static_cast<int>(b->sigma)));
    } else if (const auto* f = std::get_if<PasoFiltro>(&p)) {
      out.push_back("filtro " + std::to_string(static_cast<int>(f->rect.x)) + " m" +
                    std::to_string(static_cast<int>(f->matriz[0])));
    } else if (const auto* g = std::get_if<PasoPintor>(&p)) {
      out.push_back(std::string(g->arbol == Arbol::Principal ? "pintor " : "pintor-overlay ") +
                    std::to_string(g->nodo) + (g->destino == Destino::Aux ? " aux" : " target"));
    } else if (std::holds_alternative<PasoOverLayers>(p)) {
      out.push_back("over-layers");
    } else {
      out.push_back("overlay");
    }
  }
  return out;
}

TEST(PasosDelFrame, WhichNodesTakePartAndInWhatOrder) {
  // 0 root ─┬ 1 backdrop blur s4 (x 1) ── 2 nested backdrop blur s9 (x 2), GPU painter
  //         ├ 3 backdrop blur without rectangle ── 4 backdrop blur s5 (x 4)
  //         ├ 5 effects [blur s2, shadow, filter m7] and backdrop blur s6 (x 5) ── 6 effects [blur s3]
  //         └ 7 GPU painter (x 7), effects [shadow only] ── 8 effects [filter m8] (x 8)
  std::vector<NodoGpu> main(9);
  main[0] = nodo(9);
  main[1] = nodo(3, RectF{1, 0, 5, 5});
  main[1].backdrop_blur = 4;
  main[2] = nodo(3, RectF{2, 0, 5, 5});
  main[2].backdrop_blur = 9;
  main[2].pintor_gpu = true;
  main[3] = nodo(5, std::nullopt);
  main[3].backdrop_blur = 1;
  main[4] = nodo(5, RectF{4, 0, 5, 5});
  main[4].backdrop_blur = 5;
  main[5] = nodo(7, RectF{5, 0, 5, 5});
  main[5].backdrop_blur = 6;
  main[5].efectos = {blur(2), sombra(), filtro(7)};
  main[6] = nodo(7, RectF{6, 0, 5, 5});
  main[6].efectos = {blur(3)};
  main[7] = nodo(9, RectF{7, 0, 5, 5});
  main[7].pintor_gpu = true;
  main[7].efectos = {sombra()};
  main[8] = nodo(9, RectF{8, 0, 5, 5});
  main[8].efectos = {filtro(8)};

  std::vector<NodoGpu> overlay(2);
  overlay[0] = nodo(2);
  overlay[1] = nodo(2);
  overlay[1].pintor_gpu = true;

  // Only outer blurs; a blurred node without a rectangle is passed and its child counts;
  // effects of a node skip its subtree, even when they are only shadows.
  EXPECT_EQ(words(planificar_pasos(main, overlay, true)),
            (std::vector<std::string>{"blur 1 s4", "blur 4 s5", "blur 5 s6", "blur 5 s2", "filtro 5 m7", "pintor 2 target",
                                      "pintor 7 target", "pintor-overlay 1 aux", "over-layers", "overlay"}));
  EXPECT_EQ(words(planificar_pasos(main, overlay, false)),
            (std::vector<std::string>{"blur 1 s4", "blur 4 s5", "blur 5 s6", "blur 5 s2", "filtro 5 m7", "pintor 2 target",
                                      "pintor 7 target", "pintor-overlay 1 target", "over-layers"}));
  // Nothing to do but the over-layer pass, which decides for itself.
  EXPECT_EQ(words(planificar_pasos({}, {}, false)), (std::vector<std::string>{"over-layers"}));
  // A subtree end that points backwards does not loop.
  std::vector<NodoGpu> broken = {nodo(0), nodo(0)};
  broken[0].backdrop_blur = 2;
  broken[1].backdrop_blur = 3;
  EXPECT_EQ(recoger_backdrop_blurs(broken).size(), 2u);
}

// Pixels of a W × H target, all one colour.
std::vector<std::uint8_t> flat(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
  std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < out.size(); i += 4) std::copy(c.begin(), c.end(), out.begin() + static_cast<long>(i));
  return out;
}

TEST(PasosDelFrame, StackingOrderByReadBack) {
  NEED_VULKAN();
  const Hal& hal = *shared_hal();
  auto made = Compositores::create(hal.device);
  ASSERT_TRUE(made.has_value()) << made.error();
  Compositores& compositores = *made;
  auto overlay_c = OverlayCompositor::create(hal.device, OverlayBlend::Premultiplied);
  ASSERT_TRUE(overlay_c.has_value());
  compositores.overlay = std::move(*overlay_c);
  OverlayCompositor* over = &compositores.overlay;
  const std::uint32_t w = 64, h = 8;
  using Px = std::array<std::uint8_t, 4>;
  const Px black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};

  // The overlay covers x < 48; a GPU painter of the main tree fills x < 32 red;
  // the over-layers put blue on 16 ≤ x < 32.
  std::vector<std::uint8_t> overlay_pixels = flat(w, h, clear);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < 48; ++x) std::copy(green.begin(), green.end(), overlay_pixels.begin() + (y * w + x) * 4);
  }
  const std::vector<std::uint8_t> red_bytes = flat(32, h, red);
  auto red_buffer = hal.device.create_buffer_init(
      {"test-red", red_bytes.size(), gpu::BufferUsage::CopySrc}, std::as_bytes(std::span(red_bytes)));
  ASSERT_TRUE(red_buffer.has_value());
  gpu::Texture blue_tex = texture_with(hal, 1, 1, flat(1, 1, blue), "test-blue");

  std::vector<NodoGpu> main = {nodo(2, RectF{0, 0, 64, 8}), nodo(2, RectF{0, 0, 32, 8})};
  main[1].pintor_gpu = true;
  const gpu::Texture* current_target = nullptr;
  LlamadasPasos llamadas;
  llamadas.pintor = [&](const PasoPintor& paso, brisole_compositor::GpuPaintContext& ctx) {
    EXPECT_EQ(paso.nodo, 1u);
    EXPECT_TRUE(ctx.encoder.copy_buffer_to_texture(*red_buffer, 0, 32 * 4, ctx.target, {0, 0, 32, h}));
  };
  llamadas.over_layers = [&](gpu::CommandEncoder& encoder) {
    return over->composite_rect(hal.device, hal.queue, encoder, *current_target, blue_tex, {16, 0, 16, 8}, w, h);
  };

  struct Case {
    std::string name;
    bool overlay_propio;
    std::vector<Px> expected;  // at x = 8, 24, 40, 56
  };
  const std::vector<Case> cases = {
      // On its own target the overlay lies above the painter and the over-layers.
      {"overlay on its own target", true, {green, green, green, black}},
      // Rasterized with the main scene it lies below the painter and the over-layers.
      {"overlay in the main scene", false, {red, blue, green, black}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without its own target the overlay was rasterized into the main target with the scene.
    gpu::Texture target = texture_with(hal, w, h, c.overlay_propio ? flat(w, h, black) : [&] {
      std::vector<std::uint8_t> scene = flat(w, h, black);
      for (std::size_t i = 0; i < scene.size(); i += 4) {
        if (overlay_pixels[i + 3] != 0) std::copy_n(overlay_pixels.begin() + static_cast<long>(i), 4, scene.begin() + static_cast<long>(i));
      }
      return scene;
    }());
    gpu::Texture aux = texture_with(hal, w, h, c.overlay_propio ? overlay_pixels : flat(w, h, clear), "test-aux");
    current_target = &target;
    const std::vector<Paso> plan = planificar_pasos(main, {}, c.overlay_propio);
    auto encoder = hal.device.create_encoder(std::string(kEncoderLabel));
    const bool trabajo = ejecutar_pasos(plan, hal, compositores, encoder, target, aux, w, h, llamadas);
    EXPECT_TRUE(trabajo);
    EXPECT_TRUE(enviar_si_hay_trabajo(hal, std::move(encoder), trabajo));
    const std::vector<std::uint8_t> got = read_back(hal, target);
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      const std::size_t at = (std::size_t{4} * w + 8 + 16 * k) * 4;
      EXPECT_EQ((Px{got[at], got[at + 1], got[at + 2], got[at + 3]}), c.expected[k]) << "x = " << 8 + 16 * k;
    }
  }

  // No blurs, effects, painters or over-layers and no overlay target: nothing recorded or submitted.
  gpu::Texture target = texture_with(hal, w, h, flat(w, h, black));
  current_target = &target;
  LlamadasPasos nada;
  nada.over_layers = [](gpu::CommandEncoder&) { return false; };
  std::vector<NodoGpu> quiet = {nodo(2), nodo(2)};
  quiet[1].backdrop_blur = 0.0f;  // a blur that draws nothing records nothing
  auto encoder = hal.device.create_encoder(std::string(kEncoderLabel));
  const bool trabajo = ejecutar_pasos(planificar_pasos(quiet, {}, false), hal, compositores, encoder, target, target,
                                      w, h, nada);
  EXPECT_FALSE(trabajo);
  EXPECT_FALSE(enviar_si_hay_trabajo(hal, std::move(encoder), trabajo));
}

}  // namespace
}  // namespace brisole_hal
