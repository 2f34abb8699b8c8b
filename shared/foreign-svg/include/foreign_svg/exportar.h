// SVG export of vector layers: the node tree written as SVG text by fixed
// templates (two-space indentation, a fixed number format), and the export job
// that runs on a worker thread over owned copies of the shape records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foreign_svg/nodo.h"

namespace foreign_svg {

// A number as the export writes it: whole values as integers ("3", "-7"), others
// with at most 4 decimals, trailing zeros and point trimmed ("1.2346", "2").
// NaN and infinities, which SVG cannot hold, are written "0".
std::string fmt_f(float x);

// The whole document: one Path node per shape, bottom to top.
std::string exportar_svg(const std::vector<varnel_core::vector::ParamsVector>& paths, std::uint32_t ancho,
                         std::uint32_t alto);

// The document writer for any node tree.
std::string exportar_svg_arbol(const std::vector<NodoSvg>& nodos, std::uint32_t ancho, std::uint32_t alto);

// Writes a node list at an indentation depth: elements into body, gradient and
// filter definitions into defs; counter numbers the gradients and filters.
void emitir(const std::vector<NodoSvg>& nodos, std::size_t depth, std::uint32_t ancho, std::uint32_t alto,
            std::string& defs, std::string& body, std::uint64_t& counter);

// One filter definition "f{n}" for a blur; empty for every other operation.
std::string filtro_svg(const varnel_core::capa::OpLocal& effect, std::uint64_t n, std::uint32_t ancho,
                       std::uint32_t alto);

// The stop elements of a gradient, one line each.
std::string stops_svg(const std::vector<varnel_core::vector::Parada>& stops);

// What a finished worker job reports to the application: the status text, whether
// it is an error, and the toast id the job was started with.
struct TrabajoTerminado {
  bool error = false;
  std::string texto;
  std::uint64_t toast = 0;
  bool operator==(const TrabajoTerminado&) const = default;
};

// An SVG export job: its own copies of the vector layers' shapes (bottom to top),
// the file to write, the toast id and the canvas size.
struct TrabajoSvg {
  std::vector<varnel_core::vector::ParamsVector> formas;
  std::filesystem::path ruta;
  std::uint64_t toast = 0;
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
};

// Writes the document to the job's file, creating or truncating it.
TrabajoTerminado ejecutar_trabajo(const TrabajoSvg& trabajo);

// Runs the job on a new thread and hands its result to terminado on that thread.
std::jthread lanzar_trabajo(TrabajoSvg trabajo, std::function<void(TrabajoTerminado)> terminado);

}  // namespace foreign_svg
