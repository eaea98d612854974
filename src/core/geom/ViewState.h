// A note's pan and zoom, and the report of what the board last showed.
#pragma once

namespace quorvel {

/// Maps world to surface points: surface = (world − (x, y)) × zoom.
struct ViewState {
    double x = 0;
    double y = 0;
    double zoom = 1;
    bool operator==(const ViewState&) const = default;
};

/// The view the board last drew with and the visible world size (surface size / zoom).
struct ViewportReport {
    ViewState view;
    double width = 1280;
    double height = 720;
};

}  // namespace quorvel
