/*
 * Gives the layer types their labels, freshness access and constructors: each factory goes through
 * nueva, which assigns a fresh random v4 id and sets name, content, class and origin, leaving the
 * other fields at their defaults. Sum types answer by their active alternative, and madres and
 * params_vector read a layer's sources and vector shape back out.
 */
#include "varnel_core/capa.h"

namespace varnel_core::capa {

// Two points, (0,0) and (1,1), describe the straight diagonal curve.
OpLocal OpLocal::curvas_identidad() { return Curvas{{{0.0f, 0.0f}, {1.0f, 1.0f}}}; }

std::string_view OpLocal::etiqueta() const {
  static constexpr std::string_view kEtiquetas[] = {
      "invertir", "brillo", "contraste", "niveles", "blur", "opacidad",
      "saturación", "tonalidad", "espejar ↔", "espejar ↕", "curvas",
  };
  // The assert ties the label count to the number of alternatives, so a new OpLocal alternative
  // without a label fails to build; the order still has to match by hand, as index() picks the
  // entry.
  static_assert(std::size(kEtiquetas) == std::variant_size_v<variant>);
  return kEtiquetas[index()];
}

std::string OpCompuesta::etiqueta() const {
  std::string_view simbolo;
  switch (std::get<Booleano>(v).op) {
    case OpBooleano::Union: simbolo = "∪"; break;
    case OpBooleano::Interseccion: simbolo = "∩"; break;
    // Diferencia uses the Unicode minus sign; Interseccion, for example, gives "booleano ∩".
    case OpBooleano::Diferencia: simbolo = "\u2212"; break;
  }
  return "booleano " + std::string(simbolo);
}

std::string TransformacionPixel::etiqueta() const {
  if (const auto* local = std::get_if<Local>(this)) return std::string(local->op.etiqueta());
  if (const auto* ia = std::get_if<Ia>(this)) return "ia:" + ia->modelo;
  return "ia:" + std::get<IaAtestada>(*this).modelo;
}

// Points into the active alternative so callers can change freshness in place; null for Ninguno,
// which has none.
Frescura* OrigenCapa::frescura() {
  if (auto* d = std::get_if<Derivada>(this)) return &d->frescura;
  if (auto* c = std::get_if<Compuesta>(this)) return &c->frescura;
  return nullptr;
}

// Reuses the mutable overload; the pointer it returns is only read through const here.
const Frescura* OrigenCapa::frescura() const { return const_cast<OrigenCapa*>(this)->frescura(); }

namespace {

Capa nueva(std::string nombre, const Hash32& contenido, ClaseCapa clase, OrigenCapa origen) {
  Capa c;
  // Every call draws a new random id.
  c.id = Uuid::v4();
  c.nombre = std::move(nombre);
  c.contenido = contenido;
  c.clase = std::move(clase);
  c.origen = std::move(origen);
  return c;
}

}  // namespace

Capa::Capa() = default;
Capa::Capa(const Capa&) = default;
Capa::Capa(Capa&&) noexcept = default;
Capa& Capa::operator=(const Capa&) = default;
Capa& Capa::operator=(Capa&&) noexcept = default;
Capa::~Capa() = default;
bool Capa::operator==(const Capa&) const = default;

Capa Capa::raster(std::string nombre, const Hash32& contenido) {
  return nueva(std::move(nombre), contenido, ClaseCapa::Raster{}, OrigenCapa::Ninguno{});
}

// Groups and adjustments get the default Hash32 as their content.
Capa Capa::grupo(std::string nombre) { return nueva(std::move(nombre), Hash32{}, ClaseCapa::Grupo{}, OrigenCapa::Ninguno{}); }

Capa Capa::ajuste(std::string nombre, OpLocal op) {
  return nueva(std::move(nombre), Hash32{}, ClaseCapa::Ajuste{std::move(op)}, OrigenCapa::Ninguno{});
}

Capa Capa::vector(std::string nombre, const Hash32& contenido, vector::ParamsVector params) {
  return nueva(std::move(nombre), contenido, ClaseCapa::Vector{std::move(params)}, OrigenCapa::Ninguno{});
}

Capa Capa::derivada(std::string nombre, const Uuid& madre, TransformacionPixel transformacion,
                    const Hash32& contenido) {
  // Derived layers are raster layers that start Stale until regenerated; a composite starts Fresca
  // with the content given.
  return nueva(std::move(nombre), contenido, ClaseCapa::Raster{},
               OrigenCapa::Derivada{madre, std::move(transformacion), Frescura::Stale});
}

Capa Capa::compuesta(std::string nombre, std::vector<Uuid> madres, OpBooleano op, const Hash32& contenido) {
  return nueva(std::move(nombre), contenido, ClaseCapa::Raster{},
               OrigenCapa::Compuesta{std::move(madres), OpCompuesta{OpCompuesta::Booleano{op}}, Frescura::Fresca});
}

// One source for a Derivada, the whole list for a Compuesta, none otherwise.
std::vector<Uuid> Capa::madres() const {
  if (const auto* d = std::get_if<OrigenCapa::Derivada>(&origen)) return {d->madre};
  if (const auto* c = std::get_if<OrigenCapa::Compuesta>(&origen)) return c->madres;
  return {};
}

// A copy of the shape for vector layers; nullopt for any other class.
std::optional<vector::ParamsVector> params_vector(const Capa& capa) {
  if (const auto* v = std::get_if<ClaseCapa::Vector>(&capa.clase)) return v->params;
  return std::nullopt;
}

}  // namespace varnel_core::capa
