// A fresh configuration home for one test: XDG_CONFIG_HOME points into a new
// temporary folder while the object lives.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

class ConfigHome {
 public:
  ConfigHome() {
    std::string pattern = testing::TempDir() + "fesk-config-XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    // Both variables are saved before being overwritten; one that was unset is unset again by the
    // destructor.
    save("XDG_CONFIG_HOME", saved_xdg_);
    save("HOME", saved_home_);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    // HOME points at a home folder that is never created, so a fallback to HOME/.config still
    // lands inside the temporary root.
    setenv("HOME", (root_ / "home").c_str(), 1);
  }
  ~ConfigHome() {
    restore("XDG_CONFIG_HOME", saved_xdg_);
    restore("HOME", saved_home_);
    std::error_code ignored;
    // A test may leave the folder read-only, so owner permissions come back first or remove_all
    // could not delete its contents. Errors are ignored.
    std::filesystem::permissions(dir(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  // A copy would restore the variables and delete the folder twice.
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

  std::filesystem::path root() const { return root_; }
  std::filesystem::path dir() const { return root_ / "fesk"; }
  std::filesystem::path file(const std::string& name) const { return dir() / name; }

  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(dir());
    std::ofstream(file(name), std::ios::binary) << text;
  }
  // Replaces the file the way editors and the saver do: a temporary file
  // renamed over it.
  void replace(const std::string& name, const std::string& text) const {
    // The temporary sits in the same folder, so the rename replaces the file in one step.
    write(name + ".tmp", text);
    std::filesystem::rename(file(name + ".tmp"), file(name));
  }
  std::optional<std::string> read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    // A missing or unreadable file gives nullopt rather than an empty string.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = getenv(name)) slot = value;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) setenv(name, slot->c_str(), 1);
    else unsetenv(name);
  }

  std::filesystem::path root_;
  std::optional<std::string> saved_xdg_, saved_home_;
};
