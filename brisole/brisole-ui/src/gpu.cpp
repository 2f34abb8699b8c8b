#include "brisole_ui/gpu.h"

#include <future>
#include <system_error>
#include <utility>

#include "brisole_hal/hal.h"
#include "brisole_hal/subida.h"
#include "window/window.h"

namespace brisole_ui::gpu {

namespace {

class HalSurface final : public Surface {
 public:
  HalSurface(std::shared_ptr<const brisole_hal::Hal> hal, brisole_hal::WindowSurface surface,
             brisole_hal::Compositores compositores, brisole_raster::Renderer over_renderer)
      : hal_(std::move(hal)),
        surface_(std::move(surface)),
        compositores_(std::move(compositores)),
        over_renderer_(std::move(over_renderer)) {}

  FrameSize configured() const override { return {surface_.config().width, surface_.config().height}; }
  void resize(std::uint32_t width, std::uint32_t height) override { surface_.resize(width, height); }

  std::expected<FrameSize, brisole_hal::SurfaceError> acquire() override {
    frame_.reset();
    auto frame = surface_.acquire();
    if (!frame) return std::unexpected(frame.error());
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
    for (const scene::PixelRect& r : changed) regiones_.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    return subida_.escribir(*hal_, frame_->target_view, rgba, frame_->width, frame_->height,
                            std::span<const ::gpu::Region>(regiones_));
  }

  bool pasos(std::span<const brisole_hal::Paso> plan, const brisole_hal::LlamadasPasos& llamadas,
             const OverLayers& over, std::string_view etiqueta) override {
    if (!frame_) return false;
    auto encoder = hal_->device.create_encoder(std::string(etiqueta));
    brisole_hal::LlamadasPasos todas = llamadas;
    if (over.escena) {
      todas.over_layers = [&](::gpu::CommandEncoder& e) {
        return brisole_raster::over::componer(over_, *over.escena, over.recorte, frame_->width, frame_->height, *hal_,
                                              over_renderer_, compositores_.overlay, e, frame_->target_view,
                                              brisole_raster::over::interruptores())
            .grabado;
      };
    }
    const bool trabajo = brisole_hal::ejecutar_pasos(plan, *hal_, compositores_, encoder, frame_->target_view,
                                                     frame_->aux_view, frame_->width, frame_->height, todas);
    brisole_hal::enviar_si_hay_trabajo(*hal_, std::move(encoder), trabajo);
    if (trabajo) subida_.target_pintado();
    return trabajo;
  }

  void present() override {
    if (!frame_) return;
    brisole_hal::Frame frame = std::move(*frame_);
    frame_.reset();
    surface_.present(std::move(frame), *hal_);
  }

  void drop_frame() override { frame_.reset(); }

 private:
  std::shared_ptr<const brisole_hal::Hal> hal_;
  brisole_hal::WindowSurface surface_;
  brisole_hal::Compositores compositores_;
  // The over-layer scratch belongs to this surface's device: a rebuilt surface starts without one.
  brisole_raster::Renderer over_renderer_;
  brisole_raster::over::EstadoOver over_;
  std::optional<brisole_hal::Frame> frame_;
  brisole_hal::Subida subida_;
  std::vector<::gpu::Region> regiones_;
};

class HalDevice final : public Device {
 public:
  explicit HalDevice(brisole_hal::Hal hal) : hal_(std::make_shared<const brisole_hal::Hal>(std::move(hal))) {}

  std::expected<std::unique_ptr<Surface>, std::string> surface(std::shared_ptr<window::Window> window) override {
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
    if (anticipado_.valid()) anticipado_.wait();
  }

  void anticipar() override {
    if (anticipado_.valid()) return;
    try {
      anticipado_ = std::async(std::launch::async, [] { return brisole_hal::Hal::new_inner(); });
    } catch (const std::system_error&) {
      // No thread to spare: device() makes it on the calling thread.
    }
  }

  std::expected<std::unique_ptr<Device>, std::string> device() override {
    auto hal = anticipado_.valid() ? anticipado_.get() : brisole_hal::Hal::new_inner();
    if (!hal) return std::unexpected(hal.error().display());
    return std::make_unique<HalDevice>(std::move(*hal));
  }

 private:
  std::future<std::expected<brisole_hal::Hal, brisole_hal::HalError>> anticipado_;
};

class FakeSurface final : public Surface {
 public:
  FakeSurface(std::shared_ptr<FakeLog> log, std::shared_ptr<window::Window> window)
      : log_(std::move(log)), window_(std::move(window)) {
    auto size = window_->inner_size();
    size_ = {size.width ? size.width : 1, size.height ? size.height : 1};
  }

  FrameSize configured() const override { return size_; }
  void resize(std::uint32_t width, std::uint32_t height) override {
    size_ = {width ? width : 1, height ? height : 1};
    intacto_ = false;  // a real surface makes new targets
  }

  std::expected<FrameSize, brisole_hal::SurfaceError> acquire() override {
    log_->acquires += 1;
    if (!log_->acquire_errors.empty()) {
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
    log_->upload_de[window_->id()].assign(rgba.begin(), rgba.end());
    log_->tam_de[window_->id()] = size_;
    intacto_ = true;
    return {};
  }

  // As the real surface: only the rectangles while the target (here this window's last upload,
  // which `last_upload` shows too when it came last) holds the previous frame.
  std::expected<void, std::string> upload_changed(std::span<const std::uint8_t> rgba,
                                                  std::span<const scene::PixelRect> changed) override {
    std::vector<std::uint8_t>& target = log_->upload_de[window_->id()];
    if (!held_) intacto_ = false;  // the frame it changed from never reached the target
    if (!held_ || !intacto_ || rgba.size() != target.size() || log_->last_upload_window != window_->id())
      return upload(rgba);
    log_->uploads += 1;
    log_->partial_uploads += 1;
    log_->last_changed.assign(changed.begin(), changed.end());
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

  bool pasos(std::span<const brisole_hal::Paso> plan, const brisole_hal::LlamadasPasos&,
             const OverLayers& over, std::string_view etiqueta) override {
    if (!held_) return false;
    log_->ultimo_plan.assign(plan.begin(), plan.end());
    log_->etiquetas.emplace_back(etiqueta);
    bool trabajo = false;
    for (const brisole_hal::Paso& paso : plan) {
      if (!std::holds_alternative<brisole_hal::PasoOverLayers>(paso)) trabajo = true;
    }
    // The over-layers land on the uploaded picture as the GPU composite would put them there.
    if (over.escena && log_->last_upload.size() == std::size_t{size_.width} * size_.height * 4) {
      const auto [sw, sh] = brisole_raster::over::tamano_scratch(over.recorte, size_.width, size_.height);
      std::vector<std::uint8_t> scratch(std::size_t{sw} * sh * 4);
      auto renderer = brisole_raster::Renderer::create();
      if (renderer && renderer->render_to_buffer(*over.escena, scene::Color{0, 0, 0, 0}, sw, sh, scratch)) {
        const brisole_hal::RectF rect =
            over.recorte ? brisole_hal::RectF{over.recorte->x0, over.recorte->y0, over.recorte->width,
                                              over.recorte->height}
                         : brisole_hal::RectF{0, 0, static_cast<float>(size_.width), static_cast<float>(size_.height)};
        brisole_hal::referencia::overlay(log_->last_upload, size_.width, size_.height, scratch, sw, sh,
                                         brisole_hal::ndc_de_rect(rect, size_.width, size_.height),
                                         brisole_hal::OverlayBlend::Premultiplied);
        log_->over_layers += 1;
        trabajo = true;
      }
    }
    if (trabajo) log_->pasadas += 1;
    if (trabajo) intacto_ = false;
    return trabajo;
  }

  void present() override {
    if (!held_) return;
    held_ = false;
    log_->presents += 1;
    log_->presents_de[window_->id()] += 1;
  }

  void drop_frame() override {
    if (held_) log_->drops += 1;
    held_ = false;
  }

 private:
  std::shared_ptr<FakeLog> log_;
  std::shared_ptr<window::Window> window_;
  FrameSize size_;
  bool held_ = false;
  bool intacto_ = false;  // the target holds this surface's last upload
};

class FakeDevice final : public Device {
 public:
  explicit FakeDevice(std::shared_ptr<FakeLog> log) : log_(std::move(log)) {}
  std::expected<std::unique_ptr<Surface>, std::string> surface(std::shared_ptr<window::Window> window) override {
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
