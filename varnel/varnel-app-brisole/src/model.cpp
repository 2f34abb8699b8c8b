/*
 * Gives the model its out-of-line special members and a few helpers on it. These are the
 * active-layer lookup, the starting RAG sidebar state, a tween already at rest, and the lists of
 * content hashes the model still refers to through its history, its document and its transient
 * state.
 */
#include "varnel/model.h"

#include <algorithm>

#include "brisole_theme/motion.h"

namespace varnel::model {

Model::Model() = default;
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(Model&&) noexcept = default;
Model::~Model() = default;

// Null when no layer is marked active; otherwise the result is whatever lienzo.capa returns for
// the stored id.
const varnel_core::capa::Capa* Model::activa() const {
  return capa_activa ? lienzo.capa(*capa_activa) : nullptr;
}

brisole_widget_rag_sidebar::state::RagSidebarState rag_inicial() {
  brisole_widget_rag_sidebar::state::RagSidebarState r;
  r.space_fixed = true;
  return r;
}

// The start is one second in the past and the duration is 1 ms, so the tween is finished from the
// moment it is made; with from and to both 1 it yields 1 at any time.
Tween tween_asentado() {
  Tween t;
  t.start = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  t.duration = std::chrono::milliseconds(1);
  t.easing = brisole_theme::motion::linear;
  t.from = 1.0f;
  t.to = 1.0f;
  return t;
}

// Collects hashes held outside the layer stack: the active layer's content and mask, the selection
// mask, the clipboard and the transform snapshot. Each absent piece adds nothing, so the list is
// empty when none exist.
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

// Concatenates the history's hashes, the document's and the protected ones; duplicates across the
// three lists are kept, not merged.
std::vector<Hash32> hashes_alcanzables(const Model& m) {
  std::vector<Hash32> out = m.pasos.registro.hashes_alcanzables();
  const std::vector<Hash32> doc = m.lienzo.hashes();
  out.insert(out.end(), doc.begin(), doc.end());
  const std::vector<Hash32> protegidos = hashes_protegidos(m);
  out.insert(out.end(), protegidos.begin(), protegidos.end());
  return out;
}

}  // namespace varnel::model
