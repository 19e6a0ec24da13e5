#pragma once
// The ids of the main window's status texts, as the toolbar table creates them. The graph
// writes its readouts into some of them; the run control and the file commands the rest.
// Also the row of toolbar buttons, whose strip right of the buttons the graph paints.

namespace marvane {

// The row of toolbar buttons: its top and the height of its buttons.
inline constexpr int kButtonRowTop = 22;
inline constexpr int kButtonRowHeight = 25;

enum StatusText : int {
  ST_STATUS = 901,     // run status and the file and print progress words
  ST_JOURNAL = 902,    // the run journal's trouble, "Disk full" or "No journal"; else empty
  ST_TIME = 903,       // time of the last point, mouse readouts
  ST_POTENTIAL = 904,  // current potential, mouse readouts
  ST_COUNT = 905,      // number of points, index of a cursor
  ST_CHARGE = 906,     // area between the cursors
  ST_RUN = 907,        // during a run: its cycle ("Cycle 2 of 3") and the time left
};

}  // namespace marvane
