#include "workspace/commands.h"

#include <array>

namespace marvane {

namespace {

constexpr MenuItem kFile[] = {
    {CM_NEW, "&New"},
    {CM_OPEN, "&Open              F2"},
    {CM_SAVE, "&Save              F3"},
    {CM_SAVE_AS, "Save &as..."},
    {0, ""},
    {CM_PAGE_SETUP, "Page set&up"},
    {CM_PRINT, "&Print               F5"},
    {CM_REPORT, "&Report"},
    {0, ""},
    {CM_CONFIG_WRITE, "&Config write"},
    {0, ""},
    {CM_EXIT, "E&xit"},
};
constexpr MenuItem kWork[] = {
    {CM_RUN, "&Run              R"},
    {CM_PAUSE, "&Pause          P"},
    {CM_STOP, "&Stop             S"},
    {0, ""},
    {CM_MEASUREMENT, "&Measurement"},
    {CM_VALVES, "&Valves"},
    {CM_DESCRIPTION, "&Description"},
    {CM_CALIBRATION, "Ca&libration..."},
    {CM_SEQUENCE, "Se&quence..."},
    {CM_RESULTS, "R&esults..."},
    {CM_SEND_RESULTS, "Se&nd results to the store"},
};
constexpr MenuItem kRange[] = {
    {CM_X_AXIS, "&X axis                  X"},
    {CM_Y_AXIS, "&Y axis                  Y"},
    {0, ""},
    {CM_POTENTIAL_SHIFT, "&Potential shift      T"},
    {0, ""},
    {CM_DAMPING, "&Damping"},
    {CM_PERIOD, "&Measurement period"},
};
constexpr MenuItem kOptions[] = {
    {CM_STOP_IF_MAX_TIME, "&Stop if max time"},
    {CM_USING_VALVES, "&Using solenoid valves"},
};
constexpr MenuItem kMethods[] = {
    {CM_INSERT_METHOD, "&Insert method"},
    {CM_DELETE_METHOD, "&Delete method"},
    {0, ""},
    {CM_METHOD_LAST, "Item"},
};
constexpr MenuItem kSetup[] = {
    {CM_GRAPH_SETUP, "&Graph setup"},
    {0, ""},
    {CM_DEVICE_SETTINGS, "&Hardware calibration"},
};
constexpr MenuItem kHelp[] = {
    {CM_HELP_INDEX, "&Help index       F1"},
    {CM_MODULE_INFO, "&Module info"},
    {CM_ABOUT, "&About..."},
};

constexpr std::array<MenuPopup, 7> kMenu{{
    {"&File", kFile},
    {"&Work", kWork},
    {"&Range", kRange},
    {"&Options", kOptions},
    {"Methods", kMethods},
    {"&Setup", kSetup},
    {"&Help", kHelp},
}};

constexpr std::array<Accelerator, 14> kAccelerators{{
    {'R', CM_RUN},
    {'P', CM_PAUSE},
    {'S', CM_STOP},
    {'M', CM_MEASUREMENT},
    {'L', CM_VALVES},
    {'D', CM_DESCRIPTION},
    {VK_ESCAPE, CM_STOP},
    {'X', CM_X_AXIS},
    {'Y', CM_Y_AXIS},
    {'T', CM_POTENTIAL_SHIFT},
    {VK_F1, CM_HELP_INDEX},
    {VK_F2, CM_OPEN},
    {VK_F3, CM_SAVE},
    {VK_F5, CM_PRINT},
}};

using K = ToolbarControl;
// The top row: the status field wide enough for what a printout leaves in it ("  Printed
// 12 pages on " and a printer's name of some 15 characters), then the readouts, the
// charge and the run's cycle, all within the window's first width of 900 pixels.
constexpr std::array<ToolbarControl, 28> kToolbar{{
    {K::Frame, -1, "", -1, -1, 252, 24},
    {K::Frame, -1, "", 250, -1, 81, 24},
    {K::Frame, -1, "", 330, -1, 81, 24},
    {K::Frame, -1, "", 410, -1, 81, 24},
    {K::Frame, -1, "", 490, -1, 61, 24},
    {K::Frame, -1, "", 550, -1, 900, 24},
    {K::Frame, -1, "", -1, 46, 1300, 24},
    {K::Text, ST_STATUS, "", 10, 3, 230, 18},
    {K::CheckBox, 801, "Valve 1", 30, 48, 80, 20},
    {K::Text, ST_JOURNAL, "", 260, 3, 65, 18},
    {K::Text, ST_TIME, "", 340, 3, 65, 18},
    {K::Text, ST_POTENTIAL, "", 420, 3, 65, 18},
    {K::Text, ST_COUNT, "", 500, 3, 48, 18},
    {K::Text, ST_CHARGE, "", 560, 3, 140, 18},
    {K::Text, ST_RUN, "", 705, 3, 190, 18},
    {K::Button, CM_RUN, "&Run", 0, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_PAUSE, "&Pause", 60, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_STOP, "&Stop", 120, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_MEASUREMENT, "&Meas", 180, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_VALVES, "Va&lves", 240, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_DESCRIPTION, "&Descr", 300, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_OPEN, "Open", 360, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_SAVE, "Save", 420, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_PRINT, "Print", 480, kButtonRowTop, 61, kButtonRowHeight},
    {K::Button, CM_REPORT, "Report", 540, kButtonRowTop, 61, kButtonRowHeight},
    {K::CheckBox, 802, "Valve 2", 130, 48, 80, 20},
    {K::CheckBox, 803, "Valve 3", 230, 48, 80, 20},
    {K::CheckBox, 804, "Valve 4", 330, 48, 80, 20},
}};

}  // namespace

std::span<const MenuPopup> MainMenu() { return kMenu; }
std::span<const Accelerator> MainAccelerators() { return kAccelerators; }
std::span<const ToolbarControl> ToolbarControls() { return kToolbar; }

int AcceleratorCommand(std::uint16_t virtualKey) {
  for (const Accelerator& a : kAccelerators)
    if (a.virtualKey == virtualKey) return a.command;
  return 0;
}

}  // namespace marvane
