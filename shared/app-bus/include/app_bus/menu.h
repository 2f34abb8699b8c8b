// The menu-bar model that applications hand to the toolkit, and the suite's
// ready-made menu with the usual file, edit and help menus.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app_bus {

struct MenuItem {
  std::string label;
  std::string id;  // command id
  std::optional<std::string> shortcut;
  std::optional<std::string> icon;
  bool enabled = true;
  bool separator_before = false;

  // Enabled, with no shortcut, icon or separator.
  MenuItem(std::string label, std::string id) : label(std::move(label)), id(std::move(id)) {}

  bool operator==(const MenuItem&) const = default;
};

struct Menu {
  std::string label;
  std::vector<MenuItem> items;

  // The same menu with `it` appended.
  Menu item(MenuItem it) && {
    items.push_back(std::move(it));
    return std::move(*this);
  }
  Menu item(MenuItem it) const& { return Menu(*this).item(std::move(it)); }

  bool operator==(const Menu&) const = default;
};

struct AppMenu {
  std::vector<Menu> menus;

  // The same model with `m` appended.
  AppMenu menu(Menu m) && {
    menus.push_back(std::move(m));
    return std::move(*this);
  }
  AppMenu menu(Menu m) const& { return AppMenu(*this).menu(std::move(m)); }

  // Archivo, Editar and Ayuda with their usual items; a fresh value each call.
  static AppMenu standard();

  bool operator==(const AppMenu&) const = default;
};

}  // namespace app_bus
