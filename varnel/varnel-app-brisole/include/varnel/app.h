// The editor as an application of the GUI runtime: the model and message
// types, start-up, the update behind the runtime's handle, and the views.
#pragma once

#include <optional>
#include <string>

#include "brisole_compositor/view.h"
#include "brisole_ui/app.h"
#include "brisole_ui_events/entrada.h"
#include "varnel/handle.h"
#include "varnel/model.h"

namespace varnel {

// The runtime's handle seen through the update's seam: jobs and delayed messages run on the
// runtime's worker threads, animation ticks come from the toolkit's motion service.
class HandleRuntime final : public Handle {
 public:
  explicit HandleRuntime(brisole_ui::Handle<model::Msg>& handle) : handle_(handle) {}
  void spawn(std::function<model::Msg()> trabajo) override;
  // A job that sleeps for the delay and then answers the message.
  void enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) override;
  void animar(std::function<model::Msg()> tick) override;

 private:
  brisole_ui::Handle<model::Msg>& handle_;
};

struct Varnel {
  using Msg = model::Msg;
  using Model = model::Model;

  static std::string title() { return "varnel · editor de imágenes por capas"; }
  static Model init();
  static Model update(Model model, Msg msg, brisole_ui::Handle<Msg>& handle);
  static brisole_compositor::View view(const Model& model);
  static std::optional<brisole_compositor::View> view_overlay(const Model& model);
  static std::optional<Msg> on_key(const Model& model, const brisole_entrada::KeyEvent& event);
  static std::optional<Msg> on_wheel(const Model& model, float dx, float dy, float x, float y);
  static std::optional<Msg> on_file_drop(std::string path);
};

}  // namespace varnel
