// The SVG scene node shared by the SVG export and import: a group, a wrapper of
// local effects around one node, or a vector path in canvas pixel coordinates.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "varnel_core/capa.h"
#include "varnel_core/vector.h"

namespace foreign_svg {

// One owned value on the heap with value semantics: copying copies the value.
// A moved-from box may only be assigned to or destroyed.
template <class T>
class Caja {
 public:
  Caja(T valor) : p_(std::make_unique<T>(std::move(valor))) {}
  Caja(const Caja& o) : p_(std::make_unique<T>(*o.p_)) {}
  Caja(Caja&& o) noexcept = default;
  Caja& operator=(const Caja& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Caja& operator=(Caja&& o) noexcept = default;
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  bool operator==(const Caja& o) const { return *p_ == *o.p_; }

 private:
  std::unique_ptr<T> p_;
};

struct NodoSvg;

namespace nodo {
struct Grupo {
  std::optional<std::string> nombre;
  std::vector<NodoSvg> hijos;  // in drawing order
  float opacidad = 1;          // 0..1
  bool operator==(const Grupo&) const;
};
struct Filtrado {
  std::vector<varnel_core::capa::OpLocal> efectos;  // outermost first
  Caja<NodoSvg> hijo;
  bool operator==(const Filtrado&) const;
};
struct Path {
  varnel_core::vector::ParamsVector params;
  bool operator==(const Path&) const = default;
};
}  // namespace nodo

struct NodoSvg : std::variant<nodo::Grupo, nodo::Filtrado, nodo::Path> {
  using Grupo = nodo::Grupo;
  using Filtrado = nodo::Filtrado;
  using Path = nodo::Path;
  using variant::variant;
  bool operator==(const NodoSvg&) const = default;
};

inline bool nodo::Grupo::operator==(const Grupo& o) const {
  return nombre == o.nombre && hijos == o.hijos && opacidad == o.opacidad;
}
inline bool nodo::Filtrado::operator==(const Filtrado& o) const {
  return efectos == o.efectos && hijo == o.hijo;
}

}  // namespace foreign_svg
