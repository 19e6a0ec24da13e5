#pragma once
// Command numbers, the main menu "MENU_1" and the accelerator table "MAIN_ACCEL".
// Menu items, keys, toolbar buttons and valve boxes all arrive as these numbers.

#include <cstdint>
#include <span>

#include "workspace/status_texts.h"

namespace marvane {

enum Command : int {
  CM_NEW = 101,
  CM_OPEN = 102,
  CM_SAVE = 103,
  CM_SAVE_AS = 104,
  CM_PAGE_SETUP = 105,
  CM_PRINT = 106,
  CM_REPORT = 107,
  CM_CONFIG_WRITE = 108,
  CM_EXIT = 109,
  CM_RUN = 201,
  CM_PAUSE = 202,
  CM_STOP = 203,
  CM_MEASUREMENT = 204,
  CM_VALVES = 205,
  CM_DESCRIPTION = 206,
  CM_CALIBRATION = 207,
  CM_SEQUENCE = 208,
  CM_RESULTS = 209,
  CM_SEND_RESULTS = 210,
  CM_X_AXIS = 301,
  CM_Y_AXIS = 302,
  CM_POTENTIAL_SHIFT = 304,
  CM_DAMPING = 305,
  CM_PERIOD = 306,
  CM_STOP_IF_MAX_TIME = 402,
  CM_USING_VALVES = 403,
  CM_INSERT_METHOD = 501,
  CM_DELETE_METHOD = 502,
  CM_METHOD_FIRST = 510,  // the item of slot k has 519 - k
  CM_METHOD_LAST = 519,
  CM_GRAPH_SETUP = 601,
  CM_DEVICE_SETTINGS = 603,
  CM_HELP_INDEX = 701,
  CM_MODULE_INFO = 702,
  CM_ABOUT = 703,
  CM_VALVE_BOX_1 = 801,
  CM_VALVE_BOX_4 = 804,
};

// The command of the Methods menu's item for method table slot k, and the slot of such a
// command.
constexpr int MethodCommand(int slot) { return CM_METHOD_LAST - slot; }
constexpr int MethodSlot(int command) { return CM_METHOD_LAST - command; }

struct MenuItem {
  int command;       // 0 for a separator
  const char* text;  // as it stands, "&" before the access key
};

struct MenuPopup {
  const char* text;
  std::span<const MenuItem> items;
};

// The popups of "MENU_1" in menu-bar order.
std::span<const MenuPopup> MainMenu();

// Virtual-key codes of the accelerators.
enum VirtualKey : std::uint16_t {
  VK_ESCAPE = 0x1B,
  VK_F1 = 0x70,
  VK_F2 = 0x71,
  VK_F3 = 0x72,
  VK_F5 = 0x74,
};

struct Accelerator {
  std::uint16_t virtualKey;  // 'A' .. 'Z' for letters; no Shift, Ctrl or Alt
  int command;
};

// "MAIN_ACCEL".
std::span<const Accelerator> MainAccelerators();

// The command of an unmodified key press, or 0.
int AcceleratorCommand(std::uint16_t virtualKey);

struct ToolbarControl {
  enum Kind { Frame, Text, Button, CheckBox } kind;
  int id;  // -1 for the frames
  const char* text;
  int x, y, w, h;
};

// Toolbar and status controls in the order the window creates them.
std::span<const ToolbarControl> ToolbarControls();

}  // namespace marvane
