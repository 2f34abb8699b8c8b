// A fixed number of worker threads running queued jobs in order of arrival:
// background jobs share them instead of starting a thread each.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel {

class Trabajador {
 public:
  explicit Trabajador(std::size_t hilos);
  // Runs what is queued, then joins.
  ~Trabajador();
  Trabajador(const Trabajador&) = delete;
  Trabajador& operator=(const Trabajador&) = delete;

  void encolar(std::function<void()> trabajo);

 private:
  void bucle();

  std::mutex mutex_;
  std::condition_variable cambio_;
  std::deque<std::function<void()>> cola_;
  bool fin_ = false;
  std::vector<std::thread> hilos_;
};

}  // namespace varnel
