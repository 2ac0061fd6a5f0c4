#pragma once
// The farm screen's views of its second half, bound to the screen: its fields
// (hints, build menu, friend list, wagon and event views) are the ones the
// views use, and the screen answers what the views ask of it.
#include "ui/farm/MapUI.h"
#include "ui/farm/views/FarmViews.h"

namespace Tarvel::UI {

// The views of the screen, made and bound on first use.
Farm::FarmViews& ViewsOf(MapUI& screen);

}  // namespace Tarvel::UI
