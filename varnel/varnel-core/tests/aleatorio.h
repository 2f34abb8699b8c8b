// Seeded random documents, layers and command payloads for the sweep tests.
#pragma once

#include <random>

#include "varnel_core/comando.h"

namespace varnel_core::prueba {

using namespace varnel_core::capa;
using namespace varnel_core::vector;
using comando::Carga;
using lienzo::Lienzo;

class Aleatorio {
 public:
  explicit Aleatorio(std::uint32_t semilla) : gen_(semilla) {}

  // Uniform in [0, n-1], so entero(3) gives 0, 1 or 2. The caller must pass at least 1, because n
  // - 1 wraps for 0; id_de checks for an empty list before it calls this with a size.
  std::uint32_t entero(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(gen_); }
  bool moneda(double p = 0.5) { return std::bernoulli_distribution(p)(gen_); }
  // Uniform float in [-2, 2). It reaches negatives and values above 1 on purpose, so opacities,
  // radii and stops get values outside their usual range.
  float real() { return std::uniform_real_distribution<float>(-2.0f, 2.0f)(gen_); }
  // entero(256) covers every value from 0 to 255.
  std::uint8_t byte() { return static_cast<std::uint8_t>(entero(256)); }

  // All 16 bytes are random, so the version and variant bits are not forced and these ids need not
  // pass a v4 check.
  Uuid uuid() {
    Uuid id;
    for (auto& b : id.bytes) b = byte();
    return id;
  }
  // At most 8 fill values times 256 first bytes, which gives 2048 distinct hashes.
  Hash32 hash() {
    Hash32 h;
    // Few distinct hashes, so duplicates occur.
    h.fill(static_cast<std::uint8_t>(entero(8)));
    h[0] = byte();
    return h;
  }
  Rgba rgba() { return {byte(), byte(), byte(), byte()}; }
  // Seven fixed names, including the empty string and multibyte UTF-8 text, so encoders meet
  // zero-length and non-ASCII strings.
  std::string texto() {
    static const char* const kTextos[] = {"", "a", "fondo", "capa ñ", "saturación", "∪ ∩ −", "日本"};
    return kTextos[entero(std::size(kTextos))];
  }
  std::vector<std::uint8_t> bytes() {
    // Length 0 to 4, so an empty payload comes up about one time in five.
    std::vector<std::uint8_t> b(entero(5));
    for (auto& x : b) x = byte();
    return b;
  }

  OpLocal op_local() {
    // Cases 0 to 9 pick one operation each; the default covers 10 and builds Curvas with 0 to 3
    // random points.
    switch (entero(11)) {
      case 0: return OpLocal::Invertir{};
      case 1: return OpLocal::Brillo{real()};
      case 2: return OpLocal::Contraste{real()};
      case 3: return OpLocal::Niveles{real(), real(), real()};
      case 4: return OpLocal::Blur{real()};
      case 5: return OpLocal::Opacidad{real()};
      case 6: return OpLocal::Saturacion{real()};
      case 7: return OpLocal::Tonalidad{real()};
      case 8: return OpLocal::EspejarHorizontal{};
      case 9: return OpLocal::EspejarVertical{};
      default: {
        OpLocal::Curvas c;
        for (std::uint32_t i = entero(4); i > 0; --i) c.puntos.emplace_back(real(), real());
        return c;
      }
    }
  }

  TransformacionPixel transformacion() {
    std::optional<std::string> prompt;
    // The coin is drawn before the switch even when the Local branch ignores the prompt, so the
    // draw order stays the same for every branch.
    if (moneda()) prompt = texto();
    switch (entero(3)) {
      case 0: return TransformacionPixel::Local{op_local()};
      case 1: return TransformacionPixel::Ia{texto(), prompt, bytes()};
      default: return TransformacionPixel::IaAtestada{texto(), prompt, bytes(), hash()};
    }
  }

  Frescura frescura() { return moneda() ? Frescura::Fresca : Frescura::Stale; }

  // Parents come from id_de, so they may name layers that do not exist. A composite can get zero
  // parents, and its boolean kind is drawn from 0 to 2.
  OrigenCapa origen(const std::vector<Uuid>& ids) {
    switch (entero(3)) {
      case 0: return OrigenCapa::Ninguno{};
      case 1: return OrigenCapa::Derivada{id_de(ids), transformacion(), frescura()};
      default: {
        OrigenCapa::Compuesta c;
        for (std::uint32_t i = entero(4); i > 0; --i) c.madres.push_back(id_de(ids));
        c.op.v = OpCompuesta::Booleano{static_cast<OpBooleano>(entero(3))};
        c.frescura = frescura();
        return c;
      }
    }
  }

  std::vector<Parada> paradas() {
    std::vector<Parada> p(entero(3));
    for (auto& x : p) x = {real(), rgba()};
    return p;
  }

  // Picks one of six shape constructors, then optionally adds a gradient, draws a fill rule,
  // optionally sets a stroke colour, maybe clears the fill and optionally adds a dash style.
  // entero(7) can give a polygon 0 sides and entero(5) a star 0 points.
  ParamsVector params_vector() {
    ParamsVector p;
    switch (entero(6)) {
      case 0: p = ParamsVector::rectangulo(real(), real(), real(), real(), rgba()); break;
      case 1: p = ParamsVector::rect_redondeado(real(), real(), real(), real(), real(), rgba()); break;
      case 2: p = ParamsVector::elipse(real(), real(), real(), real(), rgba()); break;
      case 3: p = ParamsVector::linea(real(), real(), real(), real(), rgba(), real()); break;
      case 4: p = ParamsVector::poligono_regular(real(), real(), real(), entero(7), rgba()); break;
      default: p = ParamsVector::estrella(real(), real(), real(), real(), entero(5), rgba()); break;
    }
    if (moneda()) {
      switch (entero(3)) {
        case 0: p.gradiente = Gradiente::Lineal{real(), real(), real(), real(), paradas()}; break;
        case 1: p.gradiente = Gradiente::Radial{real(), real(), real(), paradas()}; break;
        default:
          p.gradiente = Gradiente::RadialAfin{real(), real(), real(), {real(), real(), real(), real(), real(), real()},
                                              paradas()};
      }
    }
    // Only 0 and 1 are drawn; the decoder rejects 2, as DecodeFailures checks.
    p.regla = static_cast<ReglaRelleno>(entero(2));
    if (moneda()) p.trazo = rgba();
    if (moneda()) p.relleno.reset();
    if (moneda()) {
      EstiloTrazo e{static_cast<CapTrazo>(entero(3)), static_cast<JoinTrazo>(entero(3)), {}};
      for (std::uint32_t i = entero(4); i > 0; --i) e.guiones.push_back(real());
      p.estilo = e;
    }
    return p;
  }

  ClaseCapa clase() {
    switch (entero(5)) {
      case 0: return ClaseCapa::Raster{};
      case 1: return ClaseCapa::Grupo{};
      case 2: return ClaseCapa::Ajuste{op_local()};
      case 3: return ClaseCapa::Texto{ParamsTexto{texto(), real(), rgba(), entero(5000), byte()}};
      default: return ClaseCapa::Vector{params_vector()};
    }
  }

  // Any layer: every field drawn, parents and sources mostly among ids.
  Capa capa(const std::vector<Uuid>& ids) {
    // Fields are drawn in a fixed order, so the same seed gives the same layer. Opacity comes from
    // [0, 1) instead of real(), and the parent and origin draw from ids.
    Capa c;
    c.id = uuid();
    c.nombre = texto();
    c.contenido = hash();
    c.modo = static_cast<ModoFusion>(entero(kModosFusion));
    c.opacidad = std::uniform_real_distribution<float>(0.0f, 1.0f)(gen_);
    if (moneda()) c.mascara = hash();
    c.visible = moneda();
    c.origen = origen(ids);
    c.clase = clase();
    if (moneda()) c.padre = id_de(ids);
    c.clipping = moneda();
    return c;
  }

  // Width and height are 0 to 4999. Each layer only sees the ids of the layers stacked before it,
  // so parents and sources point downward or at absent ids.
  Lienzo lienzo(std::uint32_t capas) {
    Lienzo l{entero(5000), entero(5000), {}};
    std::vector<Uuid> ids;
    for (std::uint32_t i = 0; i < capas; ++i) {
      l.apilar(capa(ids));
      // The id is read back from the stacked layer, because apilar appends at the back.
      ids.push_back(l.capas.back().id);
    }
    return l;
  }

  // Mostly an id of the list, sometimes one that no layer has.
  Uuid id_de(const std::vector<Uuid>& ids) {
    // An empty list gives a random id every time; otherwise one draw in ten gives an id that is
    // probably absent.
    if (ids.empty() || moneda(0.1)) return uuid();
    return ids[entero(static_cast<std::uint32_t>(ids.size()))];
  }

  // Builds a payload for l. The 18 cases cover every command kind, and case 17 falls to the
  // default resize.
  Carga carga(const Lienzo& l) {
    std::vector<Uuid> ids;
    for (const Capa& c : l.capas) ids.push_back(c.id);
    // Keep the document small: past 8 layers removals dominate.
    if (l.capas.size() > 8 && moneda(0.5)) return Carga::EliminarCapa{id_de(ids)};
    switch (entero(18)) {
      case 0: {
        Capa c = capa(ids);
        // Reusing a known id tests documents in which two layers share an id.
        if (!ids.empty() && moneda(0.1)) c.id = id_de(ids);  // a second layer with a known id
        return Carga::AgregarCapa{c};
      }
      case 1: return Carga::EliminarCapa{id_de(ids)};
      case 2: return Carga::MoverCapa{id_de(ids), moneda()};
      case 3: return Carga::Renombrar{id_de(ids), texto()};
      case 4: return Carga::Visibilidad{id_de(ids), moneda()};
      case 5: return Carga::Opacidad{id_de(ids), real()};
      case 6: return Carga::Mezcla{id_de(ids), static_cast<ModoFusion>(entero(kModosFusion))};
      case 7: return Carga::Clipping{id_de(ids), moneda()};
      case 8: return Carga::PonerMascara{id_de(ids), hash()};
      case 9: return Carga::QuitarMascara{id_de(ids)};
      case 10: {
        Carga::Agrupar a{{}, texto(), uuid()};
        for (std::uint32_t i = entero(4); i > 0; --i) a.ids.push_back(id_de(ids));
        return a;
      }
      case 11: return Carga::Duplicar{id_de(ids), uuid()};
      case 12: {
        std::vector<Uuid> ajustes;
        for (const Capa& c : l.capas)
          if (std::holds_alternative<ClaseCapa::Ajuste>(c.clase)) ajustes.push_back(c.id);
        // Four draws in five aim at an existing adjustment layer when one exists. The rest aim at
        // any id, which includes rasters that Ajustar must refuse.
        return Carga::Ajustar{moneda(0.8) && !ajustes.empty() ? id_de(ajustes) : id_de(ids), op_local()};
      }
      case 13: return Carga::ReemplazarContenido{id_de(ids), hash()};
      case 14: return Carga::CambiarClase{id_de(ids), clase()};
      // The position runs from 0 to size + 2, so with 4 layers it is 0 to 6 and can fall past the
      // end.
      case 15: return Carga::InsertarCapa{capa(ids), entero(static_cast<std::uint32_t>(l.capas.size()) + 3)};
      case 16: return Carga::CambiarOrigen{id_de(ids), origen(ids)};
      default: return Carga::RedimensionarLienzo{entero(5000), entero(5000)};
    }
  }

 private:
  // The only state. Every method draws from it, so the sequence of calls decides all the values.
  std::mt19937 gen_;
};

}  // namespace varnel_core::prueba
