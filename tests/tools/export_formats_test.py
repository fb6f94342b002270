#!/usr/bin/env python3
"""tonmark-tool export, read back without any of Tonmark's own code: the FHIR
bundle against the FHIR R4 JSON schema (with the validator that
scripts/install-fhir-validator.sh put into the build folder) and for its
codes and values, the CSV with Python's csv module, the JSON with Python's
json module. The audiograms are written here straight from the file layout.

Usage: export_formats_test.py TONMARK_TOOL VALIDATOR_FOLDER FHIR_SCHEMA_CHECK_JS
"""
import csv
import io
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL, VALIDATOR, CHECK_JS = sys.argv[1:4]
CALIBRATION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                           "reference.cal")
HELP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "help", "exports.html")
FREQUENCIES = [125, 250, 500, 750, 1000, 1500, 2000, 3000, 4000, 6000, 8000, 1000]
# LOINC "Hearing threshold Ear - left/right --<f> Hz" (panel 89015-2); LOINC
# has none for 125 Hz, which is named by its text alone (not by the panel's
# code, which would make the value a panel).
LOINC = {
    250: ("91375-6", "91374-9"), 500: ("89024-4", "89025-1"), 750: ("91379-8", "91378-0"),
    1000: ("89016-0", "89017-8"), 1500: ("91373-1", "91372-3"), 2000: ("89018-6", "89019-4"),
    3000: ("89020-2", "89021-0"), 4000: ("89022-8", "89023-6"), 6000: ("89026-9", "89027-7"),
    8000: ("89028-5", "89029-3"), 125: (None, None),
}
EARS = ["left", "right"]
ALL_PERSONAL = {"Include Last Name": True, "Include First Name": True,
                "Include Reference No.": True, "Include Department": True,
                "Include DOB": True}


def text_record(text):
    raw = text.encode("cp1252")
    return struct.pack("<iB", len(raw) + 2, len(raw)) + raw + b"\0"


class Case:
    """One audiogram: personal texts as the .aud holds them, the rows that
    were measured, and what the exports must say about them."""

    def __init__(self, name, personal, dob_iso, measured, date="05-03-2012", time="9h5",
                 offset="+01:00", ascending=(), grade=None):
        self.name, self.personal, self.dob_iso = name, personal, dob_iso
        # The reliability grade: from the repeat at 1 kHz alone, as a file
        # holds no catch trials.
        self.grade = grade
        self.date, self.time, self.offset = date, time, offset
        self.reverse = [[[0] * 22 for _ in range(12)] for _ in range(2)]
        self.threshold = [[1000] * 12 for _ in range(2)]
        for ear in range(2):
            for row in range(12):
                self.reverse[ear][row][21] = 55  # stale spread behind a count of 0
        for (ear, row), levels in measured.items():
            r = self.reverse[ear][row]
            r[0] = len(levels)
            r[1:1 + len(levels)] = levels
            r[21] = max(levels[1::2] or [0]) - min(levels[1::2] or [0])
            if len(levels) >= 2:
                used = levels[1:]  # "Reject 1st Reversal"
                self.threshold[ear][row] = round(sum(used) / len(used))
        # Rows of the ascending method carry its mark behind the entries.
        self.ascending = set(ascending)
        for ear, row in ascending:
            self.reverse[ear][row][20] = 0x41534331

    def method(self, ear, row):
        return "ascending" if (ear, row) in self.ascending else "staircase"

    def aud(self):
        out = b"\x0bPatientFile\0" + text_record(self.date) + text_record(self.time)
        out += b"\x01\x01\x01" + b"".join(text_record(t) for t in self.personal)
        for ear in range(2):
            for row in range(12):
                out += struct.pack("<22i", *self.reverse[ear][row])
        for ear in range(2):
            out += struct.pack("<12i", *self.threshold[ear])
        return out


def levels(base, n=6):
    return [base + (6 if k % 2 else -3) for k in range(n)]


CASES = [
    Case("commas, quotes and line breaks",
         ["O'Neil, \"Jr\"", "Ann\r\nMarie", "R-17;42", "Hörzentrum, Süd", "31/01/1970",
          "line one\nline two, \"quoted\""], "1970-01-31",
         {(0, 1): levels(10), (0, 2): levels(-5), (0, 4): levels(20), (0, 11): levels(26),
          (1, 4): levels(35), (1, 6): [40, 52, 37, 55], (1, 10): levels(60)},
         grade="Fair"),  # left 1 kHz 22, its repeat 28: 6 dB apart
    Case("letters beyond ASCII", ["Ørsted-Müller", "Zoë Œuvre", "ß-5",
                                  "Société Générale", "29/02/2000", "€ ½"], "2000-02-29",
         {(ear, row): levels(5 * row - 10 + ear, 4 + row % 3)
          for ear in range(2) for row in range(11)},
         date="14-07-2020", time="14h30", offset="+02:00", ascending=[(1, 4), (0, 7)]),
    Case("every field empty, a failed slot", ["", "", "", "", "", ""], None,
         {(0, 0): levels(15), (1, 3): [70]}),  # one entry: no threshold
    Case("nothing measured", ["Empty", "Ann", "", "", "31/01/1970", ""], "1970-01-31", {}),
]


def run(args, **kw):
    env = dict(os.environ, TZ="Europe/Berlin", LC_ALL="C.UTF-8")
    if "stdout" not in kw:
        kw["capture_output"] = True
    return subprocess.run([TOOL, *args], env=env, timeout=60, **kw)


class Exports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tonmark-exports-")
        cls.dir = cls.tmp.name
        cls.settings = os.path.join(cls.dir, "settings.json")
        with open(cls.settings, "w") as f:
            json.dump(ALL_PERSONAL, f)
        cls.out = {}
        for i, case in enumerate(CASES):
            aud = os.path.join(cls.dir, f"case{i}.aud")
            with open(aud, "wb") as f:
                f.write(case.aud())
            for fmt in ("fhir", "csv", "json"):
                path = os.path.join(cls.dir, f"case{i}.{fmt}")
                r = run(["export", "--format", fmt, "--settings", cls.settings, aud, path])
                assert r.returncode == 0, (case.name, fmt, r.stderr)
                with open(path, "rb") as f:
                    cls.out[i, fmt] = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def validate(self, paths):
        return subprocess.run(["node", CHECK_JS, VALIDATOR, *paths], capture_output=True,
                              text=True, timeout=120)

    def test_fhir_is_valid_r4_with_the_measured_thresholds(self):
        paths = [os.path.join(self.dir, f"case{i}.fhir") for i in range(len(CASES))]
        r = self.validate(paths)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        # The validator itself must refuse a broken bundle, or it proves nothing.
        broken = json.loads(self.out[0, "fhir"])
        obs = broken["entry"][1]["resource"]
        del obs["status"]
        obs["valueQuantity"]["value"] = "25"
        bad = os.path.join(self.dir, "broken.fhir")
        with open(bad, "w") as f:
            json.dump(broken, f)
        self.assertEqual(self.validate([bad]).returncode, 1)

        for i, case in enumerate(CASES):
            with self.subTest(case.name):
                bundle = json.loads(self.out[i, "fhir"])
                self.assertEqual((bundle["resourceType"], bundle["type"]), ("Bundle", "collection"))
                resources = [e["resource"] for e in bundle["entry"]]
                urls = [e["fullUrl"] for e in bundle["entry"]]
                self.assertEqual(len(set(urls)), len(urls))
                patients = [r for r in resources if r["resourceType"] == "Patient"]
                self.assertEqual(len(patients), 1)
                self.check_patient(patients[0], case)
                got = {}
                for e in bundle["entry"][1:]:
                    o = e["resource"]
                    self.assertEqual(o["resourceType"], "Observation")
                    self.assertEqual(o["subject"]["reference"], urls[0])
                    q = o["valueQuantity"]
                    self.assertEqual((q["unit"], q["system"], q["code"]),
                                     ("dB", "http://unitsofmeasure.org", "dB"))
                    ear = EARS.index(o["bodySite"]["coding"][0]["display"].split()[0].lower())
                    freq = [c for c in o["component"] if c["code"]["text"] == "Test frequency"][
                        0]["valueQuantity"]["value"]
                    self.assertEqual(o["code"]["text"], "Pure-tone air-conduction hearing "
                                     "threshold, %s ear, %d Hz" % (EARS[ear], freq))
                    codes = [(c["system"], c["code"]) for c in o["code"].get("coding", [])]
                    loinc = LOINC[freq][ear]
                    self.assertEqual(codes, [("http://loinc.org", loinc)] if loinc else [],
                                     (ear, freq))
                    day, month, year = case.date.split("-")
                    hour, minute = map(int, case.time.split("h"))
                    self.assertEqual(o["effectiveDateTime"], "%s-%s-%sT%02d:%02d:00%s" % (
                        year, month, day, hour, minute, case.offset))
                    row = FREQUENCIES.index(freq)
                    self.assertIn(case.method(ear, row), o["method"]["text"])
                    grades = [c["valueCodeableConcept"]["text"] for c in o["component"]
                              if c["code"]["text"] == "Reliability grade of the test"]
                    self.assertEqual(grades, [case.grade] if case.grade else [])
                    self.assertFalse(any("Calibration" in n["text"] for n in o.get("note", [])),
                                     "no calibration was given")
                    self.assertNotIn((ear, freq), got)
                    got[ear, freq] = q["value"]
                want = {(ear, FREQUENCIES[row]): case.threshold[ear][row]
                        for ear in range(2) for row in range(11)
                        if case.threshold[ear][row] < 1000}
                self.assertEqual(got, want)

    def check_patient(self, patient, case):
        last, first, ref, org = case.personal[:4]
        name = patient.get("name", [{}])[0]
        self.assertEqual(name.get("family"), last or None)
        self.assertEqual(name.get("given"), [first] if first else None)
        self.assertEqual(patient.get("birthDate"), case.dob_iso)
        self.assertEqual(patient.get("identifier", [{}])[0].get("value"), ref or None)
        self.assertEqual(patient.get("managingOrganization", {}).get("display"), org or None)
        self.assertNotIn(case.personal[5] or "\0", json.dumps(patient, ensure_ascii=False))

    def test_fhir_patient_holds_only_the_chosen_fields(self):
        # The program's own defaults: last and first name only.
        aud = os.path.join(self.dir, "case0.aud")
        r = run(["export", "--format", "fhir", aud, "-"])
        self.assertEqual(r.returncode, 0, r.stderr)
        patient = json.loads(r.stdout)["entry"][0]["resource"]
        self.assertEqual(sorted(patient), ["name", "resourceType"])

    def test_fhir_states_the_calibration_and_the_repeat(self):
        aud = os.path.join(self.dir, "case0.aud")
        out = os.path.join(self.dir, "calibrated.fhir")
        r = run(["export", "--format", "fhir", "--calibration", CALIBRATION, aud, out])
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.validate([out])
        self.assertEqual(r.returncode, 0, r.stdout)
        with open(out, encoding="utf-8") as f:
            observations = [e["resource"] for e in json.load(f)["entry"][1:]]
        self.assertTrue(observations)
        for o in observations:
            notes = [n["text"] for n in o.get("note", [])]
            self.assertIn("Calibration. Sound card: Onboard-Karte; Headphones: Kopfhörer HDA 200; "
                          "Calibrated on: 09.12.2026; Calibration time: 14:03:07; "
                          "Calibrated by: Dr. Weiß; Calibration comment: Kalibriert bei 20 °C",
                          notes)
            left_1k = o["code"]["coding"][0]["code"] == "89016-0"
            # Left 1000 Hz: 26 against 20 at its repeat.
            self.assertEqual(any("differs by 6dB" in n for n in notes), left_1k)
        not_cal = os.path.join(self.dir, "case0.aud")
        r = run(["export", "--format", "fhir", "--calibration", not_cal, aud, out])
        self.assertEqual(r.returncode, 1)
        self.assertIn("Not a valid Calibration Data File", r.stderr.decode("utf-8"))

    def test_csv_reads_back_into_the_same_numbers_and_texts(self):
        for i, case in enumerate(CASES):
            with self.subTest(case.name):
                raw = self.out[i, "csv"]
                self.assertFalse(raw.startswith(b"\xef\xbb\xbf"))
                rows = list(csv.DictReader(io.StringIO(raw.decode("utf-8"), newline="")))
                self.assertEqual(len(rows), 24)
                for n, row in enumerate(rows):
                    ear, r = divmod(n, 12)
                    rev = case.reverse[ear][r]
                    t = case.threshold[ear][r]
                    self.assertEqual((row["ear"], int(row["frequency_hz"]), row["repeat"]),
                                     (EARS[ear], FREQUENCIES[r], "1" if r == 11 else "0"))
                    self.assertEqual(row["threshold_db_hl"], str(t) if t < 1000 else "")
                    self.assertEqual(int(row["count"]), rev[0])
                    self.assertEqual([int(v) for v in row["entries_db_hl"].split()],
                                     rev[1:1 + rev[0]])
                    self.assertEqual(row["spread_db"], str(rev[21]) if rev[0] else "")
                    self.assertEqual([row["last_name"], row["first_name"],
                                      row["reference_number"], row["organisation"]],
                                     case.personal[:4])
                    self.assertEqual(row["comment"], case.personal[5])
                    self.assertEqual(row["date_of_birth"], case.dob_iso or "")
                    self.assertEqual((row["test_date"], row["test_time"]), (case.date, case.time))
                    self.assertEqual(row["method"], case.method(ear, r))
                    self.assertEqual(row["reliability_grade"], case.grade or "")

    def test_json_reads_back_into_the_record(self):
        for i, case in enumerate(CASES):
            with self.subTest(case.name):
                doc = json.loads(self.out[i, "json"].decode("utf-8"))
                self.assertEqual(doc["Format"], "Tonmark audiogram")
                self.assertEqual(doc["Reverse"], case.reverse)
                self.assertEqual(doc["Threshold"], case.threshold)
                self.assertEqual([doc[k] for k in ("LastName", "FirstName", "ReferenceNumber",
                                                   "Organisation")], case.personal[:4])
                self.assertEqual(doc["Comment"], case.personal[5])
                self.assertEqual(doc["DateOfBirth"], case.dob_iso)
                self.assertEqual((doc["TestDateStamp"], doc["TestTimeStamp"]),
                                 (case.date, case.time))
                self.assertEqual([s["Method"] for s in doc["Slots"]],
                                 [case.method(e, r) for e in range(2) for r in range(12)])
                self.assertEqual(doc["ReliabilityGrade"], case.grade)
                measured = [s for s in doc["Slots"] if s["Threshold"] is not None]
                self.assertEqual(len(measured), sum(t < 1000 for e in case.threshold for t in e))

    def test_help_documents_every_member_and_column(self):
        # The help topic is the schema other programs are written against.
        with open(HELP, encoding="utf-8") as f:
            words = set(re.findall(r"[A-Za-z_]+", re.sub(r"<[^>]*>", " ", f.read())))
        aud = os.path.join(self.dir, "case0.aud")
        r = run(["export", "--format", "json", "--calibration", CALIBRATION, aud, "-"])
        self.assertEqual(r.returncode, 0, r.stderr)
        doc = json.loads(r.stdout)
        names = set(doc) | set(doc["Calibration"]) | set(doc["Slots"][0])
        names |= set(next(csv.reader(io.StringIO(self.out[0, "csv"].decode("utf-8")))))
        self.assertEqual(sorted(names - words), [])

    def test_stdout_holds_the_same_bytes_as_the_file(self):
        aud = os.path.join(self.dir, "case1.aud")
        for fmt in ("fhir", "csv", "json"):
            r = run(["export", "--format", fmt, "--settings", self.settings, aud, "-"])
            self.assertEqual((r.returncode, r.stdout), (0, self.out[1, fmt]), fmt)

    def test_bad_input_or_output_is_refused_and_the_old_output_kept(self):
        out = os.path.join(self.dir, "kept.csv")
        garbage = os.path.join(self.dir, "garbage.aud")
        with open(garbage, "wb") as f:
            f.write(b"\x0bPatientFil" + b"\xff" * 40)
        truncated = os.path.join(self.dir, "truncated.aud")
        with open(truncated, "wb") as f:
            f.write(CASES[0].aud()[:30])
        cases = [
            ("not an audiogram", [garbage, out], 1, "File is not a valid Audiogram!"),
            ("cut short", [truncated, out], 1, "File is not a valid Audiogram!"),
            ("missing", [os.path.join(self.dir, "none.aud"), out], 2, "Cannot open file"),
            ("a folder", [self.dir, out], 2, "Cannot open file"),
        ]
        for what, args, status, message in cases:
            with self.subTest(what):
                with open(out, "w") as f:
                    f.write("previous")
                r = run(["export", "--format", "csv", *args])
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr.decode("utf-8"))
                with open(out) as f:
                    self.assertEqual(f.read(), "previous")
        # An output that cannot be written: the save message with the reason,
        # and nothing left behind.
        folder = os.path.join(self.dir, "a folder")
        os.mkdir(folder)
        aud = os.path.join(self.dir, "case0.aud")
        for what, target, reason in (
                ("no such folder", os.path.join(self.dir, "none", "out.csv"),
                 "No such file or directory"),
                ("a folder", folder, "Is a directory")):
            with self.subTest(what):
                r = run(["export", "--format", "csv", aud, target])
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stderr.decode("utf-8"), 'There was an error trying to save\n'
                                 '"%s": %s\n' % (target, reason))
        self.assertEqual(os.listdir(folder), [])
        if os.path.exists("/dev/full"):
            with open("/dev/full", "wb") as full:
                r = run(["export", "--format", "csv", aud, "-"], stdout=full, stderr=subprocess.PIPE)
            self.assertEqual(r.returncode, 1, "a standard output that refuses the bytes")
        for args in (["--format", "xml", garbage, out], ["--format", "csv", garbage],
                     ["--format"], []):
            with self.subTest(args=args):
                self.assertEqual(run(["export", *args]).returncode, 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
