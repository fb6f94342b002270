#include "tools/measuring_options.h"

#include <cstdlib>

namespace tonmark::tool {

namespace {
double Seconds(const std::string& text, const std::string& option) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !(v >= 0 && v <= 5))
        throw BadMeasuringOption(option + " needs MIN-MAX in seconds from 0 to 5");
    return v;
}
} // namespace

bool ReadMeasuringOption(const std::string& option,
                         const std::function<const std::string&()>& value, MeasuringOptions& o) {
    if (option == "--procedure") {
        const std::string& v = value();
        if (v != "staircase" && v != "ascending")
            throw BadMeasuringOption("--procedure needs staircase or ascending");
        o.ascending = v == "ascending";
    } else if (option == "--random-intervals") {
        const std::string& v = value();
        const size_t dash = v.find('-', 1);
        if (dash == std::string::npos)
            throw BadMeasuringOption(option + " needs MIN-MAX in seconds from 0 to 5");
        o.pauseMin = Seconds(v.substr(0, dash), option);
        o.pauseMax = Seconds(v.substr(dash + 1), option);
        if (o.pauseMin > o.pauseMax)
            throw BadMeasuringOption(option + " needs MIN-MAX with MIN <= MAX");
        o.randomIntervals = true;
    } else if (option == "--catch-trials") {
        const std::string& v = value();
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end || n < 2 || n > 1000)
            throw BadMeasuringOption("--catch-trials needs a whole number from 2 to 1000");
        o.catchOneIn = static_cast<int>(n);
    } else {
        return false;
    }
    o.any = true;
    return true;
}

void ApplyMeasuringOptions(const MeasuringOptions& o, Settings& s) {
    if (!o.any)
        return;
    s.Procedure = o.ascending ? TestProcedure::Ascending : TestProcedure::Staircase;
    s.RandomIntervals = o.randomIntervals;
    s.RandomPauseMin = o.pauseMin;
    s.RandomPauseMax = o.pauseMax;
    s.CatchTrials = o.catchOneIn > 0;
    if (o.catchOneIn > 0)
        s.CatchTrialOneIn = o.catchOneIn;
}

} // namespace tonmark::tool
