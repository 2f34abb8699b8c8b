// The document's records in the compact binary form: fields in declaration
// order, variant choices by index, no names, no header. Two encoders give the
// same bytes for the same document, so its hash is its identity.
#pragma once

#include <cstdint>
#include <vector>

#include "format/cable.h"
#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"
#include "varnel_core/vector.h"

namespace varnel_core::binario {

using format::cable::Escritor;
using format::cable::Lector;
using format::cable::Resultado;

void escribir(Escritor& e, const vector::ComandoPath& valor);
void escribir(Escritor& e, const vector::Gradiente& valor);
void escribir(Escritor& e, const vector::EstiloTrazo& valor);
void escribir(Escritor& e, const vector::ParamsVector& valor);
void escribir(Escritor& e, const vector::ParamsTexto& valor);
void escribir(Escritor& e, const capa::OpLocal& valor);
void escribir(Escritor& e, const capa::TransformacionPixel& valor);
void escribir(Escritor& e, const capa::OrigenCapa& valor);
void escribir(Escritor& e, const capa::ClaseCapa& valor);
void escribir(Escritor& e, const capa::Capa& valor);
void escribir(Escritor& e, const lienzo::Lienzo& valor);

Resultado<vector::ComandoPath> leer_comando_path(Lector& l);
Resultado<vector::Gradiente> leer_gradiente(Lector& l);
Resultado<vector::EstiloTrazo> leer_estilo_trazo(Lector& l);
Resultado<vector::ParamsVector> leer_params_vector(Lector& l);
Resultado<vector::ParamsTexto> leer_params_texto(Lector& l);
Resultado<capa::OpLocal> leer_op_local(Lector& l);
Resultado<capa::TransformacionPixel> leer_transformacion(Lector& l);
Resultado<capa::OrigenCapa> leer_origen(Lector& l);
Resultado<capa::ClaseCapa> leer_clase(Lector& l);
Resultado<capa::Capa> leer_capa(Lector& l);
// Reads one document; bytes left over after it are not looked at.
Resultado<lienzo::Lienzo> leer_lienzo(Lector& l);

// Encodes any of the records above into a byte list of its own.
template <class T>
std::vector<std::uint8_t> codificar(const T& valor) {
  Escritor e;
  escribir(e, valor);
  return std::move(e).datos();
}

}  // namespace varnel_core::binario
