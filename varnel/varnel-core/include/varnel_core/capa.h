// Layer types of the document: a layer names its pixels by content hash and
// carries its blend mode, opacity, mask, origin (plain, derived or composite)
// and kind (raster, group, adjustment, text, vector). Plain values throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/blake3.h"
#include "base/uuid.h"
#include "varnel_core/vector.h"

namespace varnel_core::capa {

using base::Hash32;
using base::Uuid;

// The 27 blend modes; the index is shared by the compositors, the PSD blend
// keys and the binary form.
enum class ModoFusion : std::uint8_t {
  Normal, Multiplicar, Pantalla, Superponer, Aclarar, Oscurecer, Diferencia, Aditivo,
  SubExpQuemado, SubLinealQuemado, SobreExpAclarado, LuzFuerte, LuzSuave, LuzViva, LuzLineal,
  LuzPunto, MezclaDura, Exclusion, Resta, Division, HslTono, HslSaturacion, HslColor,
  HslLuminosidad, ColorMasOscuro, ColorMasClaro, Disolver,
};
inline constexpr std::uint32_t kModosFusion = 27;

namespace op_local {
struct Invertir { bool operator==(const Invertir&) const = default; };
struct Brillo { float delta = 0; bool operator==(const Brillo&) const = default; };
struct Contraste { float factor = 0; bool operator==(const Contraste&) const = default; };
struct Niveles {
  float negro = 0, blanco = 1, gamma = 1;
  bool operator==(const Niveles&) const = default;
};
struct Blur { float radio = 0; bool operator==(const Blur&) const = default; };
struct Opacidad { float factor = 0; bool operator==(const Opacidad&) const = default; };
struct Saturacion { float factor = 0; bool operator==(const Saturacion&) const = default; };
struct Tonalidad { float grados = 0; bool operator==(const Tonalidad&) const = default; };
struct EspejarHorizontal { bool operator==(const EspejarHorizontal&) const = default; };
struct EspejarVertical { bool operator==(const EspejarVertical&) const = default; };
struct Curvas {
  std::vector<std::pair<float, float>> puntos;
  bool operator==(const Curvas&) const = default;
};
}  // namespace op_local

// The eleven local pixel operations; the variant index is the binary tag.
struct OpLocal
    : std::variant<op_local::Invertir, op_local::Brillo, op_local::Contraste, op_local::Niveles,
                   op_local::Blur, op_local::Opacidad, op_local::Saturacion, op_local::Tonalidad,
                   op_local::EspejarHorizontal, op_local::EspejarVertical, op_local::Curvas> {
  using Invertir = op_local::Invertir;
  using Brillo = op_local::Brillo;
  using Contraste = op_local::Contraste;
  using Niveles = op_local::Niveles;
  using Blur = op_local::Blur;
  using Opacidad = op_local::Opacidad;
  using Saturacion = op_local::Saturacion;
  using Tonalidad = op_local::Tonalidad;
  using EspejarHorizontal = op_local::EspejarHorizontal;
  using EspejarVertical = op_local::EspejarVertical;
  using Curvas = op_local::Curvas;
  using variant::variant;
  bool operator==(const OpLocal&) const = default;

  // The identity tone curve through (0, 0) and (1, 1).
  static OpLocal curvas_identidad();
  std::string_view etiqueta() const;
};

enum class OpBooleano : std::uint8_t { Union = 0, Interseccion = 1, Diferencia = 2 };

// The operation of a composite layer; one variant today.
namespace op_compuesta {
struct Booleano {
  OpBooleano op = OpBooleano::Union;
  bool operator==(const Booleano&) const = default;
};
}  // namespace op_compuesta

struct OpCompuesta {
  using Booleano = op_compuesta::Booleano;
  std::variant<Booleano> v;
  bool operator==(const OpCompuesta&) const = default;

  // "booleano " and the operation's symbol (∪, ∩, − with U+2212).
  std::string etiqueta() const;
};

enum class Frescura : std::uint8_t { Fresca = 0, Stale = 1 };

namespace transformacion {
struct Local {
  OpLocal op;
  bool operator==(const Local&) const = default;
};
struct Ia {
  std::string modelo;
  std::optional<std::string> prompt;
  // The operation itself in the compact binary form, read by the operations layer.
  std::vector<std::uint8_t> params;
  bool operator==(const Ia&) const = default;
};
struct IaAtestada {
  std::string modelo;
  std::optional<std::string> prompt;
  std::vector<std::uint8_t> params;
  Hash32 atestacion{};
  bool operator==(const IaAtestada&) const = default;
};
}  // namespace transformacion

// How a derived layer's pixels come from its source.
struct TransformacionPixel
    : std::variant<transformacion::Local, transformacion::Ia, transformacion::IaAtestada> {
  using Local = transformacion::Local;
  using Ia = transformacion::Ia;
  using IaAtestada = transformacion::IaAtestada;
  using variant::variant;
  bool operator==(const TransformacionPixel&) const = default;

  // The local operation's label, or "ia:" and the model name.
  std::string etiqueta() const;
};

namespace origen {
struct Ninguno { bool operator==(const Ninguno&) const = default; };
struct Derivada {
  Uuid madre;
  TransformacionPixel transformacion;
  Frescura frescura = Frescura::Stale;
  bool operator==(const Derivada&) const = default;
};
struct Compuesta {
  std::vector<Uuid> madres;
  OpCompuesta op;
  Frescura frescura = Frescura::Fresca;
  bool operator==(const Compuesta&) const = default;
};
}  // namespace origen

// Where a layer's pixels come from: a three-way choice, index 0 being "none".
struct OrigenCapa : std::variant<origen::Ninguno, origen::Derivada, origen::Compuesta> {
  using Ninguno = origen::Ninguno;
  using Derivada = origen::Derivada;
  using Compuesta = origen::Compuesta;
  using variant::variant;
  bool operator==(const OrigenCapa&) const = default;

  // The freshness mark of a derived or composite origin; nothing for Ninguno.
  Frescura* frescura();
  const Frescura* frescura() const;
};

namespace clase {
struct Raster { bool operator==(const Raster&) const = default; };
struct Grupo { bool operator==(const Grupo&) const = default; };
struct Ajuste {
  OpLocal op;
  bool operator==(const Ajuste&) const = default;
};
struct Texto {
  vector::ParamsTexto params;
  bool operator==(const Texto&) const = default;
};
struct Vector {
  vector::ParamsVector params;
  bool operator==(const Vector&) const = default;
};
}  // namespace clase

// The layer kind with its kind-specific parameters.
struct ClaseCapa : std::variant<clase::Raster, clase::Grupo, clase::Ajuste, clase::Texto, clase::Vector> {
  using Raster = clase::Raster;
  using Grupo = clase::Grupo;
  using Ajuste = clase::Ajuste;
  using Texto = clase::Texto;
  using Vector = clase::Vector;
  using variant::variant;
  bool operator==(const ClaseCapa&) const = default;
};

struct Capa {
  Uuid id;
  std::string nombre;
  // All zero for groups and adjustment layers.
  Hash32 contenido{};
  ModoFusion modo = ModoFusion::Normal;
  float opacidad = 1.0f;
  std::optional<Hash32> mascara;
  bool visible = true;
  OrigenCapa origen;
  ClaseCapa clase;
  std::optional<Uuid> padre;
  bool clipping = false;

  // Built, copied, compared and destroyed in capa.cpp alone: the variants'
  // special functions are many templates, compiled there once.
  Capa();
  Capa(const Capa&);
  Capa(Capa&&) noexcept;
  Capa& operator=(const Capa&);
  Capa& operator=(Capa&&) noexcept;
  ~Capa();
  bool operator==(const Capa&) const;

  // Every constructor draws a fresh UUID v4; opacity 1, visible, no mask,
  // top level, no clipping, Normal.
  static Capa raster(std::string nombre, const Hash32& contenido);
  static Capa grupo(std::string nombre);
  static Capa ajuste(std::string nombre, OpLocal op);
  static Capa vector(std::string nombre, const Hash32& contenido, vector::ParamsVector params);
  // Born Stale, so the next regeneration pass fills it.
  static Capa derivada(std::string nombre, const Uuid& madre, TransformacionPixel transformacion,
                       const Hash32& contenido);
  // Born Fresca.
  static Capa compuesta(std::string nombre, std::vector<Uuid> madres, OpBooleano op, const Hash32& contenido);

  // The layer's sources: none, the one madre, or a copy of madres (duplicates kept).
  std::vector<Uuid> madres() const;
};

// A copy of the layer's shape when it is a vector layer.
std::optional<vector::ParamsVector> params_vector(const Capa& capa);

}  // namespace varnel_core::capa
