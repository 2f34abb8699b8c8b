#include "varnel/model.h"

#include <algorithm>

namespace varnel::externo {

float Tween::value(std::chrono::steady_clock::time_point now) const {
  if (duration <= std::chrono::steady_clock::duration::zero() || now >= start + duration) return to;
  if (now <= start) return from;
  const float t = std::chrono::duration<float>(now - start) / std::chrono::duration<float>(duration);
  const float e = easing ? easing(std::clamp(t, 0.0f, 1.0f)) : t;
  return from + (to - from) * e;
}

}  // namespace varnel::externo

namespace varnel::model {

const varnel_core::capa::Capa* Model::activa() const {
  return capa_activa ? lienzo.capa(*capa_activa) : nullptr;
}

brisole_widget_rag_sidebar::state::RagSidebarState rag_inicial() {
  brisole_widget_rag_sidebar::state::RagSidebarState r;
  r.space_fixed = true;
  return r;
}

Tween tween_asentado() {
  Tween t;
  t.start = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  t.duration = std::chrono::milliseconds(1);
  t.easing = &externo::linear;
  t.from = 1.0f;
  t.to = 1.0f;
  return t;
}

std::vector<Hash32> hashes_protegidos(const Model& m) {
  std::vector<Hash32> out;
  if (const auto* capa = m.activa()) {
    out.push_back(capa->contenido);
    if (capa->mascara) out.push_back(*capa->mascara);
  }
  if (m.seleccion_mascara) out.push_back(*m.seleccion_mascara);
  if (m.portapapeles) out.push_back(m.portapapeles->hash);
  if (m.transform) out.push_back(m.transform->instantanea);
  return out;
}

std::vector<Hash32> hashes_alcanzables(const Model& m) {
  std::vector<Hash32> out = m.pasos.registro.hashes_alcanzables();
  const std::vector<Hash32> doc = m.lienzo.hashes();
  out.insert(out.end(), doc.begin(), doc.end());
  const std::vector<Hash32> protegidos = hashes_protegidos(m);
  out.insert(out.end(), protegidos.begin(), protegidos.end());
  return out;
}

}  // namespace varnel::model
