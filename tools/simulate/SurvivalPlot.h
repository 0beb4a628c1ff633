#pragma once

#include <string>
#include <vector>

// Draws survival curves (share of runs still alive after each day) as a PNG chart: one
// coloured curve per strategy, a grid, axis numbers and a legend.
namespace simulate {

struct SurvivalCurve {
    std::string label;
    // alive[d] = share of runs alive after day d (alive[0] = 1).
    std::vector<double> alive;
};

// False (with the reason in `error`) when the file cannot be written.
bool writeSurvivalPlot(const std::string& path, const std::vector<SurvivalCurve>& curves,
                       int lastDay, std::string* error);

}  // namespace simulate
