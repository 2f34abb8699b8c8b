/*
 * Checks the regeneration of stale derived, composite and AI layers on a canvas, and the pixels a
 * group hands to layers made from it. Each test builds a `Documento` or a bare `Lienzo` with an
 * in-memory store. It marks or leaves layers stale, runs `regenerar_stale` or
 * `regenerar_stale_con_ia`, and compares the returned layers, their order, their freshness and the
 * stored bytes against values computed here. Failing cases check the exact `Error` variant or its
 * text. The tests also check that a failure leaves the failing layer and everything after it
 * stale, while layers regenerated before it keep their new pixels.
 */
#include "varnel_ops/regenerar.h"

#include <gtest/gtest.h>

#include <array>

#include "pixel_dulsa_mock/pixel_dulsa_mock.h"
#include "varnel_core/hash.h"

namespace {

namespace capa = varnel_core::capa;
namespace pdc = pixel_dulsa_core;
using varnel_ops::Bytes;
using varnel_ops::Error;
using varnel_ops::OpLocal;
using capa::Capa;
using capa::Frescura;
using capa::TransformacionPixel;

// A W × H document holding one raster source of a fixed gradient.
struct Documento {
  // Canvas size is set in the constructor before any layer is stacked, so every buffer inserted
  // here matches `ancho × alto × 4`.
  varnel_ops::Lienzo lienzo;
  varnel_ops::AlmacenEnMemoria almacen = varnel_ops::AlmacenEnMemoria::nuevo();
  base::Uuid fuente;

  // The gradient byte is `i * 7 + 3` truncated to 8 bits, so the pixels are not uniform: byte 0 is
  // 3, byte 1 is 10 and byte 37 is 262 mod 256 = 6. `std::size_t{w} * h` widens before
  // multiplying, so large sizes do not overflow 32 bits.
  Documento(std::uint32_t w, std::uint32_t h) {
    lienzo.ancho = w;
    lienzo.alto = h;
    Bytes px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7 + 3);
    Capa c = Capa::raster("fuente", almacen.insertar(std::move(px)));
    fuente = c.id;
    lienzo.apilar(std::move(c));
  }
  // The derived layer is stacked with an empty placeholder content (`{}`) and is left stale until
  // a walk regenerates it.
  base::Uuid derivada(const std::string& nombre, const base::Uuid& madre, TransformacionPixel t) {
    Capa c = Capa::derivada(nombre, madre, std::move(t), {});
    const base::Uuid id = c.id;
    lienzo.apilar(std::move(c));
    return id;
  }
  // A hash the store cannot find yields an empty `Bytes` rather than failing, so tests can assert
  // on emptiness.
  Bytes pixeles(const base::Uuid& id) {
    auto b = almacen.traer(lienzo.capa(id)->contenido);
    return b ? Bytes(b->begin(), b->end()) : Bytes{};
  }
  // Dereferences without checks: the id must name a stacked layer whose origin carries a
  // freshness, such as a derived or composite layer.
  Frescura frescura(const base::Uuid& id) const { return *lienzo.capa(id)->origen.frescura(); }
};

// Wraps a local op in the `Local` alternative of `TransformacionPixel`.
TransformacionPixel local(OpLocal op) { return TransformacionPixel::Local{std::move(op)}; }

// With nothing stale, the walk returns an empty list and leaves the canvas equal to the copy taken
// before. An empty canvas behaves the same when a provider is given.
TEST(Regenerar, SinCapasPendientesNoCambiaNada) {
  Documento d(4, 3);
  const auto antes = d.lienzo;
  EXPECT_EQ(varnel_ops::regenerar_stale(d.lienzo, d.almacen), std::vector<Capa>{});
  EXPECT_EQ(d.lienzo, antes);
  varnel_ops::Lienzo vacio;
  pixel_dulsa_mock::ProveedorMock mock;
  EXPECT_EQ(varnel_ops::regenerar_stale_con_ia(vacio, d.almacen, mock), std::vector<Capa>{});
}

TEST(Regenerar, CadenaLeeLosPixelesNuevosDeSuMadre) {
  Documento d(4, 3);
  // Stacked B below A so that plain stacking order would be wrong.
  const base::Uuid a_id = base::Uuid::v4();
  // B depends on A by an id assigned to A before A exists, so B can be stacked first.
  Capa b = Capa::derivada("B", a_id, local(OpLocal::Invertir{}), {});
  Capa a = Capa::derivada("A", d.fuente, local(OpLocal::Brillo{0.2f}), {});
  a.id = a_id;
  const base::Uuid b_id = b.id;
  d.lienzo.apilar(b);
  d.lienzo.apilar(a);

  const auto r = varnel_ops::regenerar_stale(d.lienzo, d.almacen);
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  ASSERT_EQ(r->size(), 2u);
  // The result lists A before B, so the walk follows dependencies rather than stack order. Each
  // returned layer equals the copy now on the canvas.
  EXPECT_EQ((*r)[0].id, a_id);
  EXPECT_EQ((*r)[1].id, b_id);
  EXPECT_EQ((*r)[0], *d.lienzo.capa(a_id));
  EXPECT_EQ(d.frescura(a_id), Frescura::Fresca);
  EXPECT_EQ(d.frescura(b_id), Frescura::Fresca);

  const Bytes fuente = d.pixeles(d.fuente);
  const Bytes esperado_a = *varnel_ops::aplicar_op_local(OpLocal::Brillo{0.2f}, fuente, 4, 3);
  EXPECT_EQ(d.pixeles(a_id), esperado_a);
  // B's expected pixels are the inversion of A's new pixels, which shows that B read A after A was
  // regenerated and not A's placeholder.
  EXPECT_EQ(d.pixeles(b_id), *varnel_ops::aplicar_op_local(OpLocal::Invertir{}, esperado_a, 4, 3));
  // Everything is fresh now: a second walk does nothing.
  EXPECT_EQ(varnel_ops::regenerar_stale(d.lienzo, d.almacen)->size(), 0u);
}

TEST(Regenerar, MadreBorradaOBufferAusente) {
  Documento d(2, 2);
  // The mother is a fresh random id that names no layer on the canvas.
  const base::Uuid x = d.derivada("x", base::Uuid::v4(), local(OpLocal::Invertir{}));
  std::string ceros = "[00";
  for (int i = 1; i < 32; ++i) ceros += ", 00";
  // The expected text formats a value-initialised `Hash32` as 32 bracketed two-digit bytes. A
  // mother that cannot be found surfaces as a missing buffer, and the layer stays stale.
  EXPECT_EQ(varnel_ops::regenerar_stale(d.lienzo, d.almacen).error().texto(), "buffer faltante: hash " + ceros + "]");
  EXPECT_EQ(d.frescura(x), Frescura::Stale);

  Documento e(2, 2);
  base::Hash32 perdido{};
  // Any hash that was never inserted will do; the one nonzero byte only makes it differ from the
  // default hash.
  perdido[5] = 9;
  e.lienzo.capas[0].contenido = perdido;
  e.derivada("y", e.fuente, local(OpLocal::Invertir{}));
  EXPECT_EQ(varnel_ops::regenerar_stale(e.lienzo, e.almacen), (std::unexpected(Error{Error::BufferFaltante{perdido}})));

  // A source buffer that is not canvas-sized.
  Documento f(10, 10);
  f.lienzo.capas[0].contenido = f.almacen.insertar(Bytes(396, 1));
  f.derivada("z", f.fuente, local(OpLocal::Invertir{}));
  // A 10 × 10 canvas needs 10 × 10 × 4 = 400 bytes, so a 396-byte source is reported as `{expected
  // 400, got 396}`.
  EXPECT_EQ(varnel_ops::regenerar_stale(f.lienzo, f.almacen), (std::unexpected(Error{Error::TamanoBuffer{400, 396}})));
}

TEST(Regenerar, CompuestaDeTresMadresYPrimerErrorDetieneElRecorrido) {
  Documento d(3, 3);
  const base::Uuid a = d.derivada("A", d.fuente, local(OpLocal::Invertir{}));
  // The composite depends on A, so A comes first and is regenerated before the error.
  Capa c = Capa::compuesta("C", {a, d.fuente, d.fuente}, capa::OpBooleano::Union, {});
  // Composites start fresh (see the next test), so this one is marked stale by hand to make the
  // walk visit it.
  std::get<capa::OrigenCapa::Compuesta>(c.origen).frescura = Frescura::Stale;
  const base::Uuid c_id = c.id;
  d.lienzo.apilar(std::move(c));
  // D depends on the composite, so it must not run once the composite fails.
  const base::Uuid despues = d.derivada("D", c_id, local(OpLocal::Invertir{}));

  const auto r = varnel_ops::regenerar_stale(d.lienzo, d.almacen);
  ASSERT_FALSE(r.has_value());
  // `Union` takes exactly two mothers. Three is rejected when the composite is reached, after A
  // has already been written, and the walk stops there.
  EXPECT_EQ(r.error().texto(), "la op compuesta 'booleano ∪' pide 2 madres y tiene 3");
  EXPECT_EQ(d.frescura(a), Frescura::Fresca);
  EXPECT_FALSE(d.pixeles(a).empty());
  EXPECT_EQ(d.frescura(c_id), Frescura::Stale);
  EXPECT_EQ(d.frescura(despues), Frescura::Stale);
}

TEST(Regenerar, CompuestaDibujaLaSegundaMadreSobreLaPrimera) {
  // A 1 × 1 canvas with no layers, so each buffer below is a single RGBA pixel.
  varnel_ops::Lienzo l{1, 1, {}};
  auto almacen = varnel_ops::AlmacenEnMemoria::nuevo();
  Capa abajo = Capa::raster("abajo", almacen.insertar(Bytes{0, 0, 255, 255}));
  Capa arriba = Capa::raster("arriba", almacen.insertar(Bytes{255, 0, 0, 128}));
  Capa c = Capa::compuesta("u", {abajo.id, arriba.id}, capa::OpBooleano::Union, {});
  const base::Uuid id = c.id;
  l.apilar(abajo);
  l.apilar(arriba);
  l.apilar(c);
  // Fresh: nothing to recompute.
  EXPECT_EQ(*varnel_ops::recalcular_compuesta(l, almacen, id), std::optional<Bytes>{});
  *l.capas[2].origen.frescura() = Frescura::Stale;
  // Opaque blue below, red at alpha 128 above: red 255 × 128 / 255 ≈ 128, blue 255 × 127 / 255 =
  // 127, alpha stays 255. This gives {128, 0, 127, 255}, the second mother drawn over the first.
  EXPECT_EQ(*varnel_ops::recalcular_compuesta(l, almacen, id), std::optional<Bytes>(Bytes{128, 0, 127, 255}));
  // A non-composite layer and an unknown id both give an empty optional inside a successful
  // result, not an error.
  EXPECT_EQ(*varnel_ops::recalcular_compuesta(l, almacen, abajo.id), std::optional<Bytes>{});
  EXPECT_EQ(*varnel_ops::recalcular_compuesta(l, almacen, base::Uuid::v4()), std::optional<Bytes>{});
}

TEST(Regenerar, CapasIa) {
  // 512 × 320 is the canvas size that the mock's output is compared against.
  Documento d(512, 320);
  pixel_dulsa_mock::ProveedorMock mock;
  const base::Uuid prof =
      d.derivada("prof", d.fuente, varnel_ops::transformacion_ia("pixel-dulsa-mock-v0", pdc::OpPixel::Profundidad{}));
  // Without a provider the AI layer is passed over and stays stale.
  EXPECT_EQ(varnel_ops::regenerar_stale(d.lienzo, d.almacen)->size(), 0u);
  EXPECT_EQ(d.frescura(prof), Frescura::Stale);
  const auto r = varnel_ops::regenerar_stale_con_ia(d.lienzo, d.almacen, mock);
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(r->size(), 1u);
  EXPECT_EQ(d.frescura(prof), Frescura::Fresca);
  EXPECT_EQ(d.pixeles(prof).size(), 512u * 320 * 4);

  const base::Uuid escala =
      d.derivada("x4", d.fuente, varnel_ops::transformacion_ia("m", pdc::OpPixel::Escalar{4}));
  EXPECT_EQ(varnel_ops::regenerar_stale_con_ia(d.lienzo, d.almacen, mock),
            (std::unexpected(Error{Error::Dimensiones{512, 320, 2048, 1280}})));
  EXPECT_EQ(d.frescura(escala), Frescura::Stale);
}

TEST(Regenerar, GenerarNoConsultaLaMadreYParamsRotos) {
  Documento d(8, 8);
  pixel_dulsa_mock::ProveedorMock mock;
  // The mother is a random id that names no layer; the call still succeeds because `Generar` takes
  // no input image.
  const base::Uuid gen = d.derivada(
      "gen", base::Uuid::v4(),
      varnel_ops::transformacion_ia_atestada("m", pdc::OpPixel::Generar{"cielo", 8, 8}, base::Hash32{}));
  ASSERT_TRUE(varnel_ops::regenerar_stale_con_ia(d.lienzo, d.almacen, mock).has_value());
  EXPECT_EQ(d.frescura(gen), Frescura::Fresca);

  // A 4 × 8 generation on an 8 × 8 canvas fails as `Dimensiones{8, 8, 4, 8}`, canvas size first.
  d.derivada("otro tamaño", d.fuente, varnel_ops::transformacion_ia("m", pdc::OpPixel::Generar{"x", 4, 8}));
  EXPECT_EQ(varnel_ops::regenerar_stale_con_ia(d.lienzo, d.almacen, mock),
            (std::unexpected(Error{Error::Dimensiones{8, 8, 4, 8}})));

  Documento e(2, 2);
  // Params of two `0xff` bytes cannot be decoded into an op, which yields `ParamsIa` with a text
  // prefix naming the wire format.
  e.derivada("roto", e.fuente, TransformacionPixel::Ia{"m", std::nullopt, {0xff, 0xff}});
  const auto r = varnel_ops::regenerar_stale_con_ia(e.lienzo, e.almacen, mock);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<Error::ParamsIa>(r.error()));
  EXPECT_TRUE(r.error().texto().starts_with("params de op IA mal formados (cable): ")) << r.error().texto();

  // The provider's input is checked against the canvas before it is handed over.
  Documento f(10, 10);
  // As in the local case, the 396-byte source fails the canvas size check, so the provider never
  // sees a wrong-sized input.
  f.lienzo.capas[0].contenido = f.almacen.insertar(Bytes(396, 1));
  f.derivada("ia", f.fuente, varnel_ops::transformacion_ia("m", pdc::OpPixel::Profundidad{}));
  EXPECT_EQ(varnel_ops::regenerar_stale_con_ia(f.lienzo, f.almacen, mock),
            (std::unexpected(Error{Error::TamanoBuffer{400, 396}})));
}

// A provider that answers with the right size but the wrong number of bytes, or fails.
class ProveedorRoto final : public pdc::Proveedor {
 public:
  explicit ProveedorRoto(bool fallar) : fallar_(fallar) {}
  const pdc::ModelId& model_id() const override { return id_; }
  std::expected<pdc::Imagen, pdc::Error> aplicar(const pdc::OpPixel&, std::optional<pdc::Imagen> e) override {
    if (fallar_) return std::unexpected(pdc::Error{pdc::Error::Backend{"caído"}});
    // Keeps the input's dimensions but returns 3 bytes, so only the byte count check can catch it.
    return pdc::Imagen{Bytes(3), e->ancho, e->alto};
  }

 private:
  bool fallar_;
  // The model id is returned by reference, so it is stored as a member that lives as long as the
  // provider.
  pdc::ModelId id_{"roto", std::nullopt};
};

TEST(Regenerar, ResultadoDelProveedorValidado) {
  // Runs the same setup twice: once with a wrong-sized result and once with a backend failure.
  for (bool fallar : {false, true}) {
    Documento d(2, 2);
    ProveedorRoto p(fallar);
    d.derivada("ia", d.fuente, varnel_ops::transformacion_ia("m", pdc::OpPixel::Profundidad{}));
    const auto r = varnel_ops::regenerar_stale_con_ia(d.lienzo, d.almacen, p);
    ASSERT_FALSE(r.has_value());
    if (fallar) {
      // The provider's own error text is nested inside the wrapper's message.
      EXPECT_EQ(r.error().texto(), "op IA: el proveedor devolvió un error: backend de pixel-dulsa: caído");
    } else {
      // A 2 × 2 canvas expects 16 bytes, so the 3-byte result is `TamanoBuffer{16, 3}`.
      EXPECT_EQ(r.error(), (Error{Error::TamanoBuffer{16, 3}}));
    }
  }
}

TEST(TransformacionIa, PromptYRegistro) {
  // Ops that carry text (`Restyle`, `Generar`, `Segmentar`) yield it as the prompt. `Escalar` and
  // an `Inpaint` without text yield no prompt.
  EXPECT_EQ(varnel_ops::prompt_de_op(pdc::OpPixel::Escalar{2}), std::nullopt);
  EXPECT_EQ(varnel_ops::prompt_de_op(pdc::OpPixel::Restyle{"x"}), "x");
  EXPECT_EQ(varnel_ops::prompt_de_op(pdc::OpPixel::Inpaint{std::nullopt}), std::nullopt);
  EXPECT_EQ(varnel_ops::prompt_de_op(pdc::OpPixel::Generar{"g", 1, 1}), "g");
  const pdc::OpPixel op = pdc::OpPixel::Segmentar{"gato"};
  // `transformacion_ia` fills the model and the prompt from the op and encodes the op into
  // `params`, which `op_pixel_desde_params` decodes back.
  const auto t = std::get<TransformacionPixel::Ia>(varnel_ops::transformacion_ia("m", op));
  EXPECT_EQ(t.modelo, "m");
  EXPECT_EQ(t.prompt, "gato");
  // Bytes after the record are ignored.
  Bytes params = t.params;
  params.push_back(0x42);
  EXPECT_EQ(varnel_ops::op_pixel_desde_params(params), op);
}

}  // namespace

namespace grupos {

// Only the first byte is set, so tests can choose how the ids of their layers compare with each
// other.
base::Uuid id_de(std::uint8_t primero) {
  base::Uuid u;
  u.bytes[0] = primero;
  return u;
}

// Repeats one RGBA colour `pixeles` times, giving `pixeles × 4` bytes.
Bytes solido(std::size_t pixeles, std::array<std::uint8_t, 4> c) {
  Bytes b;
  for (std::size_t i = 0; i < pixeles; ++i) b.insert(b.end(), c.begin(), c.end());
  return b;
}

}  // namespace grupos

// A group holds no pixels of its own: what it hands to the layers made from it
// is what it shows, its visible layers composed, whatever its own visibility,
// opacity, blend mode and mask.
TEST(Regenerar, MadreGrupoDaLoQueElGrupoMuestra) {
  using grupos::solido;
  // A hidden group at 0.3 opacity in multiply mode with an all-transparent mask. None of these
  // settings changes what the group hands over.
  Documento d(3, 2);
  Capa g = Capa::grupo("g");
  g.visible = false;
  g.opacidad = 0.3f;
  g.modo = capa::ModoFusion::Multiplicar;
  g.mascara = d.almacen.insertar(Bytes(6, 0));
  Capa rojo = Capa::raster("rojo", d.almacen.insertar(solido(6, {255, 0, 0, 255})));
  Bytes punto(24, 0);
  // Bytes 2 and 3 are the blue and alpha of pixel 0.
  punto[2] = punto[3] = 255;  // blue at (0, 0), the rest transparent
  Capa azul = Capa::raster("azul", d.almacen.insertar(punto));
  Capa oculta = Capa::raster("oculta", d.almacen.insertar(solido(6, {0, 255, 0, 255})));
  oculta.visible = false;
  // Only `padre` places a layer inside the group; stacking order does not.
  for (Capa* c : {&rojo, &azul, &oculta}) c->padre = g.id;
  const base::Uuid g_id = g.id;
  for (Capa* c : {&g, &rojo, &azul, &oculta}) d.lienzo.apilar(*c);
  const base::Uuid x = d.derivada("x", g_id, local(OpLocal::Invertir{}));

  Bytes muestra = solido(6, {255, 0, 0, 255});
  // Pixel 0 is blue over red, so {0, 0, 255, 255}; the other five pixels are red. The hidden green
  // layer adds nothing.
  muestra[0] = 0, muestra[2] = 255;
  EXPECT_EQ(varnel_ops::pixeles_de_madre(d.lienzo, d.almacen, g_id), muestra);
  const auto r = varnel_ops::regenerar_stale(d.lienzo, d.almacen);
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  Bytes invertida = solido(6, {0, 255, 255, 255});
  // Inverting flips the colour channels and keeps alpha: red becomes {0, 255, 255, 255}, and pixel
  // 0 becomes {255, 255, 0, 255}.
  invertida[0] = 255, invertida[2] = 0;
  EXPECT_EQ(d.pixeles(x), invertida);

  // A group with nothing visible shows transparency; an adjustment layer has no pixels to hand over.
  Documento e(2, 2);
  Capa vacio = Capa::grupo("vacío");
  const base::Uuid vacio_id = vacio.id;
  e.lienzo.apilar(vacio);
  Capa ajuste = Capa::ajuste("ajuste", OpLocal::Invertir{});
  const base::Uuid ajuste_id = ajuste.id;
  e.lienzo.apilar(ajuste);
  // The empty group gives 2 × 2 × 4 = 16 transparent bytes.
  EXPECT_EQ(varnel_ops::pixeles_de_madre(e.lienzo, e.almacen, vacio_id), Bytes(16, 0));
  // An adjustment layer has no content, which is reported as a missing buffer with a default hash.
  EXPECT_EQ(varnel_ops::pixeles_de_madre(e.lienzo, e.almacen, ajuste_id),
            (std::unexpected(Error{Error::BufferFaltante{}})));
  // A layer inside the group whose pixels are missing fails as a missing buffer of its own.
  base::Hash32 perdido{};
  perdido[0] = 7;
  Capa rota = Capa::raster("rota", perdido);
  rota.padre = vacio_id;
  e.lienzo.apilar(rota);
  EXPECT_EQ(varnel_ops::pixeles_de_madre(e.lienzo, e.almacen, vacio_id),
            (std::unexpected(Error{Error::BufferFaltante{perdido}})));
}

// A layer made from a group waits for the stale layers inside the group, and
// the layers made from it wait with it, whatever their ids say: the
// dependency graph alone would let it blur the placeholder it stands on.
TEST(Regenerar, LoHechoDeUnGrupoEsperaALasPendientesDeDentro) {
  using grupos::id_de;
  using grupos::solido;
  struct Caso {
    const char* nombre;
    std::uint8_t g, r, dentro, fuera, cadena;  // first id bytes
  };
  // In the first case an id order would put `fuera` (3) before `dentro` (4). In the second case
  // `dentro` already sorts first. Both must give the same regeneration order.
  const Caso casos[] = {
      {"the effect of the group sorts before the layer inside", 1, 2, 4, 3, 5},
      {"the layer inside sorts first", 5, 4, 1, 2, 3},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    varnel_ops::Lienzo l{2, 1, {}};
    auto almacen = varnel_ops::AlmacenEnMemoria::nuevo();
    const base::Hash32 rojo = almacen.insertar(solido(2, {255, 0, 0, 255}));
    Capa g = Capa::grupo("g");
    g.id = id_de(caso.g);
    Capa r = Capa::raster("r", rojo);
    r.id = id_de(caso.r);
    r.padre = g.id;
    // `r` is hidden, so the group shows only `dentro`.
    r.visible = false;
    // Inside the group, standing on its source's pixels until regenerated.
    Capa dentro = Capa::derivada("dentro", r.id, local(OpLocal::Invertir{}), rojo);
    dentro.id = id_de(caso.dentro);
    dentro.padre = g.id;
    Capa fuera = Capa::derivada("fuera", g.id, local(OpLocal::Invertir{}), rojo);
    fuera.id = id_de(caso.fuera);
    Capa cadena = Capa::derivada("cadena", fuera.id, local(OpLocal::Invertir{}), rojo);
    cadena.id = id_de(caso.cadena);
    for (Capa* c : {&g, &r, &dentro, &fuera, &cadena}) l.apilar(*c);

    const auto hecho = varnel_ops::regenerar_stale(l, almacen);
    ASSERT_TRUE(hecho.has_value()) << hecho.error().texto();
    // The group and `r` are not derived layers, so only the three derived ones are regenerated.
    ASSERT_EQ(hecho->size(), 3u);
    EXPECT_EQ((*hecho)[0].id, dentro.id);
    EXPECT_EQ((*hecho)[1].id, fuera.id);
    EXPECT_EQ((*hecho)[2].id, cadena.id);
    const auto px = [&](const Capa& c) {
      auto b = almacen.traer(l.capa(c.id)->contenido);
      return b ? Bytes(b->begin(), b->end()) : Bytes{};
    };
    // Inverted red is cyan. The group then shows cyan, so `fuera` inverts it back to red and
    // `cadena` inverts that to cyan again.
    EXPECT_EQ(px(dentro), solido(2, {0, 255, 255, 255}));
    EXPECT_EQ(px(fuera), solido(2, {255, 0, 0, 255}));
    EXPECT_EQ(px(cadena), solido(2, {0, 255, 255, 255}));
  }
}
