/*
 * Two backends for the UI's GPU interfaces: one over brisole_hal, and a fake that draws into CPU
 * buffers and records every call in a shared FakeLog. A Factory yields a Device, which yields one
 * Surface per window. Each surface then cycles through acquire, the uploads and pasos against the
 * frame it holds, and finally present or drop_frame. Uploads made before an acquire fail, and
 * passes run then do nothing. The fake follows the real surface's rules for partial uploads and
 * keeps its over-layer scratch while the scene fingerprint and crop size stay the same.
 */
#include "brisole_ui/gpu.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <system_error>
#include <utility>

#include "brisole_hal/hal.h"
#include "brisole_hal/subida.h"
#include "brisole_hal/switches.h"
#include "brisole_raster/huella.h"
#include "window/window.h"

namespace brisole_ui::gpu {

namespace {

// Holds at most one acquired frame in frame_, between acquire and present or drop_frame. Every
// upload and pasos call needs that frame; without it they fail or report no work.
class HalSurface final : public Surface {
 public:
  HalSurface(std::shared_ptr<const brisole_hal::Hal> hal, brisole_hal::WindowSurface surface,
             brisole_hal::Compositores compositores, brisole_raster::Renderer over_renderer)
      : hal_(std::move(hal)),
        surface_(std::move(surface)),
        compositores_(std::move(compositores)),
        over_renderer_(std::move(over_renderer)) {}

  // Reports the configured surface size, which the held frame's own width and height may differ
  // from.
  FrameSize configured() const override { return {surface_.config().width, surface_.config().height}; }
  void resize(std::uint32_t width, std::uint32_t height) override { surface_.resize(width, height); }

  std::expected<FrameSize, brisole_hal::SurfaceError> acquire() override {
    // The old frame is released first, so a failed acquire leaves no frame held.
    frame_.reset();
    auto frame = surface_.acquire();
    if (!frame) return std::unexpected(frame.error());
    // The size is read before the frame is moved into frame_.
    FrameSize size{frame->width, frame->height};
    frame_.emplace(std::move(*frame));
    return size;
  }

  std::expected<void, std::string> upload(std::span<const std::uint8_t> rgba) override {
    if (!frame_) return std::unexpected(std::string("no frame acquired"));
    return subida_.escribir(*hal_, frame_->target_view, rgba, frame_->width, frame_->height);
  }

  std::expected<void, std::string> upload_changed(std::span<const std::uint8_t> rgba,
                                                  std::span<const scene::PixelRect> changed) override {
    if (!frame_) {
      subida_.target_pintado();  // the frame it changed from never reached the target
      return std::unexpected(std::string("no frame acquired"));
    }
    regiones_.clear();
    // PixelRect corners become origin-plus-size regions: x0=10, y0=20, x1=30, y1=50 gives {10, 20,
    // 20, 30}. The buffer is kept between calls so its storage is reused.
    for (const scene::PixelRect& r : changed) regiones_.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    return subida_.escribir(*hal_, frame_->target_view, rgba, frame_->width, frame_->height,
                            std::span<const ::gpu::Region>(regiones_));
  }

  std::expected<void, std::string> upload_aux(std::span<const std::uint8_t> rgba) override {
    if (!frame_) return std::unexpected(std::string("no frame acquired"));
    // The aux target only takes a whole-frame picture; it has no partial path.
    return escribir(frame_->aux_view, rgba);
  }

  ResultadoPasos pasos(std::span<const brisole_hal::Paso> plan, const brisole_hal::LlamadasPasos& llamadas,
                       const OverLayers& over, std::string_view etiqueta) override {
    ResultadoPasos out;
    if (!frame_) return out;
    auto encoder = hal_->device.create_encoder(std::string(etiqueta));
    // Works on a copy, so the over-layer callback is added without changing the caller's set.
    brisole_hal::LlamadasPasos todas = llamadas;
    if (over.escena) {
      // The callback captures out, over and this by reference, so it must run before pasos
      // returns. It writes its hit and timings into out and reports whether it recorded work.
      todas.over_layers = [&](::gpu::CommandEncoder& e) {
        const brisole_raster::over::ResultadoOver r = brisole_raster::over::componer(
            over_, *over.escena, over.recorte, frame_->width, frame_->height, *hal_, over_renderer_,
            compositores_.overlay, e, frame_->target_view, brisole_raster::over::interruptores());
        out.over_acierto = r.acierto;
        out.over_tex = r.over_tex;
        out.over_raster = r.over_raster;
        return r.grabado;
      };
    }
    out.trabajo = brisole_hal::ejecutar_pasos(plan, *hal_, compositores_, encoder, frame_->target_view,
                                              frame_->aux_view, frame_->width, frame_->height, todas);
    // Only the submission is timed, not the recording of the passes.
    const auto envio = std::chrono::steady_clock::now();
    brisole_hal::enviar_si_hay_trabajo(*hal_, std::move(encoder), out.trabajo);
    out.envio = std::chrono::steady_clock::now() - envio;
    // Once passes have drawn on the target, it no longer holds only the uploaded picture, and the
    // uploader is told so.
    if (out.trabajo) subida_.target_pintado();
    return out;
  }

  void present() override {
    if (!frame_) return;
    // frame_ is emptied before presenting, so no frame stays held after present.
    brisole_hal::Frame frame = std::move(*frame_);
    frame_.reset();
    surface_.present(std::move(frame), *hal_);
  }

  // Releases the held frame without presenting it.
  void drop_frame() override { frame_.reset(); }

 private:
  // Premultiplied RGBA8 rows of the held frame's size into one of its targets.
  std::expected<void, std::string> escribir(const ::gpu::Texture& destino, std::span<const std::uint8_t> rgba) {
    const std::uint32_t w = frame_->width, h = frame_->height;
    // The size is computed in size_t before multiplying: 100×50 needs 20000 bytes. Rows are
    // written w*4 bytes apart.
    if (rgba.size() != std::size_t{w} * h * 4) return std::unexpected(std::string("raster size mismatch"));
    auto written = hal_->queue.write_texture(destino, {0, 0, w, h}, std::as_bytes(rgba), w * 4);
    if (!written) return std::unexpected(written.error().text);
    return {};
  }

  // Shared with the device and every other surface made from it, so the hal lives as long as any
  // of them does.
  std::shared_ptr<const brisole_hal::Hal> hal_;
  brisole_hal::WindowSurface surface_;
  brisole_hal::Compositores compositores_;
  // The over-layer scratch belongs to this surface's device: a rebuilt surface starts without one.
  brisole_raster::Renderer over_renderer_;
  brisole_raster::over::EstadoOver over_;
  // Empty except between a successful acquire and present or drop_frame.
  std::optional<brisole_hal::Frame> frame_;
  brisole_hal::Subida subida_;
  // Scratch storage for upload_changed's regions.
  std::vector<::gpu::Region> regiones_;
};

// Wraps one hal in a shared pointer so that every surface it makes holds the hal as well.
class HalDevice final : public Device {
 public:
  explicit HalDevice(brisole_hal::Hal hal) : hal_(std::make_shared<const brisole_hal::Hal>(std::move(hal))) {}

  std::expected<std::unique_ptr<Surface>, std::string> surface(std::shared_ptr<window::Window> window) override {
    // Parts are built in the order window surface, passes, renderer. The first failure is returned
    // as text, and whatever was made up to that point is dropped.
    auto surface = brisole_hal::WindowSurface::create(*hal_, std::move(window));
    if (!surface) return std::unexpected(surface.error().display());
    // The window's passes, on its device: made again with every new surface after a device loss.
    auto compositores = brisole_hal::Compositores::create(hal_->device);
    if (!compositores) return std::unexpected(compositores.error());
    auto renderer = brisole_raster::Renderer::create();
    if (!renderer) return std::unexpected(renderer.error().display());
    return std::make_unique<HalSurface>(hal_, std::move(*surface), std::move(*compositores), std::move(*renderer));
  }

 private:
  std::shared_ptr<const brisole_hal::Hal> hal_;
};

class HalFactory final : public Factory {
 public:
  // A device still being made ahead is waited for before the factory goes.
  ~HalFactory() override {
    // Uses wait, not get, so the result or error of the pending build is discarded.
    if (anticipado_.valid()) anticipado_.wait();
  }

  void anticipar() override {
    // Only one early build runs at a time; a call made while one is pending does nothing.
    if (anticipado_.valid()) return;
    try {
      anticipado_ = std::async(std::launch::async, [] { return brisole_hal::Hal::new_inner(); });
    } catch (const std::system_error&) {
      // No thread to spare: device() makes it on the calling thread.
    }
  }

  std::expected<std::unique_ptr<Device>, std::string> device() override {
    // get consumes the future, so only the first device() after anticipar uses the early build.
    // Later calls build on the calling thread unless anticipar is called again.
    auto hal = anticipado_.valid() ? anticipado_.get() : brisole_hal::Hal::new_inner();
    if (!hal) return std::unexpected(hal.error().display());
    return std::make_unique<HalDevice>(std::move(*hal));
  }

 private:
  std::future<std::expected<brisole_hal::Hal, brisole_hal::HalError>> anticipado_;
};

// Keeps each window's picture in the shared log, by window id and in last_upload, and applies
// painters, over-layers and overlays to those buffers on the CPU.
class FakeSurface final : public Surface {
 public:
  FakeSurface(std::shared_ptr<FakeLog> log, std::shared_ptr<window::Window> window)
      : log_(std::move(log)), window_(std::move(window)) {
    auto size = window_->inner_size();
    // A zero side becomes 1, so an empty window still gets a one-pixel frame.
    size_ = {size.width ? size.width : 1, size.height ? size.height : 1};
  }

  FrameSize configured() const override { return size_; }
  void resize(std::uint32_t width, std::uint32_t height) override {
    size_ = {width ? width : 1, height ? height : 1};
    intacto_ = false;  // a real surface makes new targets
  }

  std::expected<FrameSize, brisole_hal::SurfaceError> acquire() override {
    // Every attempt is counted, failed ones included.
    log_->acquires += 1;
    if (!log_->acquire_errors.empty()) {
      // Queued errors are handed out one per call, oldest first, before any acquire can succeed.
      brisole_hal::SurfaceError error = log_->acquire_errors.front();
      log_->acquire_errors.erase(log_->acquire_errors.begin());
      return std::unexpected(error);
    }
    held_ = true;
    return size_;
  }

  std::expected<void, std::string> upload(std::span<const std::uint8_t> rgba) override {
    if (!held_) return std::unexpected(std::string("no frame acquired"));
    log_->uploads += 1;
    log_->last_upload.assign(rgba.begin(), rgba.end());
    log_->last_upload_window = window_->id();
    log_->last_size = size_;
    // Besides the latest upload from any window, each window's own picture and size are kept by
    // id.
    log_->upload_de[window_->id()].assign(rgba.begin(), rgba.end());
    log_->tam_de[window_->id()] = size_;
    // Marks the target as holding exactly this upload, which upload_changed requires before it
    // writes only part of the frame.
    intacto_ = true;
    return {};
  }

  // As the real surface: only the rectangles while the target (here this window's last upload,
  // which `last_upload` shows too when it came last) holds the previous frame.
  std::expected<void, std::string> upload_changed(std::span<const std::uint8_t> rgba,
                                                  std::span<const scene::PixelRect> changed) override {
    std::vector<std::uint8_t>& target = log_->upload_de[window_->id()];
    if (!held_) intacto_ = false;  // the frame it changed from never reached the target
    // Writes only the changed parts when a frame is held, nothing has drawn over the last upload,
    // the sizes match and this window uploaded last (last_upload is patched as well). Otherwise
    // the whole picture is written.
    if (!held_ || !intacto_ || rgba.size() != target.size() || log_->last_upload_window != window_->id())
      return upload(rgba);
    log_->uploads += 1;
    log_->partial_uploads += 1;
    log_->last_changed.assign(changed.begin(), changed.end());
    // Rectangles are clipped to the frame and copied row by row into both buffers. With width 4
    // and x0=1, x1=3, y0=0, y1=2, 8 bytes are copied at offsets 4 and 20.
    const std::size_t stride = std::size_t{size_.width} * 4;
    for (const scene::PixelRect& r : changed) {
      for (std::uint32_t y = r.y0; y < std::min(r.y1, size_.height); ++y) {
        const std::size_t from = y * stride + std::size_t{r.x0} * 4;
        const std::size_t bytes = std::size_t{std::min(r.x1, size_.width) - std::min(r.x0, size_.width)} * 4;
        std::copy_n(rgba.begin() + static_cast<long>(from), bytes, target.begin() + static_cast<long>(from));
        std::copy_n(rgba.begin() + static_cast<long>(from), bytes, log_->last_upload.begin() + static_cast<long>(from));
      }
    }
    return {};
  }

  std::expected<void, std::string> upload_aux(std::span<const std::uint8_t> rgba) override {
    if (!held_) return std::unexpected(std::string("no frame acquired"));
    if (log_->fail_upload_aux) return std::unexpected(*log_->fail_upload_aux);
    if (rgba.size() != bytes()) return std::unexpected(std::string("raster size mismatch"));
    log_->aux_upload.assign(rgba.begin(), rgba.end());
    return {};
  }

  ResultadoPasos pasos(std::span<const brisole_hal::Paso> plan, const brisole_hal::LlamadasPasos&,
                       const OverLayers& over, std::string_view etiqueta) override {
    ResultadoPasos out;
    if (!held_) return out;
    log_->ultimo_plan.assign(plan.begin(), plan.end());
    log_->etiquetas.emplace_back(etiqueta);
    // The passes draw on this frame's uploaded picture.
    const bool cuadro = log_->last_upload.size() == bytes();
    for (const brisole_hal::Paso& paso : plan) {
      if (const auto* pintor = std::get_if<brisole_hal::PasoPintor>(&paso)) {
        std::vector<std::uint8_t>& destino =
            pintor->destino == brisole_hal::Destino::Aux ? log_->aux_upload : log_->last_upload;
        // The rectangle is marked only when the destination holds a whole frame, but the painter
        // counts as work either way.
        if (destino.size() == bytes()) marcar(destino, pintor->rect);
        out.trabajo = true;
      } else if (std::holds_alternative<brisole_hal::PasoOverLayers>(paso)) {
        // Needs a scene and a full-size picture to composite on.
        if (over.escena && cuadro) out.trabajo |= componer_over(over, out);
      } else if (std::holds_alternative<brisole_hal::PasoOverlay>(paso)) {
        // Blends aux over the picture only when both are full size, but the overlay is counted
        // either way.
        if (cuadro && log_->aux_upload.size() == bytes()) {
          brisole_hal::referencia::overlay(log_->last_upload, size_.width, size_.height, log_->aux_upload, size_.width,
                                           size_.height, brisole_hal::ndc_de_rect(frame_rect(), size_.width, size_.height),
                                           brisole_hal::OverlayBlend::Premultiplied);
        }
        log_->overlays += 1;
        out.trabajo = true;
      } else {
        out.trabajo = true;
      }
    }
    if (out.trabajo) log_->pasadas += 1;
    // After passes the target holds more than the upload, so the next upload_changed writes
    // everything.
    if (out.trabajo) intacto_ = false;
    return out;
  }

  void present() override {
    // Only a held frame is presented and counted, both in total and per window.
    if (!held_) return;
    held_ = false;
    log_->presents += 1;
    log_->presents_de[window_->id()] += 1;
  }

  void drop_frame() override {
    // Only a frame that was held counts as a drop.
    if (held_) log_->drops += 1;
    held_ = false;
  }

 private:
  std::size_t bytes() const { return std::size_t{size_.width} * size_.height * 4; }
  brisole_hal::RectF frame_rect() const {
    return {0, 0, static_cast<float>(size_.width), static_cast<float>(size_.height)};
  }

  // What a GPU painter stands for here: its rectangle, cut to the frame, in the marker colour.
  void marcar(std::vector<std::uint8_t>& pixels, const brisole_hal::RectF& r) const {
    // The start is floored and the end ceiled, both clamped to the frame: x=1.5 with width 2
    // covers columns 1 to 3 (x1=4).
    const auto x0 = static_cast<std::uint32_t>(std::clamp(std::floor(r.x), 0.0f, static_cast<float>(size_.width)));
    const auto y0 = static_cast<std::uint32_t>(std::clamp(std::floor(r.y), 0.0f, static_cast<float>(size_.height)));
    const auto x1 =
        static_cast<std::uint32_t>(std::clamp(std::ceil(r.x + r.width), 0.0f, static_cast<float>(size_.width)));
    const auto y1 =
        static_cast<std::uint32_t>(std::clamp(std::ceil(r.y + r.height), 0.0f, static_cast<float>(size_.height)));
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = x0; x < x1; ++x) {
        std::copy(FakeLog::kMarcaPintor.begin(), FakeLog::kMarcaPintor.end(),
                  pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * size_.width + x) * 4));
      }
    }
  }

  // The over-layer pass as the GPU runs it: the scratch is rasterized again only when the scene's
  // fingerprint or the crop size changed, then composited over the crop.
  bool componer_over(const OverLayers& over, ResultadoPasos& out) {
    using Clock = std::chrono::steady_clock;
    const auto inicio = Clock::now();
    const auto [sw, sh] = brisole_raster::over::tamano_scratch(over.recorte, size_.width, size_.height);
    // The fingerprint stays empty when over_nocache is set, and then no call is ever a hit.
    std::optional<std::uint64_t> fp;
    if (!brisole_hal::handle_redraw::over_nocache()) fp = brisole_raster::huella::huella_escena(*over.escena);
    // A scratch of the same size is kept. A hit also needs a fingerprint equal to the one the
    // scratch was drawn with.
    const bool reusa = scratch_tam_ == std::array<std::uint32_t, 2>{sw, sh};
    out.over_acierto = reusa && fp && scratch_fp_ == fp;
    if (!reusa) {
      // On a new size the scratch is cleared and its fingerprint forgotten.
      scratch_.assign(std::size_t{sw} * sh * 4, 0);
      scratch_tam_ = {sw, sh};
      scratch_fp_.reset();
    }
    const auto raster = Clock::now();
    // over_tex covers the lookup; over_raster is set only on a miss.
    out.over_tex = raster - inicio;
    if (!out.over_acierto) {
      // The renderer is made on the first miss and then kept. If making it fails, every later miss
      // tries again.
      if (!renderer_) {
        if (auto r = brisole_raster::Renderer::create()) renderer_.emplace(std::move(*r));
      }
      const bool drawn =
          renderer_ && renderer_->render_to_buffer(*over.escena, scene::Color{0, 0, 0, 0}, sw, sh, scratch_).has_value();
      // A failed render clears the fingerprint, so the next frame cannot count a hit on it.
      scratch_fp_ = drawn ? fp : std::nullopt;
      log_->over_rasters += drawn ? 1 : 0;
      out.over_raster = Clock::now() - raster;
    }
    const brisole_hal::RectF rect =
        over.recorte ? brisole_hal::RectF{over.recorte->x0, over.recorte->y0, over.recorte->width, over.recorte->height}
                     : frame_rect();
    // Composites over the crop, or over the whole frame when there is no crop. This happens even
    // after a failed render, using whatever the scratch holds.
    brisole_hal::referencia::overlay(log_->last_upload, size_.width, size_.height, scratch_, sw, sh,
                                     brisole_hal::ndc_de_rect(rect, size_.width, size_.height),
                                     brisole_hal::OverlayBlend::Premultiplied);
    log_->over_layers += 1;
    // Always reports work.
    return true;
  }

  std::shared_ptr<FakeLog> log_;
  std::shared_ptr<window::Window> window_;
  FrameSize size_;
  bool held_ = false;
  bool intacto_ = false;  // the target holds this surface's last upload
  std::optional<brisole_raster::Renderer> renderer_;
  std::vector<std::uint8_t> scratch_;
  std::array<std::uint32_t, 2> scratch_tam_{0, 0};
  std::optional<std::uint64_t> scratch_fp_;
};

class FakeDevice final : public Device {
 public:
  explicit FakeDevice(std::shared_ptr<FakeLog> log) : log_(std::move(log)) {}
  std::expected<std::unique_ptr<Surface>, std::string> surface(std::shared_ptr<window::Window> window) override {
    // While fail_surface is set, every request fails; the setting is not used up.
    if (log_->fail_surface) return std::unexpected(*log_->fail_surface);
    log_->surfaces += 1;
    return std::make_unique<FakeSurface>(log_, std::move(window));
  }

 private:
  std::shared_ptr<FakeLog> log_;
};

class FakeFactory final : public Factory {
 public:
  explicit FakeFactory(std::shared_ptr<FakeLog> log) : log_(std::move(log)) {}
  std::expected<std::unique_ptr<Device>, std::string> device() override {
    if (log_->fail_device) {
      std::string text = *log_->fail_device;
      // With a positive count, that many calls fail and then fail_device is cleared: a count of 2
      // fails twice, and the third call makes a device. A count of 0 fails every call.
      if (log_->fail_device_veces > 0 && --log_->fail_device_veces == 0) log_->fail_device.reset();
      return std::unexpected(std::move(text));
    }
    log_->devices += 1;
    return std::make_unique<FakeDevice>(log_);
  }

 private:
  std::shared_ptr<FakeLog> log_;
};

}  // namespace

std::unique_ptr<Factory> hal_factory() { return std::make_unique<HalFactory>(); }
std::unique_ptr<Factory> fake_factory(std::shared_ptr<FakeLog> log) {
  return std::make_unique<FakeFactory>(std::move(log));
}

}  // namespace brisole_ui::gpu
