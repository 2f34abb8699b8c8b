// The counting allocator, installed as the process's operator new and delete when the build
// option BRISOLE_CONTADOR_ALLOC is on. The allocation path touches plain atomics and trivial
// per-thread integers only: nothing here has a destructor, so threads that end late, or allocate
// while the process exits, never meet a destroyed counter.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "brisole_ui/perf.h"

namespace brisole_ui::eventloop::perf::alloc {

// Per-thread tallies kept as plain integers, since only the owning thread touches them; they grow
// alongside the process-wide atomic totals that contar and descontar bump.
thread_local std::uint64_t HILO_ASIGNACIONES = 0;
thread_local std::uint64_t HILO_LIBERACIONES = 0;
thread_local std::uint64_t HILO_BYTES = 0;

bool instalado() { return true; }

namespace {

// Called with the size as requested, before asignar bumps zero to one, so a zero-byte new adds one
// allocation and zero bytes. Relaxed ordering is enough because the counters are tallies that
// order no other memory.
void contar(std::size_t size) {
  ASIGNACIONES.fetch_add(1, std::memory_order_relaxed);
  BYTES.fetch_add(size, std::memory_order_relaxed);
  HILO_ASIGNACIONES += 1;
  HILO_BYTES += size;
}

// Frees add only to the release count; no byte total is subtracted, because liberar is not given
// the block's size.
void descontar() {
  LIBERACIONES.fetch_add(1, std::memory_order_relaxed);
  HILO_LIBERACIONES += 1;
}

}  // namespace

// Counting happens before the allocation, so a request that malloc then fails is still counted.
// Alignments up to max_align_t rely on malloc's own guarantee. aligned_alloc needs the size
// rounded up to a multiple of the alignment: size 100 with alignment 64 gives (100 + 63) / 64 * 64
// = 128.
void* asignar(std::size_t size, std::size_t alignment) {
  contar(size);
  // A zero-size request becomes one byte, so each new still gets its own block.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded);
}

// Deleting null is neither counted nor freed. Blocks from both malloc and aligned_alloc go back
// through free.
void liberar(void* block) {
  if (block == nullptr) return;
  descontar();
  std::free(block);
}

}  // namespace brisole_ui::eventloop::perf::alloc

namespace counted = brisole_ui::eventloop::perf::alloc;

// The throwing forms turn a null result into bad_alloc. The nothrow forms below return that null
// unchanged.
void* operator new(std::size_t size) {
  if (void* p = counted::asignar(size, alignof(std::max_align_t))) return p;
  throw std::bad_alloc();
}
// The array forms forward to the scalar ones, so both are counted once, by the same path.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted::asignar(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted::asignar(size, alignof(std::max_align_t));
}
// The requested alignment is passed through unchanged; values above max_align_t take the
// aligned_alloc path in asignar.
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = counted::asignar(size, static_cast<std::size_t>(alignment))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted::asignar(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted::asignar(size, static_cast<std::size_t>(alignment));
}
// Every delete overload, sized, aligned or nothrow, ignores its extra arguments and ends in
// liberar.
void operator delete(void* p) noexcept { counted::liberar(p); }
void operator delete[](void* p) noexcept { counted::liberar(p); }
void operator delete(void* p, std::size_t) noexcept { counted::liberar(p); }
void operator delete[](void* p, std::size_t) noexcept { counted::liberar(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted::liberar(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted::liberar(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted::liberar(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted::liberar(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted::liberar(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted::liberar(p); }
