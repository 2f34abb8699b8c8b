// Shorthand for readers: bind a decoded value or return its error at once.
#pragma once

#define FORMAT_LEER(var, expr)                        \
  auto var = (expr);                                  \
  if (!var) return std::unexpected(var.error())
