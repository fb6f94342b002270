// simulate with the measuring options and subjects that behave like people,
// the staircase's output on fixed cases, and the evaluate bench.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "tool_run.h"

namespace tonmark::test {
namespace {

// A file of one test, in a folder of its own that goes with the test.
std::string Write(const TempFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = (folder / name).string();
    std::ofstream(path) << text;
    return path;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The output without the lines of the test date and time, which follow the
// clock.
std::string WithoutStamps(const std::string& out) {
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.find("\"TestDateStamp\"") == std::string::npos &&
            line.find("\"TestTimeStamp\"") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// Subjects and settings whose output the staircase gave before the other
// procedures and the options existed; it must stay the same to the byte.
TEST(MeasuringTool, TheStaircaseGivesItsOutputOfBefore) {
    const TempFolder folder("measuring-tool");
    const std::string dir = std::string(TONMARK_TEST_DATA) + "/staircase_cases/";
    const char* cases[][2] = {
        {"even", "default"},        {"sloping", "reference"}, {"neartop", "start40step5"},
        {"fractional", "minrev10"}, {"dip", "rightfirst"},    {"deaf", "short"},
        {"keen", "step2_5"},        {"nofam", "norepeat"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c[0]) + "-" + c[1];
        SCOPED_TRACE(name);
        const auto r = RunTool("simulate --subject " + dir + c[0] + ".subject.json --settings " +
                               dir + c[1] + ".settings.json");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(WithoutStamps(r.out), ReadText(dir + name + ".expected.json"));
    }
}

const char* kBehaving = R"j({"thresholds": {
    "left":  {"250": 12, "500": 18, "1000": 25, "2000": 31, "3000": 40, "4000": 47, "6000": 52,
              "8000": 58},
    "right": {"250": 5, "500": 9, "1000": 14, "2000": 22, "3000": 28, "4000": 35, "6000": 41,
              "8000": 44}},
    "slope": 0.4, "false_alarm": 0.05, "lapse": 0.02, "seed": SEED})j";

std::string Behaving(const TempFolder& folder, int seed) {
    std::string s = kBehaving;
    s.replace(s.find("SEED"), 4, std::to_string(seed));
    return Write(folder, "behaving" + std::to_string(seed) + ".json", s);
}

TEST(MeasuringTool, ASeededSimulationIsReproducibleByteForByte) {
    const TempFolder folder("measuring-tool");
    for (const char* options :
         {"", " --procedure ascending --catch-trials 4 --random-intervals 1-3",
          " --catch-trials 3"}) {
        SCOPED_TRACE(options);
        const auto a = RunTool("simulate --subject " + Behaving(folder, 7) + options);
        const auto b = RunTool("simulate --subject " + Behaving(folder, 7) + options);
        const auto c = RunTool("simulate --subject " + Behaving(folder, 8) + options);
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(WithoutStamps(a.out), WithoutStamps(b.out));
        EXPECT_NE(WithoutStamps(a.out), WithoutStamps(c.out)) << "another seed, another run";
        EXPECT_NE(a.out.find("\"reliability\": "), std::string::npos);
    }
}

TEST(MeasuringTool, ARandomPresserIsGradedPoorByTheCatchTrials) {
    const TempFolder folder("measuring-tool");
    const auto presser = Write(folder, "presser.json", R"j({"thresholds": {"left": {"1000": 30},
        "right": {"1000": 30}}, "false_alarm": 0.5, "seed": 3})j");
    const auto careful = Write(folder, "careful.json", R"j({"thresholds": {"left": {"1000": 30},
        "right": {"1000": 30}}, "seed": 3})j");
    for (const char* procedure : {"staircase", "ascending"}) {
        SCOPED_TRACE(procedure);
        const std::string options = std::string(" --catch-trials 2 --procedure ") + procedure;
        const auto p = RunTool("simulate --subject " + presser + options);
        const auto c = RunTool("simulate --subject " + careful + options);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_NE(p.out.find("\"reliability\": \"Poor\""), std::string::npos) << p.out;
        EXPECT_NE(c.out.find("\"reliability\": \"Good\""), std::string::npos) << c.out;
        EXPECT_NE(c.out.find("\"false_alarms\": [0, 0]"), std::string::npos) << c.out;
    }
}

TEST(MeasuringTool, EvaluatePrintsEveryProcedureTheSameWayTwice) {
    const auto a = RunTool("evaluate --subjects 12 --seed 5");
    const auto b = RunTool("evaluate --subjects 12 --seed 5");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    for (const char* row :
         {"\nstaircase ", "\nstaircase + random intervals ", "\nstaircase + catch trials ",
          "\nascending ", "\nascending + random intervals ", "\nascending + catch trials "})
        EXPECT_NE(a.out.find(row), std::string::npos) << row;
    EXPECT_NE(RunTool("evaluate --subjects 12 --seed 6").out, a.out);
}

TEST(MeasuringTool, BadOptionsExitWithStatusTwo) {
    const TempFolder folder("measuring-tool");
    const std::string subject = Write(folder, "plain.json", R"j({"thresholds": {}})j");
    const std::string cases[] = {
        "simulate --subject " + subject + " --procedure bogus",
        "simulate --subject " + subject + " --random-intervals 3-1",
        "simulate --subject " + subject + " --random-intervals 1",
        "simulate --subject " + subject + " --catch-trials 1",
        "simulate --subject " + Write(folder, "b1.json", R"j({"slope": -1})j"),
        "simulate --subject " + Write(folder, "b2.json", R"j({"false_alarm": 2})j"),
        "simulate --subject " + Write(folder, "b3.json", R"j({"false_alarm": 0.6, "lapse": 0.6})j"),
        "simulate --subject " + Write(folder, "b4.json", R"j({"seed": 1.5})j"),
        "evaluate --subjects 0",
        "evaluate --bogus",
    };
    for (const auto& args : cases) {
        const auto r = RunTool(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

} // namespace
} // namespace tonmark::test
