/*
 * Creates the GPU compositor and records compositions on it. nuevo finds an adapter, requests a
 * device with fixed storage and workgroup limits, and builds four compute pipelines.
 * componer_recortando checks the bands; then, for each band, a Composicion records every layer
 * list into a zeroed 16-byte-per-pixel float accumulator, a resolve to RGBA8 and a copy to a
 * mappable buffer. All bands go in one submission, and after waiting for it each staging buffer is
 * read into its rows of the output image. Registro counts the dispatches of the last composition
 * and the submissions over the compositor's life.
 */
#include "varnel_render_gpu/compositor.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/embed.h"
#include "base/fatal.h"
#include "gpu/gpu.h"
#include "varnel_core/capa.h"
#include "varnel_render/pixel.h"

// These declarations supply the spirv_blend, spirv_disolver, spirv_ajuste and spirv_resolver
// accessors that nuevo hands to create_compute_pipeline.
BASE_EMBEDDED(shader_varnel_blend, spirv_blend)
BASE_EMBEDDED(shader_varnel_disolver, spirv_disolver)
BASE_EMBEDDED(shader_varnel_ajuste, spirv_ajuste)
BASE_EMBEDDED(shader_varnel_resolver, spirv_resolver)

namespace varnel_render_gpu {

namespace {

using varnel_core::capa::Capa;
using varnel_core::capa::ClaseCapa;
using varnel_core::capa::ModoFusion;
using varnel_core::capa::OpLocal;
using varnel_core::lienzo::Lienzo;

// What the compositor asks of the device: the storage binding and workgroup
// counts its banding and dispatch arithmetic rely on.
constexpr std::uint64_t kLimiteStorage = 134'217'728;
// Also requested as the device's per-dimension workgroup limit; geometria never puts more groups
// than this in x.
constexpr std::uint32_t kMaxGrupos = 65'535;
// The stride in every params record is this times the x count of groups, i.e. the invocations in
// one row of groups.
constexpr std::uint32_t kGrupo = 64;  // the programs' workgroup size

// Out of line: inlined, GCC 12 takes the moved variant's string for uninitialised.
[[gnu::noinline]] std::unexpected<Error> fallo(const gpu::Error& e) {
  // Wraps the gpu error's text as FalloGpu; recomponer answers any error by composing on the CPU.
  return std::unexpected<Error>(std::in_place, Error::FalloGpu{e.text});
}

// Values below 0 or above 1 go to the nearest bound; NaN fails both comparisons and passes through
// unchanged.
float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

template <class T>
std::span<const std::byte> bytes_de(const T& valor) {
  // Views one record as raw bytes for upload as a uniform buffer.
  return std::as_bytes(std::span(&valor, 1));
}

std::uint32_t bits(float f) {
  // Copies the float's bit pattern into a uint32, which is how the params records carry opacity
  // and other f32 values.
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Workgroups for n pixels: one row of up to kMaxGrupos, then as many rows as needed.
struct Geometria {
  std::uint32_t x = 1;
  std::uint32_t y = 1;
  std::uint32_t stride = kGrupo;
};

// Example: n = 1000 gives 16 groups, x = 16, y = 1, stride 1024; n = 10000000 gives 156250 groups,
// x = 65535, y = 3, stride 4194240. n = 0 still gives one group of one row.
Geometria geometria(std::uint64_t n) {
  const std::uint64_t g = (n + kGrupo - 1) / kGrupo;
  const std::uint64_t x = std::max<std::uint64_t>(1, std::min<std::uint64_t>(kMaxGrupos, g));
  const std::uint64_t y = std::max<std::uint64_t>(1, (g + x - 1) / x);
  return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(kGrupo * x)};
}

// The blend and dissolve record, 48 bytes.
struct Params {
  // The layer's blend mode as its enum value, or 0xFFFFFFFF for dissolve.
  std::uint32_t modo = 0;
  std::uint32_t has_mask = 0;
  std::uint32_t has_clip = 0;
  std::uint32_t n = 0;
  std::uint32_t opacidad = 0;  // f32 bits
  std::uint32_t stride = 0;
  // The 64-bit dissolve seed split into low and high halves; both are zero for other modes.
  std::uint32_t seed_lo = 0;
  std::uint32_t seed_hi = 0;
  // Low 32 bits of the band's first pixel index in the canvas; the high half is in band_offset_hi.
  std::uint32_t band_offset = 0;
  // 1 when the source is a group's float accumulator in the last binding; 0 when it is an RGBA8
  // buffer in the second.
  std::uint32_t src_es_f32 = 0;
  std::uint32_t band_offset_hi = 0;
  // Never set by this file; it keeps the record at 48 bytes.
  std::uint32_t p2 = 0;
};
// The record is uploaded byte for byte, so its size and field order are fixed.
static_assert(sizeof(Params) == 48);

// The adjustment record, 32 bytes.
struct AjusteParams {
  // 0 is a table lookup, 1 saturation and 2 hue, as despachar_ajuste sets them.
  std::uint32_t op_kind = 0;
  std::uint32_t has_mask = 0;
  std::uint32_t has_clip = 0;
  std::uint32_t n = 0;
  std::uint32_t opacidad = 0;  // f32 bits
  std::uint32_t param = 0;     // f32 bits
  std::uint32_t stride = 0;
  // Never set; it keeps the record at 32 bytes.
  std::uint32_t p = 0;
};
static_assert(sizeof(AjusteParams) == 32);

// The resolve record, 16 bytes.
struct ResolverParams {
  std::uint32_t n = 0;
  std::uint32_t stride = 0;
  // p0 and p1 are always zero and only fill the record to 16 bytes.
  std::uint32_t p0 = 0;
  std::uint32_t p1 = 0;
};
static_assert(sizeof(ResolverParams) == 16);

// The first 8 bytes of the id as a little-endian number.
std::uint64_t semilla(const Capa& capa) {
  // Byte 0 ends up lowest: bytes 01 02 followed by six zeros give 0x0201.
  std::uint64_t s = 0;
  for (int i = 7; i >= 0; --i) s = (s << 8) | capa.id.bytes[static_cast<std::size_t>(i)];
  return s;
}

bool software_en_entorno() {
  const char* valor = std::getenv("BRISOLE_GPU_SOFTWARE");
  // Only the exact string "1" enables software devices; "true" or "01" do not.
  return valor != nullptr && std::string_view(valor) == "1";
}

std::expected<gpu::Adapter, gpu::Error> buscar_adaptador(const gpu::InstanceOptions& instancia,
                                                         const Opciones& opciones,
                                                         std::optional<gpu::Instance>& guardada) {
  // Each call creates its own instance, and guardada receives it only when an adapter was found,
  // so the instance kept in Estado is the one that gave the adapter.
  auto creada = gpu::Instance::create(instancia);
  if (!creada) return std::unexpected(creada.error());
  auto adaptador = creada->request_adapter(
      {gpu::PowerPreference::HighPerformance,
       opciones.permitir_software ? gpu::SoftwareAdapters::Allow : gpu::SoftwareAdapters::Refuse, nullptr});
  if (adaptador) guardada = std::move(*creada);
  return adaptador;
}

}  // namespace

// The instance, adapter, device, the four pipelines and the counters, behind the pointer
// Compositor holds, so compositor.h needs none of the gpu types.
struct Compositor::Estado {
  gpu::Instance instancia;
  gpu::Adapter adaptador;
  gpu::Device dispositivo;
  gpu::ComputePipeline fundir;
  gpu::ComputePipeline disolver;
  gpu::ComputePipeline ajuste;
  gpu::ComputePipeline resolver;
  // Stored with the device so calcular_bandas uses the same limit the device was requested with.
  std::uint64_t limite_storage = kLimiteStorage;
  std::uint32_t max_grupos = kMaxGrupos;
  Registro registro;
};

Opciones opciones_del_entorno() { return {software_en_entorno()}; }

std::expected<Compositor, Error> Compositor::nuevo() { return nuevo(opciones_del_entorno()); }

std::expected<Compositor, Error> Compositor::nuevo(const Opciones& opciones) {
  // The first search names the compositor; when it finds nothing a fresh
  // instance with every default tries once more.
  std::optional<gpu::Instance> instancia;
  gpu::InstanceOptions propia;
  propia.application = "varnel-render-gpu";
  auto adaptador = buscar_adaptador(propia, opciones, instancia);
  if (!adaptador) adaptador = buscar_adaptador(gpu::InstanceOptions{}, opciones, instancia);
  // Both searches failing, for any reason, becomes SinAdaptador, and the gpu error's text is
  // dropped.
  if (!adaptador) return std::unexpected(Error::SinAdaptador{});

  // Only the texture dimensions come from the adapter; the storage-binding and workgroup limits
  // are the constants that bandas_para_limite and geometria rely on.
  gpu::Limits limites;
  const gpu::Limits& del_adaptador = adaptador->info().limits;
  limites.max_texture_dimension_1d = del_adaptador.max_texture_dimension_1d;
  limites.max_texture_dimension_2d = del_adaptador.max_texture_dimension_2d;
  limites.max_texture_dimension_3d = del_adaptador.max_texture_dimension_3d;
  limites.max_storage_buffer_binding_size = kLimiteStorage;
  limites.max_compute_workgroups_per_dimension = kMaxGrupos;
  auto dispositivo = gpu::Device::create(*adaptador, {"varnel-render-gpu-device", limites});
  if (!dispositivo) return std::unexpected(Error::SolicitudDispositivo{dispositivo.error().text});

  using K = gpu::BindingKind;
  // Seven bindings, in the order despachar passes them: accumulator, RGBA8 source, mask, clip,
  // coverage, params, float source. Blend and dissolve share this layout.
  const std::vector<K> fusion = {K::StorageBuffer,         K::ReadOnlyStorageBuffer, K::ReadOnlyStorageBuffer,
                                 K::ReadOnlyStorageBuffer, K::StorageBuffer,         K::UniformBuffer,
                                 K::ReadOnlyStorageBuffer};
  // Accumulator, lookup table, mask, clip and params, in the order despachar_ajuste binds them.
  const std::vector<K> ajuste = {K::StorageBuffer, K::ReadOnlyStorageBuffer, K::ReadOnlyStorageBuffer,
                                 K::ReadOnlyStorageBuffer, K::UniformBuffer};
  // Float accumulator, RGBA8 output and params, in the order resolver binds them.
  const std::vector<K> resolver = {K::ReadOnlyStorageBuffer, K::StorageBuffer, K::UniformBuffer};
  auto p_fundir = dispositivo->create_compute_pipeline({"varnel-blend-pipeline", spirv_blend(), fusion, 0});
  if (!p_fundir) return fallo(p_fundir.error());
  auto p_disolver = dispositivo->create_compute_pipeline({"varnel-disolver-pipeline", spirv_disolver(), fusion, 0});
  if (!p_disolver) return fallo(p_disolver.error());
  auto p_ajuste = dispositivo->create_compute_pipeline({"varnel-ajuste-pipeline", spirv_ajuste(), ajuste, 0});
  if (!p_ajuste) return fallo(p_ajuste.error());
  auto p_resolver = dispositivo->create_compute_pipeline({"varnel-resolver-pipeline", spirv_resolver(), resolver, 0});
  if (!p_resolver) return fallo(p_resolver.error());

  // instancia is always set here, because an adapter was found and buscar_adaptador stores its
  // instance in exactly that case.
  auto estado = std::make_unique<Estado>(Estado{std::move(*instancia), std::move(*adaptador),
                                                std::move(*dispositivo), std::move(*p_fundir),
                                                std::move(*p_disolver), std::move(*p_ajuste),
                                                std::move(*p_resolver), kLimiteStorage, kMaxGrupos, {}});
  return Compositor(std::move(estado));
}

Compositor::Compositor(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
Compositor::Compositor(Compositor&&) noexcept = default;
Compositor& Compositor::operator=(Compositor&&) noexcept = default;
Compositor::~Compositor() = default;

std::vector<Band> Compositor::calcular_bandas(std::uint32_t ancho, std::uint32_t alto) const {
  return bandas_para_limite(ancho, alto, estado_->limite_storage);
}

std::string Compositor::adaptador() const {
  const gpu::AdapterInfo& info = estado_->adaptador.info();
  return info.name + " (" + std::string(gpu::device_type_name(info.type)) + ")";
}

Dispositivo Compositor::dispositivo() const {
  // Only a CPU-type adapter counts as software; every other adapter type is reported as Gpu.
  return estado_->adaptador.info().type == gpu::DeviceType::Cpu ? Dispositivo::Software : Dispositivo::Gpu;
}

const Registro& Compositor::registro() const { return estado_->registro; }

namespace {

// One composition: its encoder, placeholders and the recording of every band.
class Composicion {
 public:
  // The encoder is made with the composition and gathers every band's dispatches and copies until
  // componer_recortando submits it; estado_, lienzo_ and recorte_ are references that must outlive
  // this object.
  Composicion(Compositor::Estado& estado, const Lienzo& lienzo, const Recorte& recorte)
      : estado_(estado), lienzo_(lienzo), recorte_(recorte),
        encoder_(estado.dispositivo.create_encoder("varnel-blend-encoder")) {}

  // The placeholders of the bindings a dispatch does not use.
  std::expected<void, Error> preparar() {
    // Must run before componer_lista. The dispatches bind dummy_ (4 bytes) in place of an absent
    // RGBA8 source, mask, clip or table, and bind dummy_f32_ (one 16-byte float pixel) in place of
    // an absent float source.
    auto d = buffer_dummy();
    if (!d) return std::unexpected(d.error());
    dummy_ = std::move(*d);
    auto f = buffer_dummy_f32();
    if (!f) return std::unexpected(f.error());
    dummy_f32_ = std::move(*f);
    return {};
  }

  // The band's float accumulator for the children of `padre`.
  std::expected<gpu::Buffer, Error> componer_lista(const std::optional<base::Uuid>& padre, const Band& banda,
                                                   std::vector<base::Uuid>& cadena) {
    const varnel_render::Ventana region = region_de_banda(banda);
    // Starts zeroed, so an empty or fully hidden list yields an all-zero accumulator.
    auto acc = buffer_acc_cero(banda.count);
    if (!acc) return std::unexpected(acc.error());
    // Holds the coverage of the last non-clipping layer drawn. A clipping layer binds it as its
    // clip, while one with no base before it draws unclipped.
    std::optional<gpu::Buffer> base_clip;
    // Each dispatch is recorded in the same encoder after the previous one, so later children
    // compose over the result of earlier ones.
    for (const std::size_t indice : lienzo_.hijos_directos(padre)) {
      const Capa& capa = lienzo_.capas[indice];
      if (!capa.visible) continue;
      // The mask is read before the kind is looked at, for every kind.
      std::optional<gpu::Buffer> mascara;
      if (capa.mascara) {
        auto bytes = recorte_(*capa.mascara, region, 1);
        if (!bytes) return std::unexpected(del_render(bytes.error()));
        // One byte per pixel, padded with zeros to a multiple of 4: a 10-pixel band's 10 bytes
        // become 12.
        bytes->resize((bytes->size() + 3) / 4 * 4, 0);
        auto m = buffer_storage("varnel-mask", *bytes);
        if (!m) return std::unexpected(m.error());
        mascara = std::move(*m);
      }
      const gpu::Buffer* clip = capa.clipping && base_clip ? &*base_clip : nullptr;

      // Adjustments change the accumulator in place and keep no coverage, so they never replace
      // base_clip.
      if (const auto* ajuste = std::get_if<ClaseCapa::Ajuste>(&capa.clase)) {
        auto hecho = despachar_ajuste(*acc, ajuste->op, capa.opacidad, mascara ? &*mascara : nullptr, clip, banda);
        if (!hecho) return std::unexpected(hecho.error());
        continue;
      }

      std::optional<gpu::Buffer> fuente;
      bool es_f32 = false;
      if (std::holds_alternative<ClaseCapa::Grupo>(capa.clase)) {
        // A group whose id is already being composed (repeated ids) composes as empty.
        if (std::find(cadena.begin(), cadena.end(), capa.id) != cadena.end()) {
          auto vacio = buffer_acc_cero(banda.count);
          if (!vacio) return std::unexpected(vacio.error());
          fuente = std::move(*vacio);
        } else {
          // cadena holds the group ids on the path from the root to here. Pushing before the
          // recursion and popping after keeps it that path, so a group nested inside one with its
          // own id composes as empty instead of recursing without end.
          cadena.push_back(capa.id);
          auto grupo = componer_lista(capa.id, banda, cadena);
          cadena.pop_back();
          if (!grupo) return std::unexpected(grupo.error());
          fuente = std::move(*grupo);
        }
        // A group's source is its own float accumulator, bound in the last slot, while the RGBA8
        // slot gets dummy_.
        es_f32 = true;
      } else {
        // The band's rows of the pixel layer at 4 bytes per pixel; crop errors keep their fields
        // through del_render.
        auto px = recorte_(capa.contenido, region, 4);
        if (!px) return std::unexpected(del_render(px.error()));
        auto src = buffer_storage("varnel-src", *px);
        if (!src) return std::unexpected(src.error());
        fuente = std::move(*src);
      }
      // A fresh zeroed coverage buffer for each layer; it is handed to the dispatch and then kept
      // as base_clip when the layer does not clip.
      auto cov = buffer_cobertura_cero(banda.count);
      if (!cov) return std::unexpected(cov.error());

      const bool disolver = capa.modo == ModoFusion::Disolver;
      const Geometria geo = geometria(banda.count);
      Params p;
      // Dissolve is chosen by the 0xFFFFFFFF value and by its own pipeline; every other mode
      // passes its enum value to the blend pipeline.
      p.modo = disolver ? 0xFFFF'FFFFu : static_cast<std::uint32_t>(capa.modo);
      p.has_mask = mascara ? 1 : 0;
      p.has_clip = clip ? 1 : 0;
      p.n = static_cast<std::uint32_t>(banda.count);
      p.opacidad = bits(clamp01(capa.opacidad));
      p.stride = geo.stride;
      // Only dissolve gets a seed, and it depends only on the layer id, so it is the same in every
      // band.
      const std::uint64_t s = disolver ? semilla(capa) : 0;
      p.seed_lo = static_cast<std::uint32_t>(s);
      p.seed_hi = static_cast<std::uint32_t>(s >> 32);
      // The 64-bit band offset is split into two 32-bit fields, and n is truncated to 32 bits.
      p.band_offset = static_cast<std::uint32_t>(banda.offset);
      p.band_offset_hi = static_cast<std::uint32_t>(banda.offset >> 32);
      p.src_es_f32 = es_f32 ? 1 : 0;
      auto hecho = despachar(disolver ? estado_.disolver : estado_.fundir, *acc, es_f32 ? dummy_ : *fuente,
                             mascara ? *mascara : dummy_, clip ? *clip : dummy_, *cov, p,
                             es_f32 ? *fuente : dummy_f32_, geo);
      if (!hecho) return std::unexpected(hecho.error());
      if (!capa.clipping) base_clip = std::move(*cov);
    }
    return std::move(*acc);
  }

  // Records the band's resolve and its copy to a host-readable buffer.
  std::expected<gpu::Buffer, Error> resolver(const gpu::Buffer& acc, std::uint64_t n) {
    // RGBA8 output of n * 4 bytes; it needs Storage so the resolve can bind it, and CopySrc so it
    // can be copied to staging.
    auto salida = estado_.dispositivo.create_buffer(
        {"varnel-resuelto", n * 4, gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc});
    if (!salida) return fallo(salida.error());
    const Geometria geo = geometria(n);
    // The resolve has no band offset: it maps accumulator pixel i to output pixel i within the
    // band.
    const ResolverParams p{static_cast<std::uint32_t>(n), geo.stride, 0, 0};
    auto params = buffer_uniforme("varnel-resolver-params", bytes_de(p));
    if (!params) return std::unexpected(params.error());
    const gpu::Binding enlaces[] = {gpu::Binding::buffer(acc), gpu::Binding::buffer(*salida),
                                    gpu::Binding::buffer(*params)};
    if (auto r = encoder_.dispatch(estado_.resolver, enlaces, geo.x, geo.y, 1); !r) {
      return fallo(r.error());
    }
    ++estado_.registro.despachos;
    // A mappable staging buffer, filled by the copy recorded after the resolve; it holds nothing
    // readable until componer_recortando has submitted and waited.
    auto lectura = estado_.dispositivo.create_buffer(
        {"varnel-blend-staging", n * 4, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    if (!lectura) return fallo(lectura.error());
    if (auto r = encoder_.copy_buffer(*salida, 0, *lectura, 0, n * 4); !r) return fallo(r.error());
    return std::move(*lectura);
  }

  gpu::CommandEncoder& encoder() { return encoder_; }

 private:
  // Bands are whole rows, so the window spans x from 0 to the width and rows offset/width to that
  // plus count/width, followed by the canvas width and height. Example: width 100, offset 300,
  // count 200 gives rows 3 to 5.
  varnel_render::Ventana region_de_banda(const Band& banda) const {
    const std::uint64_t ancho = lienzo_.ancho;
    const auto y0 = static_cast<std::uint32_t>(banda.offset / ancho);
    const auto y1 = static_cast<std::uint32_t>(y0 + banda.count / ancho);
    return {0, y0, lienzo_.ancho, y1, lienzo_.ancho, lienzo_.alto};
  }

  std::expected<gpu::Buffer, Error> buffer_storage(const char* etiqueta, std::span<const std::uint8_t> bytes) {
    auto b = estado_.dispositivo.create_buffer_init({etiqueta, bytes.size(), gpu::BufferUsage::Storage},
                                                    std::as_bytes(bytes));
    if (!b) return fallo(b.error());
    return std::move(*b);
  }

  // New buffers start zeroed.
  std::expected<gpu::Buffer, Error> buffer_cero(const char* etiqueta, std::uint64_t tamano) {
    auto b = estado_.dispositivo.create_buffer({etiqueta, tamano, gpu::BufferUsage::Storage});
    if (!b) return fallo(b.error());
    return std::move(*b);
  }
  // 16 bytes per pixel for the float accumulator, against 4 bytes per pixel for coverage and for
  // the resolved RGBA8.
  std::expected<gpu::Buffer, Error> buffer_acc_cero(std::uint64_t n) { return buffer_cero("varnel-acc", n * 16); }
  std::expected<gpu::Buffer, Error> buffer_cobertura_cero(std::uint64_t n) {
    return buffer_cero("varnel-cobertura", n * 4);
  }
  std::expected<gpu::Buffer, Error> buffer_dummy() {
    return buffer_storage("varnel-dummy", std::vector<std::uint8_t>(4, 0));
  }
  std::expected<gpu::Buffer, Error> buffer_dummy_f32() {
    return buffer_storage("varnel-dummy-f32", std::vector<std::uint8_t>(16, 0));
  }

  std::expected<gpu::Buffer, Error> buffer_uniforme(const char* etiqueta, std::span<const std::byte> bytes) {
    auto b = estado_.dispositivo.create_buffer_init({etiqueta, bytes.size(), gpu::BufferUsage::Uniform}, bytes);
    if (!b) return fallo(b.error());
    return std::move(*b);
  }

  // Each dispatch uploads p as a fresh uniform buffer, so every recorded dispatch keeps its own
  // parameters even though none of them runs until the single submission. The binding order must
  // match the fusion layout given in nuevo.
  std::expected<void, Error> despachar(const gpu::ComputePipeline& pipeline, const gpu::Buffer& acc,
                                       const gpu::Buffer& src, const gpu::Buffer& mascara, const gpu::Buffer& clip,
                                       const gpu::Buffer& cobertura, const Params& p, const gpu::Buffer& src_f32,
                                       const Geometria& geo) {
    auto params = buffer_uniforme("varnel-params", bytes_de(p));
    if (!params) return std::unexpected(params.error());
    const gpu::Binding enlaces[] = {gpu::Binding::buffer(acc),       gpu::Binding::buffer(src),
                                    gpu::Binding::buffer(mascara),   gpu::Binding::buffer(clip),
                                    gpu::Binding::buffer(cobertura), gpu::Binding::buffer(*params),
                                    gpu::Binding::buffer(src_f32)};
    if (auto r = encoder_.dispatch(pipeline, enlaces, geo.x, geo.y, 1); !r) return fallo(r.error());
    ++estado_.registro.despachos;
    return {};
  }

  std::expected<void, Error> despachar_ajuste(const gpu::Buffer& acc, const OpLocal& op, float opacidad,
                                              const gpu::Buffer* mascara, const gpu::Buffer* clip, const Band& banda) {
    AjusteParams p;
    std::optional<gpu::Buffer> lut;
    if (const auto* s = std::get_if<OpLocal::Saturacion>(&op)) {
      p.op_kind = 1;
      p.param = bits(s->factor);
    } else if (const auto* t = std::get_if<OpLocal::Tonalidad>(&op)) {
      p.op_kind = 2;
      // Hue is passed in turns, not degrees: 90 degrees becomes 0.25.
      p.param = bits(t->grados / 360.0f);
    } else {
      // The per-channel kinds as a table: a grey ramp through the CPU kernel.
      std::vector<std::uint8_t> rampa(256 * 4);
      for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        rampa[4 * i] = rampa[4 * i + 1] = rampa[4 * i + 2] = v;
        rampa[4 * i + 3] = 255;
      }
      // Blur, opacity and the mirrors are not colour operations: nothing to record.
      if (!varnel_render::pixel::ajustar_rgb_inplace(rampa, op)) return {};
      std::vector<std::uint8_t> tabla(256);
      // The table keeps the red output for each grey input level, 256 bytes, which is already a
      // multiple of 4.
      for (std::size_t i = 0; i < 256; ++i) tabla[i] = rampa[4 * i];
      auto b = buffer_storage("varnel-lut", tabla);
      if (!b) return std::unexpected(b.error());
      lut = std::move(*b);
      p.op_kind = 0;
      p.param = 0;
    }
    const Geometria geo = geometria(banda.count);
    p.has_mask = mascara ? 1 : 0;
    p.has_clip = clip ? 1 : 0;
    p.n = static_cast<std::uint32_t>(banda.count);
    p.opacidad = bits(clamp01(opacidad));
    p.stride = geo.stride;
    auto params = buffer_uniforme("varnel-ajuste-params", bytes_de(p));
    if (!params) return std::unexpected(params.error());
    // The table slot gets dummy_ for saturation and hue, which need no table.
    const gpu::Binding enlaces[] = {gpu::Binding::buffer(acc), gpu::Binding::buffer(lut ? *lut : dummy_),
                                    gpu::Binding::buffer(mascara ? *mascara : dummy_),
                                    gpu::Binding::buffer(clip ? *clip : dummy_), gpu::Binding::buffer(*params)};
    if (auto r = encoder_.dispatch(estado_.ajuste, enlaces, geo.x, geo.y, 1); !r) {
      return fallo(r.error());
    }
    ++estado_.registro.despachos;
    return {};
  }

  Compositor::Estado& estado_;
  const Lienzo& lienzo_;
  const Recorte& recorte_;
  gpu::CommandEncoder encoder_;
  gpu::Buffer dummy_;
  gpu::Buffer dummy_f32_;
};

}  // namespace

std::expected<varnel_render::ImagenRgba8, Error> Compositor::componer_recortando(const Lienzo& lienzo,
                                                                                 const Recorte& recorte,
                                                                                 std::span<const Band> bandas) {
  const std::uint64_t ancho = lienzo.ancho;
  const std::uint64_t total = ancho * lienzo.alto;
  // An empty canvas is rejected before the bands are checked, since the alignment checks divide by
  // the width.
  if (total == 0) return std::unexpected(Error::LienzoVacio{});
  for (const Band& b : bandas) {
    // A band off row boundaries or outside the canvas stops the process instead of returning an
    // error. The end test subtracts rather than adds to avoid overflow: with width 10 and 30
    // pixels, offset 20 and count 20 fail because 20 > 30 - 20.
    if (b.count == 0 || b.offset % ancho != 0 || b.count % ancho != 0 || b.offset > total ||
        b.count > total - b.offset) {
      base::fatal("banda fuera del lienzo o no alineada a filas");
    }
  }
  // Reset for each composition, while envios keeps counting across compositions.
  estado_->registro.despachos = 0;

  Composicion composicion(*estado_, lienzo, recorte);
  if (auto r = composicion.preparar(); !r) return std::unexpected(r.error());
  std::vector<std::pair<Band, gpu::Buffer>> lecturas;
  for (const Band& banda : bandas) {
    // Each band starts with an empty group path.
    std::vector<base::Uuid> cadena;
    auto acc = composicion.componer_lista(std::nullopt, banda, cadena);
    if (!acc) return std::unexpected(acc.error());
    // The resolve and copy are recorded right after the band's layers, and each staging buffer is
    // kept with its band for the read-back after the wait.
    auto lectura = composicion.resolver(*acc, banda.count);
    if (!lectura) return std::unexpected(lectura.error());
    lecturas.emplace_back(banda, std::move(*lectura));
  }

  // Every band in one submission. A failed submission or wait (a lost device
  // among them) is an error, so the caller composes on the CPU instead.
  const gpu::Queue cola = estado_->dispositivo.queue();
  // The encoder is moved out, so this Composicion records nothing more after this point.
  auto envio = cola.submit(std::move(composicion.encoder()));
  if (!envio) return fallo(envio.error());
  ++estado_->registro.envios;
  if (auto espera = cola.wait(*envio); !espera) return fallo(espera.error());

  // Zero-filled, so rows no band covers stay transparent black.
  varnel_render::ImagenRgba8 imagen{lienzo.ancho, lienzo.alto, std::vector<std::uint8_t>(total * 4, 0)};
  for (const auto& [banda, lectura] : lecturas) {
    auto destino = std::as_writable_bytes(std::span(imagen.bytes).subspan(banda.offset * 4, banda.count * 4));
    // A failed read turns the whole composition into MapeoReadback, and the rows already copied
    // are dropped with the image.
    if (!lectura.read(0, destino)) return std::unexpected(Error::MapeoReadback{});
  }
  return imagen;
}

}  // namespace varnel_render_gpu
