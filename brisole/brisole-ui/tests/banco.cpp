/*
 * Instantiates the runtime and the bench over the test application once.
 */
#include "banco.h"

template class brisole_ui::Runtime<prueba::App>;
template struct prueba::BancoDe<prueba::App>;
