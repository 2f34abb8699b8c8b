// PSD import: a layered file becomes a flat stack of raster layers with their
// buffers (groups in pass-through or normal mode dissolve into their members,
// groups in any other mode are flattened with the CPU compositor), a flat file
// one layer holding its composite; plus a short report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/blake3.h"
#include "foreign_psd/lector.h"
#include "varnel_core/capa.h"
#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/compositor.h"

namespace foreign_psd {

using base::Hash32;

// Groups nest at most this deep; deeper (or cyclic) parent chains are refused.
inline constexpr std::size_t kProfundidadMaxima = 64;

struct CapaPropagable {
  std::string nombre;
  Hash32 contenido{};
  float opacidad = 1.0f;
  bool visible = true;
  varnel_core::capa::ModoFusion modo = varnel_core::capa::ModoFusion::Normal;
  bool operator==(const CapaPropagable&) const = default;
};

struct NodoPsd {
  struct Capa {
    std::size_t indice = 0;
    bool operator==(const Capa&) const = default;
  };
  struct Grupo {
    std::uint32_t id = 0;
    std::vector<NodoPsd> hijos;
    bool operator==(const Grupo&) const = default;
  };
  std::variant<Capa, Grupo> nodo;
  bool operator==(const NodoPsd&) const = default;
};

// One kind of content the import dropped and how many layer or group records held it.
struct Descartado {
  Descarte que = Descarte::MascaraVectorial;
  std::size_t cuantos = 0;
  bool operator==(const Descartado&) const = default;
};

struct InformeImportacion {
  std::vector<std::pair<std::string, std::string>> normalizados;
  std::vector<std::pair<std::string, std::string>> rasterizados;
  std::size_t capas = 0;
  std::size_t grupos = 0;
  // What the file holds that the document cannot: only kinds present, in the
  // order of Descarte.
  std::vector<Descartado> descartados;
  bool operator==(const InformeImportacion&) const = default;
};

// "2 máscaras vectoriales", "1 capa de ajuste".
std::string texto_descartado(const Descartado& d);
// The status line after an import: "psd · {} capas", " · {} grupos" when
// there are groups, then the notes in parentheses joined by ", ": "{} blend→Normal",
// "{} rasterizados" and "descartado: " with every dropped kind joined by ", ".
std::string texto_estado(const InformeImportacion& informe);

// Content hashes are uniformly distributed: their first bytes serve as the hash.
struct HashContenido {
  std::size_t operator()(const Hash32& h) const noexcept {
    std::size_t v;
    std::memcpy(&v, h.data(), sizeof v);
    return v;
  }
};
// Each buffer under its own hash, computed once over exactly its bytes.
using MapaBuffers = std::unordered_map<Hash32, varnel_core::BufferConHash, HashContenido>;

struct DocumentoPsdImportado {
  varnel_core::lienzo::Lienzo lienzo;
  InformeImportacion informe;
  MapaBuffers buffers;
  // The 22 × 22 thumbnail (varnel_render's area average) of each layer buffer
  // decoded ahead, made from its rows while they were in cache; none for the
  // buffers of flattened groups or of a walk that decodes as it goes.
  std::unordered_map<Hash32, std::vector<std::uint8_t>, HashContenido> miniaturas;
};

// A buffer source over imported buffers, before they reach the store. Refers
// to the map, which must outlive it.
struct VistaBuffers {
  const MapaBuffers* buffers = nullptr;
  std::optional<std::span<const std::uint8_t>> obtener(const Hash32& hash) const {
    auto it = buffers->find(hash);
    if (it == buffers->end()) return std::nullopt;
    return it->second.bytes();
  }
};

struct ImportPsdError {
  enum class Tipo : std::uint8_t { Invalido, FlatTamano };
  Tipo tipo = Tipo::Invalido;
  std::string detalle;  // Invalido's text
  // "psd inválido: {}", or the flat composite's size text.
  std::string texto() const;
  bool operator==(const ImportPsdError&) const = default;
};

std::expected<DocumentoPsdImportado, ImportPsdError> importar_psd(std::span<const std::uint8_t> bytes,
                                                                  const Limites& limites = {});
// The file's own flattened image when it has the canvas size, else the
// imported document composed.
std::expected<varnel_render::ImagenRgba8, ImportPsdError> composite_rgba(std::span<const std::uint8_t> bytes, const Limites& limites = {});

// The steps of the import, over a parsed file.

// Composes a document of buffers to canvas-sized RGBA8, or the compositor's text.
using Componer = std::function<std::expected<std::vector<std::uint8_t>, std::string>(
    const varnel_core::lienzo::Lienzo&, const VistaBuffers&)>;

// The state of one import.
struct Importacion {
  const ArchivoPsd* archivo = nullptr;
  Componer componer;
  MapaBuffers buffers;
  InformeImportacion informe;
  // Group id → its stacking order (the smallest list index inside it), or none.
  std::map<std::uint32_t, std::optional<std::size_t>> ordenes;
  // The layers and groups directly inside each parent (none: the top level), in file order.
  std::map<std::optional<std::uint32_t>, std::vector<std::size_t>> capas_de;
  std::map<std::optional<std::uint32_t>, std::vector<std::uint32_t>> grupos_de;
  // Every layer decoded and hashed ahead of the walk (indexed like the file's
  // layers), with its thumbnail and the walk's reservations made; empty when
  // the walk decodes and reserves as it goes.
  struct Decodificada {
    varnel_core::BufferConHash pixeles;
    std::vector<std::uint8_t> miniatura;
  };
  std::vector<std::optional<std::expected<Decodificada, ErrorPsd>>> decodificadas;
  std::unordered_map<Hash32, std::vector<std::uint8_t>, HashContenido> miniaturas;

  static Importacion nueva(const ArchivoPsd& archivo, Componer componer);
};

// The parent that counts: a parent id the file has no group for is the top level.
std::optional<std::uint32_t> padre_efectivo(const ArchivoPsd& archivo, const std::optional<std::uint32_t>& padre);
// Invalido when a chain of group parents loops or nests deeper than kProfundidadMaxima.
std::expected<void, ImportPsdError> validar_grupos(const ArchivoPsd& archivo);
// Memoized in imp.ordenes; groups must have been validated.
std::optional<std::size_t> calcular_orden_grupo(std::uint32_t id, Importacion& imp);
std::vector<NodoPsd> construir_subarbol(const std::optional<std::uint32_t>& padre, Importacion& imp);
std::expected<std::vector<CapaPropagable>, ImportPsdError> procesar_nodo(const NodoPsd& nodo, Importacion& imp);
// Whether the walk's reservations, in the walk's order, all fit the file's
// limit; when they do they are made, and every layer is decoded, hashed and
// reduced to its thumbnail into imp.decodificadas, several at once. When they do not, nothing is done
// and the walk meets the same error a walk that decodes as it goes meets.
void decodificar_antes(const std::vector<NodoPsd>& arbol, Importacion& imp);

// How the walk gets each layer's pixels: decoded ahead, several at once
// (decodificar_antes, the import's way), or decoded by pixeles_capa when the
// walk meets the layer (the plain reference the other is held to).
enum class Decodificacion : std::uint8_t { Antes, AlPaso };

// The import with the compositor given; importar_psd gives the CPU compositor.
std::expected<DocumentoPsdImportado, ImportPsdError> importar_archivo(
    const ArchivoPsd& archivo, Componer componer, Decodificacion decodificacion = Decodificacion::Antes);

// The report's English name of a PSD mode (2..27); empty for 0 and 1.
std::string_view nombre_modo_psd(std::uint8_t modo);
// The document's mode of a PSD mode.
varnel_core::capa::ModoFusion modo_fusion(std::uint8_t modo);

}  // namespace foreign_psd
