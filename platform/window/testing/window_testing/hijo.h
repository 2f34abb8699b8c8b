// Running this test program again in a child process, for a test that needs a fresh process with
// its own environment (a setting read once at start-up, a run that must not share the parent's
// state): what it wrote on standard output and standard error, and how it ended.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_testing/screen.h"

namespace window_testing {

struct Hijo {
  bool exited_zero = false;  // ran to its end and returned 0
  std::string out;
  std::string err;
};

// Runs the tests of this program that `filter` names (disabled ones too) in a child whose whole
// environment is `env`, plus XDG_RUNTIME_DIR=/tmp when this process has none; waits for it.
inline Hijo correr_hijo(const std::string& filter, std::vector<std::string> env) {
  Hijo hijo;
  if (!std::getenv("XDG_RUNTIME_DIR")) env.emplace_back("XDG_RUNTIME_DIR=/tmp");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filtro = "--gtest_filter=" + filter, disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filtro.data(), disabled.data(), nullptr};
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!out || !err) {
    if (out) std::fclose(out);
    if (err) std::fclose(err);
    hijo.err = "no temporary file for the child's output";
    return hijo;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(err), 2);
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
  hijo.exited_zero = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  hijo.out = read_and_close(out);
  hijo.err = read_and_close(err);
  if (pid < 0) hijo.err += "fork failed";
  return hijo;
}

}  // namespace window_testing
