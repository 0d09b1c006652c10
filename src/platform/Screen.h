#pragma once
// Screen metrics of the primary screen.
namespace zk {

struct ScreenMetrics {
    int width = 0;           // pixels
    int height = 0;          // pixels
    int bitsPerPixel = 0;    // colour depth
    double dotsPerInch = 96; // logical
    int twipsPerPixelX() const;   // 1440 / dpi (15 at 96 dpi)
    int twipsPerPixelY() const;
};

// 1024 x 768 x 24 when no screen is available (no window system).
ScreenMetrics GetScreenMetrics();

}  // namespace zk
