#pragma once
// The ids of the main window's status texts, as the toolbar table creates them, and the
// row of toolbar buttons with the strip right of it that the graph paints. The graph's
// readouts go into some of the texts (StatusReadouts); the run control, the file
// commands and the journal write the rest.

#include "draw/canvas.h"

namespace marvane {

class StatusPort;

// The row of toolbar buttons: its top and the height of its buttons.
inline constexpr int kButtonRowTop = 22;
inline constexpr int kButtonRowHeight = 25;
// The strip of the button row right of the buttons, which the graph's frame paints.
inline constexpr Rect kToolbarStrip{600, kButtonRowTop, 1300, kButtonRowTop + kButtonRowHeight};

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
