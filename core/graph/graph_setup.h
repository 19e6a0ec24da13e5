#pragma once
// The sample graph of the graph setup dialog.

#include "config/settings.h"
#include "draw/canvas.h"

namespace marvane {

// The sample graph of the dialog: a framed square of the background colour with three
// grid lines each way and a sine wave in the line colour, at fixed pixels
// (136, 38) .. (234, 128) offset by origin.
void DrawStylePreview(Canvas& canvas, const GraphStyle& style, Point origin = {});

}  // namespace marvane
