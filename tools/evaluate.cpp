// tonmark-tool evaluate: how close each procedure comes to the true
// thresholds of simulated subjects, how long it takes, and how often the
// reliability grade flags subjects who press at random.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/random_source.h"
#include "core/reliability.h"
#include "core/run_commands.h"
#include "tools/commands.h"
#include "tools/simulation.h"
#include "tools/subject_model.h"

namespace tonmark::tool {

namespace {

struct Config {
    const char* name;
    TestProcedure procedure;
    bool randomIntervals;
    bool catchTrials;
};

const Config kConfigs[] = {
    {"staircase", TestProcedure::Staircase, false, false},
    {"staircase + random intervals", TestProcedure::Staircase, true, false},
    {"staircase + catch trials", TestProcedure::Staircase, false, true},
    {"ascending", TestProcedure::Ascending, false, false},
    {"ascending + random intervals", TestProcedure::Ascending, true, false},
    {"ascending + catch trials", TestProcedure::Ascending, false, true},
};

constexpr double kSlopes[] = {0.25, 0.5, 1.0}; // 1/dB: 6, 12 and 25 % per dB at threshold
constexpr double kFalseAlarms[] = {0.0, 0.02, 0.05};
constexpr double kLapse = 0.01;
constexpr double kPresserRate = 0.5; // presses in half of all periods, tone or not
constexpr int kMaxRetestCycles = 3;

// Thresholds drawn across the range at every test frequency, both ears.
SubjectModel DrawSubject(RandomSource& rng, int index, bool presser) {
    SubjectModel m;
    for (auto& ear : m.thresholds.thresholds)
        for (int32_t hz : kTestFrequencies)
            ear[hz] = rng.Between(-5, 60);
    m.slope = kSlopes[index % 3];
    m.falseAlarm = presser ? kPresserRate : kFalseAlarms[(index / 3) % 3];
    m.lapse = presser ? 0 : kLapse;
    m.seed = rng.Next();
    return m;
}

struct Tally {
    std::vector<double> errors; // measured - true, dB
    long notMeasured = 0;
    std::vector<double> repeatDiffs;
    double pulses = 0, seconds = 0;
    long subjects = 0, poor = 0;
};

// One New Test as the menu runs it, retests included; the staircase's
// familiarisation is ended by the operator after 4 pulses.
void RunSubject(const Config& c, const SubjectModel& model, uint64_t runSeed, Tally& t) {
    ProgramState state;
    state.CalibrationLoaded = true;
    Settings settings;
    settings.Procedure = c.procedure;
    settings.RandomIntervals = c.randomIntervals;
    settings.CatchTrials = c.catchTrials;
    SilentServices services(state);
    SimulatedSubject subject(model);
    services.subject = [&](const PulseInfo& p) { return subject.Answers(p); };
    services.duringPulse = [&](const PulseInfo& p) {
        if (p.slot == 0 && p.indexInSlot == 4 && c.procedure == TestProcedure::Staircase)
            state.StopRequested = true;
    };
    RecordingDialogs dialogs;
    FixedClock clock({2024, 1, 1, 12, 0, 0});
    MemoryOnceStore once;
    TestRunContext ctx{state, settings, services, dialogs, clock};
    ctx.seed = runSeed;
    TestCommand command(TestCommand::Kind::NewTest, kMaxRetestCycles);
    for (auto next = command.Begin(state, settings, dialogs, once, {}); next;
         next = command.AfterRun(state, settings)) {
        ThresholdRun run(state, settings, next->plan, next->autoRetest, {}, ctx.seed);
        ctx.seed = RandomSource(ctx.seed).Next();
        for (const RunStep* s = &run.Start(); s->kind != RunStepKind::Finished;) {
            if (s->kind == RunStepKind::PlayPulse) {
                t.pulses += 1;
                t.seconds += s->pulse.beepTime + s->pulse.pauseTime;
            }
            s = &run.Advance(CarryOut(ctx, *s));
        }
    }
    const TestProperties plan = BuildNewTestPlan(settings);
    for (int ear = 0; ear < kEars; ++ear)
        for (int slot = 1; slot <= 11; ++slot) {
            if (!plan.RunThisFreq[ear][slot])
                continue;
            const int32_t measured = state.Record.Threshold[ear][slot - 1];
            if (measured >= NotMeasured) {
                ++t.notMeasured;
                continue;
            }
            t.errors.push_back(measured -
                               model.thresholds.thresholds[ear].at(kTestFrequencies[slot - 1]));
        }
    if (const auto d = RepeatDifference(state.Record))
        t.repeatDiffs.push_back(*d);
    ++t.subjects;
    if (GradeReliability(state.Record, state.Catch) == ReliabilityGrade::Poor)
        ++t.poor;
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

double Sd(const std::vector<double>& v) {
    const double m = Mean(v);
    double sum = 0;
    for (double x : v)
        sum += (x - m) * (x - m);
    return v.size() < 2 ? 0 : std::sqrt(sum / static_cast<double>(v.size() - 1));
}

double ShareWithin(const std::vector<double>& v, double dB) {
    const auto n = std::count_if(v.begin(), v.end(), [dB](double e) { return std::fabs(e) <= dB; });
    return v.empty() ? 0 : 100.0 * static_cast<double>(n) / static_cast<double>(v.size());
}

bool ReadCount(const std::string& text, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && !*end && out >= lo && out <= hi;
}

} // namespace

int Evaluate(const std::vector<std::string>& args) {
    long subjects = 1000, seed = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--subjects" && hasValue && ReadCount(args[i + 1], 1, 1000000, subjects)) {
            ++i;
        } else if (args[i] == "--seed" && hasValue &&
                   ReadCount(args[i + 1], 0, 2147483647L, seed)) {
            ++i;
        } else {
            std::fprintf(stderr, "tonmark-tool evaluate: usage: evaluate [--subjects N] "
                                 "[--seed S]\n");
            return 2;
        }
    }
    const long pressers = std::max(10L, subjects / 10);
    std::printf("%ld simulated subjects (thresholds -5..60 dB HL at every frequency, slopes 0.25, "
                "0.5 and 1 per dB,\nfalse alarms 0, 2 and 5 %%, lapses 1 %%) and %ld random "
                "pressers (a press in half of all periods);\nseed %ld; default settings, New Test "
                "with up to %d retest cycles.\n\n",
                subjects, pressers, seed, kMaxRetestCycles);
    std::printf("%-30s %6s %6s %7s %8s %8s %9s %8s %7s %7s %8s\n", "procedure", "bias", "SD",
                "<=5dB", "<=10dB", "not", "1k rep.", "pulses", "min", "Poor", "Poor");
    std::printf("%-30s %6s %6s %7s %8s %8s %9s %8s %7s %7s %8s\n", "", "dB", "dB", "%", "%",
                "meas. %", "|d| dB", "/ear", "/ear", "subj.%", "press.%");
    for (const Config& c : kConfigs) {
        Tally careful, random;
        RandomSource draw(static_cast<uint64_t>(seed));
        for (long i = 0; i < subjects; ++i) {
            const SubjectModel m = DrawSubject(draw, static_cast<int>(i), false);
            RunSubject(c, m, draw.Next(), careful);
        }
        for (long i = 0; i < pressers; ++i) {
            const SubjectModel m = DrawSubject(draw, static_cast<int>(i), true);
            RunSubject(c, m, draw.Next(), random);
        }
        const double slots = static_cast<double>(careful.errors.size() + careful.notMeasured);
        const double ears = 2.0 * static_cast<double>(careful.subjects);
        std::printf(
            "%-30s %6.2f %6.2f %7.1f %8.1f %8.1f %9.2f %8.1f %7.2f %7.1f %8.1f\n", c.name,
            Mean(careful.errors), Sd(careful.errors), ShareWithin(careful.errors, 5),
            ShareWithin(careful.errors, 10),
            slots > 0 ? 100.0 * static_cast<double>(careful.notMeasured) / slots : 0.0,
            Mean(careful.repeatDiffs), careful.pulses / ears, careful.seconds / 60 / ears,
            100.0 * static_cast<double>(careful.poor) / static_cast<double>(careful.subjects),
            100.0 * static_cast<double>(random.poor) / static_cast<double>(random.subjects));
    }
    return 0;
}

} // namespace tonmark::tool
