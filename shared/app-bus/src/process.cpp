/*
 * Starts child processes with posix_spawnp. spawn_with builds argv with the program first and an
 * environment made from the parent's environ, where Command::env entries replace variables of the
 * same name. start spawns with the inherited descriptors. run_capturing routes the child's stdout
 * into a pipe, reads it to end of file, then reaps the child. Failures carry either an errno or
 * the code that posix_spawnp returned.
 */
#include "app_bus/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace app_bus {
namespace {

// Owns the C arrays that posix_spawn reads.
struct Argv {
  std::vector<std::string> store;
  std::vector<char*> ptrs;

  // ptrs point into the strings held in store. store is filled before the pointers are taken and
  // is not changed afterwards, so the trailing-null array stays valid while the Argv lives.
  explicit Argv(std::vector<std::string> items) : store(std::move(items)) {
    for (std::string& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  char** get() { return ptrs.data(); }
};

// Example: with command.env {XDG_DATA_DIRS=x}, the parent's XDG_DATA_DIRS line is left out and
// "XDG_DATA_DIRS=x" is appended after the inherited variables. A variable with no '=' uses its
// whole text as the name.
Argv child_environment(const Command& command) {
  std::vector<std::string> vars;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view var(*e);
    const std::string_view name = var.substr(0, var.find('='));
    bool replaced = false;
    for (const auto& [n, v] : command.env) replaced = replaced || n == name;
    if (!replaced) vars.emplace_back(var);
  }
  for (const auto& [n, v] : command.env) vars.push_back(n + "=" + v);
  return Argv(std::move(vars));
}

IoResult<Process> spawn_with(const Command& command, posix_spawn_file_actions_t* actions) {
  // An empty program name or one holding NUL cannot name a file.
  if (command.program.empty() || command.program.find('\0') != std::string::npos) {
    return std::unexpected(IoError{ENOENT});
  }
  std::vector<std::string> argv_items{command.program};
  argv_items.insert(argv_items.end(), command.args.begin(), command.args.end());
  Argv argv(std::move(argv_items));
  Argv envp = child_environment(command);
  pid_t pid = -1;
  // posix_spawnp searches PATH when the program name has no slash, and it reports failure through
  // its return value rather than through errno.
  const int rc = posix_spawnp(&pid, command.program.c_str(), actions, nullptr, argv.get(), envp.get());
  if (rc != 0) return std::unexpected(IoError{rc});
  return Process{pid};
}

}  // namespace

std::string IoError::text() const { return std::error_code(code, std::generic_category()).message(); }

IoResult<int> Process::wait() {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(IoError{errno});
  }
  return status;
}

// Replacing an existing name keeps each name in env only once, so the child environment never
// holds two entries for the same variable.
void Command::set_env(std::string name, std::string value) {
  for (auto& [n, v] : env) {
    if (n == name) {
      v = std::move(value);
      return;
    }
  }
  env.emplace_back(std::move(name), std::move(value));
}

IoResult<Process> start(const Command& command) { return spawn_with(command, nullptr); }

IoResult<std::string> run_capturing(const Command& command) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of other children. The dup2 file action gives this child a
  // copy as fd 1 without that flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(IoError{errno});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  auto child = spawn_with(command, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end, or the read loop would never see end of file.
  close(fds[1]);
  if (!child) {
    close(fds[0]);
    return std::unexpected(child.error());
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  (void)child->wait();
  return out;
}

}  // namespace app_bus
