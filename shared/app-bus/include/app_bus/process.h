// Starting programs from an argument list, never through a shell. Children
// inherit this process's streams, folder and environment, plus the variables
// a command sets for the child alone.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace app_bus {

// An operating-system error met while reading, writing or starting something.
struct IoError {
  int code = 0;  // errno value
  std::string text() const;
  bool operator==(const IoError&) const = default;
};

template <class T>
using IoResult = std::expected<T, IoError>;

// A started child. It is not waited for unless the holder calls wait().
struct Process {
  pid_t pid = -1;
  // Waits for the child and returns its exit status as waitpid reports it.
  IoResult<int> wait();
};

struct Command {
  std::string program;  // looked up on PATH when it holds no "/"
  std::vector<std::string> args;
  // Variables set (or replaced) in the child's environment only.
  std::vector<std::pair<std::string, std::string>> env;

  void set_env(std::string name, std::string value);
};

IoResult<Process> start(const Command& command);

// Runs the command to its end and returns what it wrote on standard output.
IoResult<std::string> run_capturing(const Command& command);

}  // namespace app_bus
