// Settings added after the 47: a user's file from before they existed, files
// that hold them, files that hold them damaged, and saving them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>
#include <string>
#include <utility>

#include "core/atomic_file.h"
#include "core/settings.h"
#include "storage/settings_store.h"
#include "support/temp_folder.h"

namespace tonmark {
namespace {

constexpr const char* kAgeLimit = "Calibration Age Limit (days)";

std::string ReferenceBytes() {
    std::string bytes;
    EXPECT_TRUE(
        ReadWholeFile(std::string(TONMARK_TEST_DATA) + "/reference_settings.json", bytes).Done());
    return bytes;
}

QJsonObject Parse(const std::string& bytes) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
}

// A user's file from before any later setting: the 47 values, none of them
// the design state, and "FirstRun" = 0.
QJsonObject OldFile() {
    return Parse(ReferenceBytes());
}

// What ReadRegistry must make of each of the 47 values of file when it reads
// them all (its device numbers lie within the lists of LaterSettingsStore).
StoredValue AsRead(const StoredSetting& row, const QJsonObject& file) {
    const QJsonValue v = file.value(QString::fromStdString(row.name));
    switch (row.type) {
    case SettingType::Flag:
        return v.toInt() != 0;
    case SettingType::Text:
        return v.toString().toStdString();
    default:
        return static_cast<int32_t>(v.toInteger());
    }
}

class LaterSettingsStore : public ::testing::Test {
  protected:
    void Put(const QJsonObject& o) {
        ASSERT_TRUE(WriteFileAtomically(path, QJsonDocument(o).toJson().toStdString()).Done());
    }
    std::string Bytes() {
        std::string b;
        EXPECT_TRUE(ReadWholeFile(path, b).Done());
        return b;
    }
    SettingsRead Read(Settings& s) { return store.ReadRegistry(s, DeviceListSizes{3, 2}); }

    // Every one of the 47 holds what file holds, colours and devices included.
    static void ExpectSpecifiedAsIn(const QJsonObject& file, const Settings& s) {
        for (const StoredSetting& row : StoredSettings())
            EXPECT_EQ(row.get(s), AsRead(row, file)) << row.name;
    }

    const test::TempFolder temp{"later-settings"};
    const std::string path = (temp / "Tonmark.json").string();
    SettingsStore store{path};
};

// A row wired to the wrong field, or a default the record does not start
// from, would show a different setting than the one stored.
TEST(LaterSettingsTable, EachRowIsItsOwnFieldStartingAtItsDefault) {
    std::set<std::string> names;
    for (const StoredSetting& row : StoredSettings())
        names.insert(row.name);
    ASSERT_FALSE(LaterSettings().empty());
    for (const LaterSetting& row : LaterSettings()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
        const Settings design;
        EXPECT_EQ(row.get(design), row.defaultValue);
        ASSERT_TRUE(row.type == SettingType::Flag || row.type == SettingType::Integer);
        if (row.type == SettingType::Integer) {
            const int32_t d = std::get<int32_t>(row.defaultValue);
            EXPECT_LE(row.minimum, d);
            EXPECT_LE(d, row.maximum);
        }
        Settings changed;
        const StoredValue other =
            row.type == SettingType::Flag
                ? StoredValue(!std::get<bool>(row.defaultValue))
                : StoredValue(std::get<int32_t>(row.defaultValue) == row.minimum ? row.maximum
                                                                                 : row.minimum);
        row.set(changed, other);
        EXPECT_EQ(row.get(changed), other);
        for (const StoredSetting& rest : StoredSettings())
            EXPECT_EQ(rest.get(changed), rest.get(design)) << "also changed " << rest.name;
        for (const LaterSetting& rest : LaterSettings())
            if (&rest != &row) {
                EXPECT_EQ(rest.get(changed), rest.get(design)) << "also changed " << rest.name;
            }
    }
    const Settings design;
    EXPECT_EQ(design.CalibrationAgeLimitDays, 365);
}

TEST_F(LaterSettingsStore, FileFromBeforeReadsSilentlyAsTheDefaults) {
    Put(OldFile());
    Settings s;
    s.CalibrationAgeLimitDays = 12; // e.g. an edit the Cancel button discards
    EXPECT_EQ(Read(s), SettingsRead::AllRead) << "no defaults message";
    ExpectSpecifiedAsIn(OldFile(), s);
    for (const LaterSetting& row : LaterSettings())
        EXPECT_EQ(row.get(s), row.defaultValue) << row.name;
    EXPECT_EQ(s.CalibrationAgeLimitDays, 365);
}

TEST_F(LaterSettingsStore, StoredValueIsReadAsItIs) {
    for (const int days : {0, 1, 30, 3650}) {
        SCOPED_TRACE(days);
        QJsonObject o = OldFile();
        o[kAgeLimit] = days;
        Put(o);
        Settings s;
        EXPECT_EQ(Read(s), SettingsRead::AllRead);
        EXPECT_EQ(s.CalibrationAgeLimitDays, days);
        ExpectSpecifiedAsIn(o, s);
    }
}

// A value that cannot be taken is damage, as a flag or integer of the 47
// would be: the defaults message and the default, but only for itself. The
// next save repairs it.
TEST_F(LaterSettingsStore, UnusableValueTakesItsDefaultAndNothingElse) {
    const struct {
        const char* what;
        QJsonValue value;
    } cases[] = {
        {"text", QJsonValue("30")},
        {"negative", QJsonValue(-1)},
        {"too large", QJsonValue(3651)},
        {"beyond int32", QJsonValue(1e12)},
        {"fraction", QJsonValue(1.5)},
        {"boolean", QJsonValue(true)},
        {"null", QJsonValue(QJsonValue::Null)},
        {"array", QJsonValue(QJsonArray{30})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject o = OldFile();
        o[kAgeLimit] = c.value;
        Put(o);
        SettingsStore fresh(path);
        Settings s;
        s.CalibrationAgeLimitDays = 12;
        EXPECT_EQ(fresh.ReadRegistry(s, DeviceListSizes{3, 2}), SettingsRead::DefaultsUsed);
        EXPECT_EQ(s.CalibrationAgeLimitDays, 365);
        ExpectSpecifiedAsIn(o, s);

        ASSERT_TRUE(fresh.WriteRegistry(s).Done());
        QJsonObject repaired = o;
        repaired[kAgeLimit] = 365;
        EXPECT_EQ(Parse(Bytes()), repaired);
        Settings again;
        EXPECT_EQ(Read(again), SettingsRead::AllRead);
    }
}

// The rule for the 47 stays: the message, the read stopped there, default
// colours and entry 0 of both lists. The later settings are read all the same.
TEST_F(LaterSettingsStore, MissingSpecifiedValueStillUsesTheDefaults) {
    const struct {
        const char* removed;
        size_t readBefore; // rows of the 47 applied before it
        QJsonValue later;  // Undefined = absent
        int32_t days;
    } cases[] = {
        {"Test 125Hz", 0, QJsonValue(QJsonValue::Undefined), 365},
        {"Mark Suspicious Results", 36, QJsonValue(QJsonValue::Undefined), 365},
        {"Mark Suspicious Results", 36, QJsonValue(30), 30},
        {"Test 125Hz", 0, QJsonValue(-5), 365},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.removed) + (c.later.isUndefined() ? "" : ", later value"));
        QJsonObject o = OldFile();
        o.remove(c.removed);
        if (!c.later.isUndefined())
            o[kAgeLimit] = c.later;
        Put(o);
        Settings s;
        EXPECT_EQ(Read(s), SettingsRead::DefaultsUsed);
        const Settings design;
        const auto& table = StoredSettings();
        for (size_t i = 0; i < table.size(); ++i) {
            const StoredSetting& row = table[i];
            if (row.type == SettingType::Colour || row.type == SettingType::Integer)
                continue;
            EXPECT_EQ(row.get(s), i < c.readBefore ? AsRead(row, o) : row.get(design)) << row.name;
        }
        Settings fallen;
        ApplyDefaultGraphColours(fallen);
        for (int i = 0; i < kGraphColourCount; ++i)
            EXPECT_EQ(s.GraphColour(i), fallen.GraphColour(i)) << i;
        EXPECT_EQ(s.WaveOutDevice, 0);
        EXPECT_EQ(s.MixerDevice, 0);
        EXPECT_EQ(s.CalibrationAgeLimitDays, c.days);
    }
}

TEST_F(LaterSettingsStore, WrittenValuesReadBack) {
    for (const int days : {0, 30, 3650}) {
        SCOPED_TRACE(days);
        Put(QJsonObject{{"FirstRun", 0}});
        Settings out;
        ASSERT_EQ(Read(out), SettingsRead::DefaultsUsed); // nothing of the 47 yet
        out.TrialRun = false;
        out.CalibrationAgeLimitDays = days;
        ASSERT_TRUE(store.WriteRegistry(out).Done());
        EXPECT_EQ(Parse(Bytes())[kAgeLimit].toInt(-1), days);
        Settings in;
        EXPECT_EQ(SettingsStore(path).ReadRegistry(in, DeviceListSizes{3, 2}),
                  SettingsRead::AllRead);
        for (const StoredSetting& row : StoredSettings())
            EXPECT_EQ(row.get(in), row.get(out)) << row.name;
        for (const LaterSetting& row : LaterSettings())
            EXPECT_EQ(row.get(in), row.get(out)) << row.name;
    }
}

// The procedure and its options as the settings dialog leaves them: the file
// holds whole numbers (the procedure's index, the pauses in milliseconds) and
// a second program reads the same choices back.
TEST_F(LaterSettingsStore, ProcedureAndItsOptionsAreStoredAndReadBack) {
    Put(OldFile());
    Settings out;
    ASSERT_EQ(Read(out), SettingsRead::AllRead);
    out.Procedure = TestProcedure::Ascending;
    out.AscendingStartLevel = 30;
    out.AscendingMaxPresentations = 40;
    out.RandomIntervals = true;
    out.RandomPauseMin = 1.5;
    out.RandomPauseMax = 2.25;
    out.CatchTrials = true;
    out.CatchTrialOneIn = 5;
    out.ChannelCheckBeforeTest = true;
    ASSERT_TRUE(store.WriteRegistry(out).Done());
    QJsonObject expected = OldFile();
    for (const auto& [name, value] : {std::pair<const char*, int>{"Test Procedure", 1},
                                      {"Ascending Start Level (dB HL)", 30},
                                      {"Ascending Max. Presentations", 40},
                                      {"Random Intervals", 1},
                                      {"Random Pause Min (ms)", 1500},
                                      {"Random Pause Max (ms)", 2250},
                                      {"Catch Trials", 1},
                                      {"Catch Trial One In", 5},
                                      {"Channel Check Before Test", 1}})
        expected[name] = value;
    EXPECT_EQ(Parse(Bytes()), expected);

    Settings in;
    EXPECT_EQ(SettingsStore(path).ReadRegistry(in, DeviceListSizes{3, 2}), SettingsRead::AllRead);
    EXPECT_EQ(in.Procedure, TestProcedure::Ascending);
    EXPECT_EQ(in.AscendingStartLevel, 30);
    EXPECT_EQ(in.AscendingMaxPresentations, 40);
    EXPECT_TRUE(in.RandomIntervals);
    EXPECT_DOUBLE_EQ(in.RandomPauseMin, 1.5);
    EXPECT_DOUBLE_EQ(in.RandomPauseMax, 2.25);
    EXPECT_TRUE(in.CatchTrials);
    EXPECT_EQ(in.CatchTrialOneIn, 5);
    EXPECT_TRUE(in.ChannelCheckBeforeTest);

    // A procedure this program does not know is damage, not a third method.
    expected["Test Procedure"] = 2;
    Put(expected);
    Settings unknown;
    EXPECT_EQ(SettingsStore(path).ReadRegistry(unknown, DeviceListSizes{3, 2}),
              SettingsRead::DefaultsUsed);
    EXPECT_EQ(unknown.Procedure, TestProcedure::Staircase);
    EXPECT_DOUBLE_EQ(unknown.RandomPauseMax, 2.25);
}

// A save merges: an old file saved unchanged stays byte for byte, a changed
// later setting is added, and one another program saved is kept.
TEST_F(LaterSettingsStore, SavingMergesLaterSettingsOntoTheFile) {
    const std::string old = QJsonDocument(OldFile()).toJson().toStdString();
    ASSERT_TRUE(WriteFileAtomically(path, old).Done());
    Settings mine;
    ASSERT_EQ(Read(mine), SettingsRead::AllRead);
    ASSERT_TRUE(store.WriteRegistry(mine).Done());
    EXPECT_EQ(Bytes(), old);

    mine.CalibrationAgeLimitDays = 90;
    ASSERT_TRUE(store.WriteRegistry(mine).Done());
    QJsonObject expected = OldFile();
    expected[kAgeLimit] = 90;
    EXPECT_EQ(Parse(Bytes()), expected);

    // Another program sets 180; this one saves a change of its own.
    SettingsStore theirs(path);
    Settings other;
    ASSERT_EQ(theirs.ReadRegistry(other, DeviceListSizes{3, 2}), SettingsRead::AllRead);
    other.CalibrationAgeLimitDays = 180;
    ASSERT_TRUE(theirs.WriteRegistry(other).Done());
    mine.TrialRun = !mine.TrialRun;
    ASSERT_TRUE(store.WriteRegistry(mine).Done());
    EXPECT_EQ(Parse(Bytes())[kAgeLimit].toInt(), 180);
    // Set back to the default, it is stored: the other program's 180 must go.
    mine.CalibrationAgeLimitDays = 365;
    ASSERT_TRUE(store.WriteRegistry(mine).Done());
    EXPECT_EQ(Parse(Bytes())[kAgeLimit].toInt(), 365);
}

// Read whole, then lost or damaged in the file before the save: the save
// puts the record's value back, as it does for the 47.
TEST_F(LaterSettingsStore, SaveRestoresAValueTheFileLost) {
    const struct {
        const char* what;
        QJsonValue value; // Undefined = removed
    } cases[] = {{"removed", QJsonValue(QJsonValue::Undefined)},
                 {"text", QJsonValue("x")},
                 {"too large", QJsonValue(5000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject o = OldFile();
        o[kAgeLimit] = 90;
        Put(o);
        SettingsStore fresh(path);
        Settings s;
        ASSERT_EQ(fresh.ReadRegistry(s, DeviceListSizes{3, 2}), SettingsRead::AllRead);
        QJsonObject damaged = o;
        if (c.value.isUndefined())
            damaged.remove(kAgeLimit);
        else
            damaged[kAgeLimit] = c.value;
        Put(damaged);
        ASSERT_TRUE(fresh.WriteRegistry(s).Done());
        EXPECT_EQ(Parse(Bytes()), o);
    }
}

TEST(LaterSettingsOverrides, ApplyInRangeAndRefuseTheRest) {
    const auto json = [](const char* value) {
        return std::string("{\"Calibration Age Limit (days)\": ") + value + "}";
    };
    Settings s;
    EXPECT_EQ(ApplySettingsOverrides(s, json("30")), "");
    EXPECT_EQ(s.CalibrationAgeLimitDays, 30);
    for (const char* bad : {"3651", "\"30\""}) {
        EXPECT_NE(ApplySettingsOverrides(s, json(bad)), "") << bad;
        EXPECT_EQ(s.CalibrationAgeLimitDays, 30) << bad;
    }
}

} // namespace
} // namespace tonmark
