/*
 * Renders the survival chart in memory and writes it as a PNG. Canvas is a plain RGB pixel buffer
 * whose lines, text and boxes all end up in fill() and set(), where clipping happens.
 * writeSurvivalPlot() maps days and shares to pixels and paints back to front: grid and numbers,
 * axes, curves, then the legend. Later drawing overwrites earlier drawing, so that order decides
 * what stays visible.
 */
#include "tools/simulate/SurvivalPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_easy_font.h>
#include <stb_image_write.h>

namespace simulate {

namespace {

// Sizes in pixels. The margins leave a plot area of 850 x 500 (960 - 80 - 30 by 600 - 40 - 60) and
// must hold the axis numbers and titles.
constexpr int kWidth = 960;
constexpr int kHeight = 600;
constexpr int kLeft = 80;
constexpr int kRight = 30;
constexpr int kTop = 40;
constexpr int kBottom = 60;
constexpr int kTextScale = 2;

struct Colour {
    uint8_t r, g, b;
};

constexpr Colour kBackground{255, 255, 255};
constexpr Colour kAxis{40, 40, 40};
constexpr Colour kGrid{225, 225, 225};
// Picked by curve index modulo the count, so a seventh curve gets the first colour again.
constexpr Colour kCurveColours[] = {{214, 39, 40},   {31, 119, 180}, {44, 160, 44},
                                    {148, 103, 189}, {255, 127, 14}, {23, 190, 207}};

// Pixels are stored row by row from the top left, three bytes each, with y growing downwards.
class Canvas {
public:
    Canvas() : pixels_(static_cast<size_t>(kWidth) * kHeight * 3) {
        // The vector starts zeroed, which would be black.
        fill(0, 0, kWidth, kHeight, kBackground);
    }

    void set(int x, int y, Colour c) {
        // Clipping here lets the other drawing methods pass coordinates beyond the edges.
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) {
            return;
        }
        uint8_t* p = &pixels_[(static_cast<size_t>(y) * kWidth + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    // x1 and y1 are exclusive; a box with x1 <= x0 or y1 <= y0 draws nothing.
    void fill(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                set(x, y, c);
            }
        }
    }
    // A line `thickness` pixels wide (square brush).
    void line(double x0, double y0, double x1, double y1, Colour c, int thickness) {
        // At most one pixel per step along the longer axis, so the brush leaves no gaps. The + 1
        // also keeps a zero-length line from dividing by zero below.
        const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
            const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            // Thickness 3 covers x - 1 to x + 1; thickness 2 covers x - 1 and x.
            fill(x - thickness / 2, y - thickness / 2, x - thickness / 2 + thickness,
                 y - thickness / 2 + thickness, c);
        }
    }
    // Text from stb_easy_font's quads, scaled up.
    void text(int x, int y, const std::string& s, Colour c) {
        static char buffer[99999];
        const int quads =
            stb_easy_font_print(0, 0, const_cast<char*>(s.c_str()), nullptr, buffer, sizeof buffer);
        // Must match the 16-byte vertex that stb_easy_font writes. Only x and y are read; the
        // colour comes from the caller.
        struct Vertex {
            float x, y, z;
            uint8_t colour[4];
        };
        const auto* v = reinterpret_cast<const Vertex*>(buffer);
        for (int q = 0; q < quads; ++q) {
            const Vertex* quad = v + q * 4;
            // Corners 0 and 2 of a quad are opposite, so they are enough to fill its rectangle.
            const int qx0 = x + static_cast<int>(quad[0].x) * kTextScale;
            const int qy0 = y + static_cast<int>(quad[0].y) * kTextScale;
            const int qx1 = x + static_cast<int>(quad[2].x) * kTextScale;
            const int qy1 = y + static_cast<int>(quad[2].y) * kTextScale;
            fill(qx0, qy0, qx1, qy1, c);
        }
    }
    static int textWidth(const std::string& s) {
        // Uses the same scale as text(), or centred and right-aligned labels would shift.
        return stb_easy_font_width(const_cast<char*>(s.c_str())) * kTextScale;
    }

    bool save(const std::string& path) const {
        return stbi_write_png(path.c_str(), kWidth, kHeight, 3, pixels_.data(), kWidth * 3) != 0;
    }

private:
    std::vector<uint8_t> pixels_;
};

// A round step for the day axis: about ten grid lines.
int dayStep(int lastDay) {
    const int steps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000};
    for (int step : steps) {
        // Integer division: for lastDay 150, step 10 gives 15 and is passed over, step 20 gives 7
        // and is taken.
        if (lastDay / step <= 12) {
            return step;
        }
    }
    return 2000;
}

}  // namespace

bool writeSurvivalPlot(const std::string& path, const std::vector<SurvivalCurve>& curves,
                       int lastDay, std::string* error) {
    // px() divides by lastDay.
    lastDay = std::max(lastDay, 1);
    Canvas canvas;
    const double plotWidth = kWidth - kLeft - kRight;
    const double plotHeight = kHeight - kTop - kBottom;
    // Day 0 lands on x = 80 and lastDay on 930; a share of 1 lands on y = 40 and 0 on 540.
    auto px = [&](double day) { return kLeft + day / lastDay * plotWidth; };
    auto py = [&](double share) { return kTop + (1.0 - share) * plotHeight; };

    // Grid and axis numbers.
    for (int percent = 0; percent <= 100; percent += 10) {
        const double y = py(percent / 100.0);
        canvas.line(kLeft, y, kLeft + plotWidth, y, kGrid, 1);
        const std::string label = std::to_string(percent) + "%";
        // Right-aligned, ending 10 pixels left of the axis.
        canvas.text(kLeft - 10 - Canvas::textWidth(label), static_cast<int>(y) - 6, label, kAxis);
    }
    const int step = dayStep(lastDay);
    for (int day = 0; day <= lastDay; day += step) {
        const double x = px(day);
        canvas.line(x, kTop, x, kTop + plotHeight, kGrid, 1);
        const std::string label = std::to_string(day);
        canvas.text(static_cast<int>(x) - Canvas::textWidth(label) / 2,
                    static_cast<int>(kTop + plotHeight) + 8, label, kAxis);
    }
    // Drawn after the grid so that the axes cover its lines at the edges.
    canvas.line(kLeft, kTop, kLeft, kTop + plotHeight, kAxis, 2);
    canvas.line(kLeft, kTop + plotHeight, kLeft + plotWidth, kTop + plotHeight, kAxis, 2);
    const std::string xTitle = "day";
    canvas.text(kLeft + static_cast<int>(plotWidth / 2) - Canvas::textWidth(xTitle) / 2,
                kHeight - 26, xTitle, kAxis);
    canvas.text(kLeft, 10, "share of runs still alive after each day", kAxis);

    // Curves as steps: alive over the whole of day d, dropping at its end.
    for (size_t i = 0; i < curves.size(); ++i) {
        const Colour colour = kCurveColours[i % std::size(kCurveColours)];
        const auto& alive = curves[i].alive;
        for (int day = 0; day < lastDay && day < static_cast<int>(alive.size()); ++day) {
            // Past the last stored value a curve drops to 0. With {1.0, 0.8} it runs at 1.0 to day
            // 1, at 0.8 to day 2, then falls to the axis.
            const double next = day + 1 < static_cast<int>(alive.size()) ? alive[day + 1] : 0.0;
            canvas.line(px(day), py(alive[day]), px(day + 1), py(alive[day]), colour, 3);
            canvas.line(px(day + 1), py(alive[day]), px(day + 1), py(next), colour, 3);
        }
    }

    // Legend, top right, over the curves.
    const int legendX = kWidth - kRight - 280;
    // Blanks a box that grows by 26 pixels per curve, the row height used below, so curves do not
    // run through the labels.
    canvas.fill(legendX - 10, kTop + 2, kWidth - kRight - 2,
                kTop + 14 + static_cast<int>(curves.size()) * 26, kBackground);
    for (size_t i = 0; i < curves.size(); ++i) {
        // Same index rule as for the curves, so the swatches match them.
        const Colour colour = kCurveColours[i % std::size(kCurveColours)];
        const int legendY = kTop + 12 + static_cast<int>(i) * 26;
        canvas.fill(legendX, legendY, legendX + 24, legendY + 12, colour);
        canvas.text(legendX + 34, legendY - 2, curves[i].label, kAxis);
    }

    if (!canvas.save(path)) {
        if (error != nullptr) {
            *error = "cannot write " + path;
        }
        return false;
    }
    return true;
}

}  // namespace simulate
