/*
 * Turns a parsed ArchivoPsd into a document with its buffers and a report. A file without layers
 * becomes one layer holding its composite. Otherwise the groups are validated, and layers and
 * groups are bucketed by effective parent. Groups then get memoized stacking orders, and a
 * bottom-first tree is built from them. Layers are optionally decoded ahead in parallel, and
 * procesar_nodo walks the tree depth first. On that walk, pass-through and normal groups dissolve
 * into their members and any other group is composited into one layer. Importacion holds the
 * shared state: the parent maps, the orders, the buffers keyed by content hash, the decoded
 * layers, the thumbnails and the report. The calls must follow that order, because the ordering
 * recursion relies on validar_grupos having excluded cycles.
 */
#include "foreign_psd/importar.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/paralelo.h"
#include "varnel_core/hash.h"
#include "varnel_render/miniatura.h"

namespace foreign_psd {
namespace {

using varnel_core::capa::ModoFusion;

std::unexpected<ImportPsdError> invalido(std::string texto) {
  return std::unexpected(ImportPsdError{ImportPsdError::Tipo::Invalido, std::move(texto)});
}

struct Modo {
  std::string_view nombre;
  ModoFusion fusion;
};

// Indexed by PSD mode number: 0 (pass-through) and 1 (normal) have no report name and map to
// Normal, and numbers past 27 are handled by the callers.
constexpr std::array<Modo, 28> kModos = {{
    {"", ModoFusion::Normal},
    {"", ModoFusion::Normal},
    {"Dissolve", ModoFusion::Disolver},
    {"Darken", ModoFusion::Oscurecer},
    {"Multiply", ModoFusion::Multiplicar},
    {"ColorBurn", ModoFusion::SubExpQuemado},
    {"LinearBurn", ModoFusion::SubLinealQuemado},
    {"DarkerColor", ModoFusion::ColorMasOscuro},
    {"Lighten", ModoFusion::Aclarar},
    {"Screen", ModoFusion::Pantalla},
    {"ColorDodge", ModoFusion::SobreExpAclarado},
    {"LinearDodge", ModoFusion::Aditivo},
    {"LighterColor", ModoFusion::ColorMasClaro},
    {"Overlay", ModoFusion::Superponer},
    {"SoftLight", ModoFusion::LuzSuave},
    {"HardLight", ModoFusion::LuzFuerte},
    {"VividLight", ModoFusion::LuzViva},
    {"LinearLight", ModoFusion::LuzLineal},
    {"PinLight", ModoFusion::LuzPunto},
    {"HardMix", ModoFusion::MezclaDura},
    {"Difference", ModoFusion::Diferencia},
    {"Exclusion", ModoFusion::Exclusion},
    {"Subtract", ModoFusion::Resta},
    {"Divide", ModoFusion::Division},
    {"Hue", ModoFusion::HslTono},
    {"Saturation", ModoFusion::HslSaturacion},
    {"Color", ModoFusion::HslColor},
    {"Luminosity", ModoFusion::HslLuminosidad},
}};

// Stores the pixels under their hash unless an equal buffer is already there.
Hash32 guardar(MapaBuffers& buffers, varnel_core::BufferConHash pixeles) {
  // Equal content shares one entry: if a buffer with that hash is present, the new one is dropped
  // and the existing one stays.
  const Hash32 hash = pixeles.hash();
  buffers.try_emplace(hash, std::move(pixeles));
  return hash;
}

// The walk's reservations (procesar_nodo's, in its order) counted from `reservados`
// against the limit as ArchivoPsd::reservar and cabe do; false at the first that does not fit.
bool reservas_caben(const std::vector<NodoPsd>& nodos, const Importacion& imp, std::uint64_t& reservados) {
  const ArchivoPsd& archivo = *imp.archivo;
  const std::uint64_t maximo = archivo.limites.bytes_maximos;
  // Written as a subtraction so that reservados + b cannot overflow.
  const auto cabe = [&](std::uint64_t b) { return b <= maximo && reservados <= maximo - b; };
  const std::uint64_t pixeles = std::uint64_t{archivo.ancho} * archivo.alto;
  for (const auto& nodo : nodos) {
    if (const auto* capa = std::get_if<NodoPsd::Capa>(&nodo.nodo)) {
      // A layer's buffer, then a mask per mask channel: all added, so only their sum is checked.
      const std::uint64_t b = archivo.bytes_capa(capa->indice);
      if (!cabe(b)) return false;
      reservados += b;
      continue;
    }
    const auto& g = std::get<NodoPsd::Grupo>(nodo.nodo);
    if (!reservas_caben(g.hijos, imp, reservados)) return false;
    const auto it = archivo.grupos.find(g.id);
    if (it == archivo.grupos.end() || it->second.modo == 0 || it->second.modo == 1) continue;
    // The accumulator plus the result must fit side by side, but only the result stays reserved.
    // For a 1000×1000 canvas, 2·10⁷ bytes are checked and 4·10⁶ are kept.
    if (!cabe(pixeles * 4 * 5)) return false;
    if (!cabe(pixeles * 4)) return false;
    reservados += pixeles * 4;
  }
  return true;
}

// Below this many canvas pixels over all layers, decoding on one thread costs less than starting others.
constexpr std::uint64_t kPixelesParaHilos = std::uint64_t{1} << 20;

}  // namespace

std::string ImportPsdError::texto() const {
  if (tipo == Tipo::FlatTamano) return "el PSD es flat y su imagen compuesta no tiene el tamaño esperado";
  return "psd inválido: " + detalle;
}

// Indexed by the Descarte value; the singular form is used only for exactly 1, so 0 reads as
// plural.
std::string texto_descartado(const Descartado& d) {
  struct Nombre {
    std::string_view uno, varios;
  };
  static constexpr std::array<Nombre, kTiposDescarte> kNombres = {{
      {"máscara vectorial", "máscaras vectoriales"},
      {"capa recortada", "capas recortadas"},
      {"opacidad de relleno", "opacidades de relleno"},
      {"máscara de grupo", "máscaras de grupo"},
      {"capa de ajuste", "capas de ajuste"},
      {"texto editable", "textos editables"},
      {"objeto inteligente", "objetos inteligentes"},
  }};
  const Nombre& n = kNombres[static_cast<std::size_t>(d.que)];
  return fmt::format("{} {}", d.cuantos, d.cuantos == 1 ? n.uno : n.varios);
}

// Example: 4 layers, 2 groups, one rasterized group and one text record give "psd · 4 capas · 2
// grupos (1 rasterizados, descartado: 1 texto editable)".
std::string texto_estado(const InformeImportacion& informe) {
  std::string texto = fmt::format("psd · {} capas", informe.capas);
  if (informe.grupos != 0) texto += fmt::format(" · {} grupos", informe.grupos);
  std::vector<std::string> notas;
  if (!informe.normalizados.empty()) notas.push_back(fmt::format("{} blend→Normal", informe.normalizados.size()));
  if (!informe.rasterizados.empty()) notas.push_back(fmt::format("{} rasterizados", informe.rasterizados.size()));
  if (!informe.descartados.empty()) {
    std::string nota = "descartado: ";
    for (std::size_t i = 0; i < informe.descartados.size(); ++i)
      nota += (i ? ", " : "") + texto_descartado(informe.descartados[i]);
    notas.push_back(std::move(nota));
  }
  if (!notas.empty()) {
    texto += " (";
    for (std::size_t i = 0; i < notas.size(); ++i) texto += (i ? ", " : "") + notas[i];
    texto += ")";
  }
  return texto;
}

std::string_view nombre_modo_psd(std::uint8_t modo) { return modo < kModos.size() ? kModos[modo].nombre : ""; }
ModoFusion modo_fusion(std::uint8_t modo) { return modo < kModos.size() ? kModos[modo].fusion : ModoFusion::Normal; }

// A parent id that names no group is treated as the top level, so layers and groups with a
// dangling parent are kept rather than lost.
std::optional<std::uint32_t> padre_efectivo(const ArchivoPsd& archivo, const std::optional<std::uint32_t>& padre) {
  if (padre && archivo.grupos.contains(*padre)) return padre;
  return std::nullopt;
}

// Walks each group's parent chain, keeping the ids seen. A repeated id means a cycle, and more
// than kProfundidadMaxima ids (the group itself included) means it nests too deep. For groups 1 →
// 2 → 1, starting at 1 gives [1], then [1, 2], then 1 again, which is reported as a cycle. Each
// walk stops within 65 steps, so even a looping file ends.
std::expected<void, ImportPsdError> validar_grupos(const ArchivoPsd& archivo) {
  std::vector<std::uint32_t> cadena;
  for (const auto& [id, grupo] : archivo.grupos) {
    cadena.assign(1, id);
    for (auto p = padre_efectivo(archivo, grupo.padre); p; p = padre_efectivo(archivo, archivo.grupos.at(*p).padre)) {
      if (std::find(cadena.begin(), cadena.end(), *p) != cadena.end())
        return invalido(fmt::format("los grupos {} forman un ciclo", *p));
      cadena.push_back(*p);
      if (cadena.size() > kProfundidadMaxima)
        return invalido(fmt::format("grupos anidados a más de {} niveles", kProfundidadMaxima));
    }
  }
  return {};
}

// Buckets each layer (by index) and each group (by ascending id, the map's order) under its
// effective parent.
Importacion Importacion::nueva(const ArchivoPsd& archivo, Componer componer) {
  Importacion imp;
  imp.archivo = &archivo;
  imp.componer = std::move(componer);
  for (std::size_t i = 0; i < archivo.capas.size(); ++i)
    imp.capas_de[padre_efectivo(archivo, archivo.capas[i].grupo)].push_back(i);
  for (const auto& [id, grupo] : archivo.grupos) imp.grupos_de[padre_efectivo(archivo, grupo.padre)].push_back(id);
  return imp;
}

// A group's order is the smallest layer index anywhere inside it; a group that holds no layer,
// even through its subgroups, has none. The recursion ends because validar_grupos has excluded
// cycles, and it is at most kProfundidadMaxima deep.
std::optional<std::size_t> calcular_orden_grupo(std::uint32_t id, Importacion& imp) {
  if (auto it = imp.ordenes.find(id); it != imp.ordenes.end()) return it->second;
  std::optional<std::size_t> orden;
  auto menor = [&](std::optional<std::size_t> o) {
    if (o && (!orden || *o < *orden)) orden = o;
  };
  if (auto it = imp.capas_de.find(id); it != imp.capas_de.end())
    for (std::size_t i : it->second) menor(i);
  if (auto it = imp.grupos_de.find(id); it != imp.grupos_de.end())
    for (std::uint32_t g : it->second) menor(calcular_orden_grupo(g, imp));
  imp.ordenes[id] = orden;
  return orden;
}

// A layer's order is its own index and a group's is its computed order, so a group sits where its
// lowest layer would. Groups without an order sort last (kNinguno), and stable_sort keeps them in
// id order. A group's minimum lies inside that group, never directly under padre, so a layer and a
// group cannot tie. The result lists nodes bottom first.
std::vector<NodoPsd> construir_subarbol(const std::optional<std::uint32_t>& padre, Importacion& imp) {
  struct Par {
    std::size_t orden;
    NodoPsd nodo;
  };
  constexpr std::size_t kNinguno = static_cast<std::size_t>(-1);
  std::vector<Par> pares;
  if (auto it = imp.capas_de.find(padre); it != imp.capas_de.end())
    for (std::size_t i : it->second) pares.push_back({i, NodoPsd{NodoPsd::Capa{i}}});
  if (auto it = imp.grupos_de.find(padre); it != imp.grupos_de.end())
    for (std::uint32_t g : it->second)
      pares.push_back({calcular_orden_grupo(g, imp).value_or(kNinguno), NodoPsd{NodoPsd::Grupo{g, construir_subarbol(g, imp)}}});
  std::stable_sort(pares.begin(), pares.end(), [](const Par& a, const Par& b) { return a.orden < b.orden; });
  std::vector<NodoPsd> nodos;
  nodos.reserve(pares.size());
  for (auto& p : pares) nodos.push_back(std::move(p.nodo));
  return nodos;
}

std::expected<std::vector<CapaPropagable>, ImportPsdError> procesar_nodo(const NodoPsd& nodo, Importacion& imp) {
  const ArchivoPsd& archivo = *imp.archivo;
  const std::size_t esperado = std::size_t{archivo.ancho} * archivo.alto * 4;
  if (const auto* capa = std::get_if<NodoPsd::Capa>(&nodo.nodo)) {
    const CapaPsd& c = archivo.capas.at(capa->indice);
    std::optional<varnel_core::BufferConHash> pixeles;
    // Either the layer is decoded now, or its slot from decodificar_antes is taken and reset. A
    // second visit therefore fails, and a failed decode ahead surfaces here, where a walk that
    // decodes as it goes would fail.
    if (imp.decodificadas.empty()) {
      auto leidos = archivo.pixeles_capa(capa->indice);
      if (!leidos) return invalido(leidos.error().texto);
      pixeles.emplace(std::move(*leidos));
    } else {
      auto& hecha = imp.decodificadas.at(capa->indice);
      if (!hecha) return invalido(fmt::format("capa {} leída dos veces", capa->indice));
      if (!*hecha) return invalido(hecha->error().texto);
      // try_emplace keeps the first thumbnail when two layers have equal content.
      imp.miniaturas.try_emplace((*hecha)->pixeles.hash(), std::move((*hecha)->miniatura));
      pixeles.emplace(std::move((*hecha)->pixeles));
      hecha.reset();
    }
    if (pixeles->bytes().size() != esperado)
      return invalido(fmt::format("capa '{}' devolvió {} bytes, esperaba {} (lienzo {}×{})", c.nombre,
                                  pixeles->bytes().size(), esperado, archivo.ancho, archivo.alto));
    Hash32 hash = guardar(imp.buffers, std::move(*pixeles));
    // The opacity byte maps to 0..1: for example, 128 becomes about 0.502.
    return std::vector<CapaPropagable>{{c.nombre, hash, c.opacidad / 255.0f, c.visible, modo_fusion(c.modo)}};
  }

  const auto& g = std::get<NodoPsd::Grupo>(nodo.nodo);
  std::vector<CapaPropagable> hijos;
  for (const auto& h : g.hijos) {
    auto r = procesar_nodo(h, imp);
    if (!r) return r;
    hijos.insert(hijos.end(), std::make_move_iterator(r->begin()), std::make_move_iterator(r->end()));
  }
  auto it = archivo.grupos.find(g.id);
  if (it == archivo.grupos.end()) return hijos;
  const GrupoPsd& grupo = it->second;

  // The group disappears into its children. The names gain its name as a prefix (nested dissolved
  // groups give "Exterior/Interior/Capa"), the opacities are multiplied by its opacity, and
  // visibility needs both. Each child keeps its own blend mode.
  if (grupo.modo == 0 || grupo.modo == 1) {
    for (auto& h : hijos) {
      h.nombre = h.nombre.empty() ? grupo.nombre : grupo.nombre + "/" + h.nombre;
      h.opacidad = std::clamp(h.opacidad * grupo.opacidad / 255.0f, 0.0f, 1.0f);
      h.visible = h.visible && grupo.visible;
    }
    return hijos;
  }

  // Any other mode: the children, already stored in imp.buffers, are stacked bottom first on a
  // canvas-sized document and composited. The result becomes one layer carrying the group's name,
  // opacity, visibility and mode.
  varnel_core::lienzo::Lienzo temporal{.ancho = archivo.ancho, .alto = archivo.alto, .capas = {}};
  for (const auto& h : hijos) {
    auto capa = varnel_core::capa::Capa::raster(h.nombre, h.contenido);
    capa.opacidad = h.opacidad;
    capa.visible = h.visible;
    capa.modo = h.modo;
    temporal.apilar(std::move(capa));
  }
  // The compositor's float accumulator lives only while it runs; its result stays.
  // (Reserved already when the layers were decoded ahead.)
  if (imp.decodificadas.empty()) {
    if (auto r = archivo.cabe(esperado * 4 + esperado); !r) return invalido(r.error().texto);
    if (auto r = archivo.reservar(esperado); !r) return invalido(r.error().texto);
  }
  auto compuesto = imp.componer(temporal, VistaBuffers{&imp.buffers});
  if (!compuesto) return invalido("rasterizar grupo: " + compuesto.error());
  Hash32 hash = guardar(imp.buffers, varnel_core::BufferConHash(std::move(*compuesto)));
  imp.informe.rasterizados.emplace_back(grupo.nombre, std::string(nombre_modo_psd(grupo.modo)));
  return std::vector<CapaPropagable>{
      {grupo.nombre, hash, std::min(1.0f, grupo.opacidad / 255.0f), grupo.visible, modo_fusion(grupo.modo)}};
}

// Starts from what the file has already reserved and simulates the whole walk. If it does not fit,
// decodificadas stays empty, so the walk decodes as it goes and meets the same limit error at the
// same point. Otherwise the total is reserved in one call and every layer is decoded into its own
// slot.
void decodificar_antes(const std::vector<NodoPsd>& arbol, Importacion& imp) {
  const ArchivoPsd& archivo = *imp.archivo;
  std::uint64_t reservados = archivo.reservados();
  if (!reservas_caben(arbol, imp, reservados)) return;
  // If the single reservation is refused, decodificadas is not resized and the walk decodes as it
  // goes.
  if (!archivo.reservar(reservados - archivo.reservados())) return;
  const std::size_t n = archivo.capas.size();
  const std::size_t esperado = std::size_t{archivo.ancho} * archivo.alto * 4;
  imp.decodificadas.resize(n);
  // Each call writes only slot i of a vector sized beforehand, so parallel calls never share an
  // element or cause a reallocation. Rows feed the hashing buffer and the thumbnail in one pass.
  // The second argument is ignored.
  const auto decodificar = [&](std::size_t i, std::size_t) {
    varnel_core::AnexadorConHash buffer(esperado);
    varnel_render::MiniaturaPorFilas miniatura(archivo.ancho, archivo.alto);
    auto r = archivo.filas_capa(i, [&](std::span<const std::uint8_t> fila) {
      buffer.anexar(fila);
      miniatura.anadir(fila);
    });
    if (r) {
      imp.decodificadas[i].emplace(Importacion::Decodificada{std::move(buffer).terminar(), std::move(miniatura).terminar()});
    } else {
      imp.decodificadas[i].emplace(std::unexpected(std::move(r.error())));
    }
  };
  // The threshold counts canvas pixels over all layers: one 1024×1024 layer already reaches 2²⁰
  // and runs in parallel.
  if (std::uint64_t{archivo.ancho} * archivo.alto * n >= kPixelesParaHilos) {
    base::en_paralelo(n, decodificar);
  } else {
    for (std::size_t i = 0; i < n; ++i) decodificar(i, 0);
  }
}

std::expected<DocumentoPsdImportado, ImportPsdError> importar_archivo(const ArchivoPsd& archivo, Componer componer,
                                                                      Decodificacion decodificacion) {
  DocumentoPsdImportado doc;
  doc.lienzo.ancho = archivo.ancho;
  doc.lienzo.alto = archivo.alto;
  std::vector<Descartado> descartados;
  // Only kinds with a nonzero count are listed, in the order of Descarte.
  for (std::size_t k = 0; k < kTiposDescarte; ++k)
    if (archivo.descartes[k] != 0) descartados.push_back({static_cast<Descarte>(k), archivo.descartes[k]});

  if (archivo.capas.empty()) {
    auto imagen = archivo.imagen_compuesta();
    if (!imagen) return invalido(imagen.error().texto);
    // A composite of any other length, including the empty one of a file without a composite,
    // yields FlatTamano unless the canvas itself is empty.
    if (imagen->size() != std::size_t{archivo.ancho} * archivo.alto * 4)
      return std::unexpected(ImportPsdError{ImportPsdError::Tipo::FlatTamano, {}});
    Hash32 hash = guardar(doc.buffers, varnel_core::BufferConHash(std::move(*imagen)));
    doc.lienzo.apilar(varnel_core::capa::Capa::raster("composición", hash));
    doc.informe.capas = 1;
    doc.informe.descartados = std::move(descartados);
    return doc;
  }

  // Must come before calcular_orden_grupo, whose recursion would not end on a cycle.
  if (auto v = validar_grupos(archivo); !v) return std::unexpected(v.error());
  Importacion imp = Importacion::nueva(archivo, std::move(componer));
  for (const auto& [id, grupo] : archivo.grupos) calcular_orden_grupo(id, imp);
  std::vector<NodoPsd> arbol = construir_subarbol(std::nullopt, imp);
  if (decodificacion == Decodificacion::Antes) decodificar_antes(arbol, imp);

  std::vector<CapaPropagable> capas;
  for (const auto& nodo : arbol) {
    auto r = procesar_nodo(nodo, imp);
    if (!r) return std::unexpected(r.error());
    capas.insert(capas.end(), std::make_move_iterator(r->begin()), std::make_move_iterator(r->end()));
  }
  // The walk's output is bottom first, so stacking in this order preserves the file's layer order.
  for (const auto& c : capas) {
    auto capa = varnel_core::capa::Capa::raster(c.nombre, c.contenido);
    capa.modo = c.modo;
    capa.opacidad = c.opacidad;
    capa.visible = c.visible;
    doc.lienzo.apilar(std::move(capa));
  }
  doc.informe = std::move(imp.informe);
  // capas counts the layers after dissolving and rasterizing; grupos counts every group in the
  // file, whether dissolved or rasterized.
  doc.informe.capas = doc.lienzo.capas.size();
  doc.informe.grupos = archivo.grupos.size();
  doc.informe.descartados = std::move(descartados);
  doc.buffers = std::move(imp.buffers);
  doc.miniaturas = std::move(imp.miniaturas);
  return doc;
}

}  // namespace foreign_psd
