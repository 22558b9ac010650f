"""The demos as a user meets them: their files read by standard readers, their help, their summary.

Runs skelvane-demo and dunmoral-demo from the build's bin folder (given as the one argument) in
scratch folders. flight.csv is parsed with Python's csv module, trajectories.svg with its XML
parser. Expected launch velocities come from the shot's parameters by trigonometry.
"""
import csv
import math
import os
import re
try:
    import resource  # POSIX: the address-space limit of a child
except ImportError:
    resource = None
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BIN = ""
SVG = "{http://www.w3.org/2000/svg}"
NAMES = ["with drag", "without drag", "with drag, r4_rkf45"]

# The shots a user is told to try: the default, a lunar shot without drag, a steep shot.
SHOTS = [
    {"args": [], "speed": 30.0, "angle": 45.0, "title": "g -9.81 m/s2, Cd 0.47, density 1.225"},
    {"args": ["--gravity", "-1.62", "--density", "0"], "speed": 30.0, "angle": 45.0,
     "title": "g -1.62 m/s2, Cd 0.47, density 0"},
    {"args": ["--angle", "85"], "speed": 30.0, "angle": 85.0, "title": "30 m/s at 85 degrees"},
    {"args": ["--fps", "1"], "speed": 30.0, "angle": 45.0, "title": "1 frames/s"},
]


def run(program, args, cwd):
    return subprocess.run([os.path.join(BIN, program)] + args, cwd=cwd, capture_output=True,
                          text=True, timeout=120)


def is_one_two_five(step):
    mantissa = step / 10 ** math.floor(math.log10(step) + 1e-9)
    return any(math.isclose(mantissa, m, rel_tol=1e-9) for m in (1.0, 2.0, 5.0))


class SkelvaneDemoOutputs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="skelvane-demo-")
        cls.runs = []
        for i, shot in enumerate(SHOTS):
            csv_path = os.path.join(cls.scratch, f"shot{i}.csv")
            svg_path = os.path.join(cls.scratch, f"shot{i}.svg")
            result = run("skelvane-demo", shot["args"] + ["--csv", csv_path, "--svg", svg_path],
                         cls.scratch)
            cls.runs.append((shot, result, csv_path, svg_path))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def rows(self, csv_path):
        with open(csv_path, newline="") as f:
            return list(csv.reader(f))

    def summary_numbers(self, stdout, label):
        line = next(l for l in stdout.splitlines() if l.startswith(label))
        return [float(v) for v in line[len(label):].split()]

    def test_every_shot_runs(self):
        for shot, result, _, _ in self.runs:
            with self.subTest(shot=shot["args"]):
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_csv_has_one_record_of_seven_fields_per_frame(self):
        for shot, result, csv_path, _ in self.runs:
            with self.subTest(shot=shot["args"]):
                rows = self.rows(csv_path)
                self.assertEqual(rows[0], ["flight", "frame", "t", "x", "vx", "y", "vy"])
                for row in rows[1:]:
                    self.assertEqual(len(row), 7, row)
                names = list(dict.fromkeys(row[0] for row in rows[1:]))
                self.assertEqual(names, NAMES)
                frames = self.summary_numbers(result.stdout, "frames")
                for name, count in zip(NAMES, frames):
                    numbers = [int(row[1]) for row in rows[1:] if row[0] == name]
                    # Frame 0 is the launch; the summary counts the frames flown after it.
                    self.assertEqual(numbers, list(range(int(count) + 1)), name)

    def test_csv_starts_each_flight_at_the_launch_state(self):
        for shot, _, csv_path, _ in self.runs:
            angle = math.radians(shot["angle"])
            vx, vy = shot["speed"] * math.cos(angle), shot["speed"] * math.sin(angle)
            for row in self.rows(csv_path)[1:]:
                if row[1] != "0":
                    continue
                with self.subTest(shot=shot["args"], flight=row[0]):
                    t, x, fvx, y, fvy = (float(v) for v in row[2:])
                    self.assertEqual((t, x, y), (0.0, 0.0, 0.0))
                    self.assertAlmostEqual(fvx, vx, delta=1e-5 * shot["speed"])
                    self.assertAlmostEqual(fvy, vy, delta=1e-5 * shot["speed"])

    def test_picture_axes_cover_the_flights_tightly(self):
        for shot, result, csv_path, svg_path in self.runs:
            root = ElementTree.parse(svg_path).getroot()
            rows = self.rows(csv_path)[1:]
            # The picture ends a landed flight at its landing point.
            largest = {"x-ticks": max(self.summary_numbers(result.stdout, "range (m)")),
                       "y-ticks": max(float(row[5]) for row in rows)}
            for axis, value in largest.items():
                with self.subTest(shot=shot["args"], axis=axis):
                    group = root.find(f".//{SVG}g[@id='{axis}']")
                    ticks = [float(t.text) for t in group.findall(f"{SVG}text")]
                    self.assertGreaterEqual(len(ticks), 4)
                    self.assertLessEqual(len(ticks), 11)
                    step = ticks[1] - ticks[0]
                    self.assertTrue(is_one_two_five(step), ticks)
                    for a, b in zip(ticks, ticks[1:]):
                        self.assertAlmostEqual(b - a, step, delta=1e-9 * step)
                    self.assertEqual(ticks[0], 0.0)
                    self.assertGreaterEqual(ticks[-1], value)
                    self.assertLess(ticks[-1] - step, value, "a whole empty interval at the end")
                    # A grid line and a tick mark for every label.
                    self.assertEqual(len(group.findall(f"{SVG}line")), 2 * len(ticks))

    def test_picture_has_a_title_and_a_legend_styled_like_its_curves(self):
        for shot, _, _, svg_path in self.runs:
            with self.subTest(shot=shot["args"]):
                root = ElementTree.parse(svg_path).getroot()
                self.assertTrue(root.find(f".//{SVG}text[@id='title']").text)
                self.assertIn(shot["title"], root.find(f".//{SVG}text[@id='parameters']").text)
                curves = root.findall(f".//{SVG}polyline[@class='curve']")
                legend = root.findall(f".//{SVG}line[@class='legend']")
                self.assertEqual(len(curves), len(NAMES))
                self.assertEqual(len(legend), len(NAMES))
                styles = set()
                for curve, entry in zip(curves, legend):
                    for attribute in ("stroke", "stroke-width", "stroke-dasharray"):
                        self.assertEqual(curve.get(attribute), entry.get(attribute), attribute)
                    styles.add((curve.get("stroke"), curve.get("stroke-dasharray")))
                self.assertEqual(len(styles), len(NAMES), "two curves look alike")
                labels = [t.text for t in root.findall(f".//{SVG}text")]
                for name in NAMES:
                    self.assertIn(name, labels)

    def test_curves_stay_inside_the_plot(self):
        for shot, _, _, svg_path in self.runs:
            with self.subTest(shot=shot["args"]):
                root = ElementTree.parse(svg_path).getroot()
                plot = root.find(f".//{SVG}rect[@id='plot']")
                left, top = float(plot.get("x")), float(plot.get("y"))
                right, bottom = left + float(plot.get("width")), top + float(plot.get("height"))
                for curve in root.findall(f".//{SVG}polyline[@class='curve']"):
                    points = [tuple(map(float, p.split(","))) for p in curve.get("points").split()]
                    self.assertTrue(all(left - 0.01 <= x <= right + 0.01 and
                                        top - 0.01 <= y <= bottom + 0.01 for x, y in points))

    def test_without_drag_every_shot_lands_on_the_closed_form(self):
        # The path without drag is a parabola, which the cubic through a frame's ends follows
        # exactly: the printed landing is the closed form's to the printed digits, also at
        # 1 frame/s, where straight lines between the frames fell a metre short.
        for shot, result, _, _ in self.runs:
            with self.subTest(shot=shot["args"]):
                args = shot["args"]
                g = -float(args[args.index("--gravity") + 1]) if "--gravity" in args else 9.81
                angle = math.radians(shot["angle"])
                expected = {
                    "time of flight (s)": 2 * shot["speed"] * math.sin(angle) / g,
                    "range (m)": shot["speed"] ** 2 * math.sin(2 * angle) / g,
                    "impact speed (m/s)": shot["speed"],
                }
                for label, value in expected.items():
                    printed = self.summary_numbers(result.stdout, label)[NAMES.index("without drag")]
                    self.assertAlmostEqual(printed, value, delta=5e-4 + 1e-6 * value, msg=label)

    def test_summary_names_flags_in_words_and_counts_frames_one_way(self):
        _, result, _, _ = self.runs[0]
        self.assertIn("range (m)", result.stdout)
        self.assertNotIn("*", result.stdout, "nothing is marked as interpolated")
        self.assertNotIn("interpolated", result.stdout)
        self.assertRegex(result.stdout, r"with drag: (none|([a-z ]+ \(-?\d\): \d+(, )?)+)\n")
        frames = self.summary_numbers(result.stdout, "frames")
        both = re.search(r"over the (\d+) frames both flew", result.stdout)
        self.assertEqual(int(both.group(1)), int(min(frames[0], frames[2])))

    def test_help_states_the_time_limit_the_dash_and_how_the_landing_is_found(self):
        result = run("skelvane-demo", ["--help"], self.scratch)
        self.assertEqual(result.returncode, 0)
        self.assertIn("after 120 s of flight time", result.stdout)
        self.assertIn('A "-" in the summary', result.stdout)
        help_text = " ".join(result.stdout.split())
        self.assertIn("on the cubic path through that frame's two ends", help_text)
        self.assertIn("a whole stiff flight is not resolved by a cubic", help_text)
        self.assertIn("at most 10 million in all", help_text)

    def test_a_shot_that_never_rises_does_not_land(self):
        result = run("skelvane-demo", ["--speed", "0", "--csv", "still.csv", "--svg", "still.svg"],
                     self.scratch)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = next(l for l in result.stdout.splitlines() if l.startswith("range (m)"))
        self.assertEqual(line[len("range (m)"):].split(), ["-", "-", "-"])
        self.assertIn("with drag: no landing (-): it never rose above launch height",
                      result.stdout)


FAN_SHOTS = 5
FAN_ANGLES = [90.0 * k / (FAN_SHOTS + 1) for k in range(1, FAN_SHOTS + 1)]  # 15, 30, ... 75


class SkelvaneDemoFan(unittest.TestCase):
    """--fan N: N more shots at once, at the angles 90 k / (N + 1) degrees, each a flight of its
    own in the CSV and a curve of its own in the picture."""

    FAN = FAN_SHOTS
    ANGLES = FAN_ANGLES
    FAN_NAMES = [f"fan {a:g} deg" for a in FAN_ANGLES]

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="skelvane-demo-fan-")
        cls.runs = {}
        # With drag as the demo flies by default, and in a vacuum, where the range has a closed
        # form.
        for label, args in (("drag", []), ("vacuum", ["--density", "0"])):
            csv_path = os.path.join(cls.scratch, f"{label}.csv")
            svg_path = os.path.join(cls.scratch, f"{label}.svg")
            result = run("skelvane-demo",
                         args + ["--fan", str(cls.FAN), "--csv", csv_path, "--svg", svg_path],
                         cls.scratch)
            with open(csv_path, newline="") as f:
                rows = list(csv.reader(f))[1:]
            cls.runs[label] = (result, rows, ElementTree.parse(svg_path).getroot())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def flight(self, rows, name):
        return [row[1:] for row in rows if row[0] == name]

    def fan_rows(self, stdout):
        """The fan table's rows, by shot: time of flight, range, apex, impact speed, frames."""
        table = {}
        for line in stdout.splitlines():
            match = re.match(r"\s*(fan \S+ deg)\s+(.*)$", line)
            if match:
                table[match.group(1)] = match.group(2).split()
        return table

    def test_every_shot_of_the_fan_is_a_flight_of_its_own_from_its_angle(self):
        for label, (result, rows, _) in self.runs.items():
            with self.subTest(run=label):
                self.assertEqual(result.returncode, 0, result.stderr)
                names = list(dict.fromkeys(row[0] for row in rows))
                self.assertEqual(names, NAMES + self.FAN_NAMES)
                table = self.fan_rows(result.stdout)
                self.assertEqual(sorted(table), sorted(self.FAN_NAMES))
                for name, angle in zip(self.FAN_NAMES, self.ANGLES):
                    frames = self.flight(rows, name)
                    self.assertEqual([int(f[0]) for f in frames], list(range(len(frames))))
                    self.assertEqual(int(table[name][-1]), len(frames) - 1, name)
                    t, x, vx, y, vy = (float(v) for v in frames[0][1:])
                    self.assertEqual((t, x, y), (0.0, 0.0, 0.0))
                    self.assertAlmostEqual(vx, 30.0 * math.cos(math.radians(angle)), delta=3e-4)
                    self.assertAlmostEqual(vy, 30.0 * math.sin(math.radians(angle)), delta=3e-4)

    def test_in_a_vacuum_the_fan_lands_where_the_closed_form_says(self):
        result, _, _ = self.runs["vacuum"]
        table = self.fan_rows(result.stdout)
        # The cubic through the landing frame's ends follows a parabola exactly: the range is
        # the closed form's to the float state's precision, printed to 5e-4 m.
        for name, angle in zip(self.FAN_NAMES, self.ANGLES):
            with self.subTest(shot=name):
                expected = 30.0 ** 2 * math.sin(2 * math.radians(angle)) / 9.81
                self.assertAlmostEqual(float(table[name][1]), expected,
                                       delta=5e-4 + 1e-6 * expected)

    def test_a_fan_shot_gives_the_bits_of_the_same_shot_flown_by_the_host_loop(self):
        # At 45 degrees the fan's third shot is the demo's own shot with drag: one call of
        # simFlyFrame per frame gives exactly the frames of the host's loop of advances.
        _, rows, _ = self.runs["drag"]
        self.assertEqual(self.flight(rows, "fan 45 deg"), self.flight(rows, "with drag"))

    def test_the_picture_draws_every_shot_of_the_fan_with_one_legend_entry(self):
        for label, (result, _, root) in self.runs.items():
            with self.subTest(run=label):
                fan = root.findall(f".//{SVG}polyline[@class='fan']")
                curves = root.findall(f".//{SVG}polyline[@class='curve']")
                legend = root.findall(f".//{SVG}line[@class='legend']")
                self.assertEqual(len(fan), self.FAN)
                self.assertEqual(len(curves), len(NAMES))
                self.assertEqual(len(legend), len(NAMES) + 1)
                for curve in fan:
                    for attribute in ("stroke", "stroke-width", "stroke-dasharray"):
                        self.assertEqual(curve.get(attribute), legend[-1].get(attribute))
                labels = [t.text for t in root.findall(f".//{SVG}text")]
                self.assertIn("fan of 5, 15 to 75 deg", labels)
                # The range axis reaches the longest shot of all, fan or not.
                ranges = [float(r[1]) for r in self.fan_rows(result.stdout).values()]
                ranges += self.summary_ranges(result.stdout)
                ticks = [float(t.text) for t in root.find(f".//{SVG}g[@id='x-ticks']")
                         .findall(f"{SVG}text")]
                self.assertGreaterEqual(ticks[-1], max(ranges))
                plot = root.find(f".//{SVG}rect[@id='plot']")
                left, top = float(plot.get("x")), float(plot.get("y"))
                right, bottom = left + float(plot.get("width")), top + float(plot.get("height"))
                for curve in fan:
                    points = [tuple(map(float, p.split(","))) for p in curve.get("points").split()]
                    self.assertTrue(all(left - 0.01 <= x <= right + 0.01 and
                                        top - 0.01 <= y <= bottom + 0.01 for x, y in points))

    def summary_ranges(self, stdout):
        line = next(l for l in stdout.splitlines() if l.startswith("range (m)"))
        return [float(v) for v in line[len("range (m)"):].split()]

    def test_frames_of_simflyframe_that_did_not_answer_2_are_not_called_left_early(self):
        # A 1e-9 kg sphere falling upwards is stiff: at 1 frame/s the frame routine's bound
        # leaves the host loop's frames early. simFlyFrame's one answer per frame cannot say
        # whether a frame reached its end (after -2 or 4 the float time may have), so the fan's
        # frames are counted as ending on another answer, not as left early.
        result = run("skelvane-demo", ["--fan", "1", "--fps", "1", "--mass", "1e-9", "--gravity",
                                       "9.81", "--csv", "stiff.csv", "--svg", "stiff.svg"],
                     self.scratch)
        self.assertRegex(result.stdout, r"with drag: \d+ frames left early after 8 advances each")
        self.assertNotRegex(result.stdout, r"fan 45 deg: \d+ frames left early")
        went_on = re.search(r"fan 45 deg: (\d+) frames ended on an answer other than 2 "
                            r"\(reached\), at their end or left early; the next frame went on",
                            result.stdout)
        self.assertIsNotNone(went_on, result.stdout)
        # One answer a frame, and none stopped the flight: as many frames as answers other than 2.
        flags = re.search(r"fan 45 deg: ((?:[a-z ]+ \(-?\d\): \d+(?:, )?)+)\n", result.stdout)
        answers = sum(int(n) for n in re.findall(r": (\d+)", flags.group(1)))
        self.assertEqual(int(went_on.group(1)), answers)

    def test_a_fan_of_1000_at_60_frames_a_second_is_within_the_frames_kept(self):
        result = run("skelvane-demo", ["--fan", "1000", "--csv", "big.csv", "--svg", "big.svg"],
                     self.scratch)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(self.fan_rows(result.stdout)), 1000)


class SkelvaneDemoRefusals(unittest.TestCase):
    """Options the demo cannot trust, refused at once with a message that names what is wrong:
    unknown options, numbers not written in decimal or not finite, values the library would
    receive as nothing useful, and two outputs in one file."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="skelvane-demo-refusals-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_options_it_cannot_trust_are_refused_naming_what_is_wrong(self):
        cases = [
            (["--bogus"], "unknown option --bogus"),    # alone: unknown, not "needs a value"
            (["--bogus", "3"], "unknown option --bogus"),
            (["--bogus=3"], "unknown option --bogus"),
            (["--bogus", "--mass", "2"], "unknown option --bogus"),
            (["3"], "unknown option 3"),
            (["--mass"], "option --mass needs a value"),
            (["--fps", "0x10"], "for --fps"),           # hexadecimal: not 16
            (["--fps", "0X1p4"], "for --fps"),
            (["--mass", "inf"], "for --mass"),
            (["--mass", "-infinity"], "for --mass"),
            (["--mass", "nan"], "for --mass"),
            (["--speed", "1e999"], "for --speed"),      # beyond a double: not finite
            (["--fps", " 60"], "for --fps"),
            (["--fps", "60 "], "for --fps"),
            (["--fps", "6e"], "for --fps"),
            (["--fps", "."], "for --fps"),
            (["--fps", ""], "for --fps"),
            (["--mass", "1e-50"], "for --mass"),        # 0 as a float: a mass of 0 cannot fly
            (["--radius", "1e-60"], "for --radius"),
            (["--angle", "-30"], "for --angle"),        # aimed below the horizontal: lands at once
            (["--angle", "0"], "for --angle"),
            (["--fan", "0"], "for --fan"),              # a fan of no shot
            (["--fan", "1001"], "for --fan"),           # more shots than the library has
            (["--fan", "2.5"], "--fan"),
            # Every frame is kept: each flight counts 120 s of frames plus its launch.
            (["--fan", "6", "--fps", "10000"],
             f"could keep {9 * (120 * 10000 + 1)} frames, more than the 10000000 the demo keeps"),
            (["--fan", "1000", "--fps", "10000"],
             f"could keep {1003 * (120 * 10000 + 1)} frames, more than the 10000000"),
            (["--fan", "1000", "--fps", "84"], f"could keep {1003 * (120 * 84 + 1)} frames"),
            (["--csv", "out", "--svg", "out"], "name the same file"),
            (["--csv", "out", "--svg", "./out"], "name the same file"),
            (["--csv", "sub/../out", "--svg", "out"], "name the same file"),
            (["--csv", "flight.csv", "--svg", "flight.csv"], "name the same file"),
        ]
        for i, (args, message) in enumerate(cases):
            with self.subTest(args=args):
                folder = os.path.join(self.scratch, str(i))
                os.makedirs(os.path.join(folder, "sub"))
                # The timeout guards against a demo that would hang instead of refusing.
                result = subprocess.run([os.path.join(BIN, "skelvane-demo")] + args,
                                        cwd=folder, capture_output=True, text=True, timeout=10)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn("needs a value", result.stderr.replace(message, ""))
                self.assertEqual(os.listdir(folder), ["sub"], "nothing written")

    @unittest.skipIf(resource is None, "no address-space limit on this system")
    def test_running_out_of_memory_is_said_and_not_a_crash(self):
        # Within the bound on frames kept, a process may still have less memory than they take:
        # 64 MiB of address space holds the program but not a fan of 1000 that never lands.
        limit = 64 << 20
        result = subprocess.run(
            [os.path.join(BIN, "skelvane-demo"), "--fan", "1000", "--gravity", "0"],
            cwd=self.scratch, capture_output=True, text=True, timeout=120,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("skelvane-demo: out of memory for the frames", result.stderr)
        self.assertNotIn("terminate", result.stderr)

    def test_decimal_numbers_with_an_exponent_are_taken(self):
        result = run("skelvane-demo", ["--fps", "6e1", "--mass=2.", "--speed", "+.3E2",
                                       "--csv", "a.csv", "--svg", "a.svg"], self.scratch)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("2 kg sphere, radius 0.1 m, 30 m/s", result.stdout)
        self.assertIn("60 frames/s", result.stdout)
        usage = " ".join(run("skelvane-demo", ["--help"], self.scratch).stdout.split())
        self.assertIn("Numbers are decimal, with an exponent if wished (1e-4)", usage)


class DunmoralDemo(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="dunmoral-demo-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_runs_from_any_working_directory(self):
        result = run("dunmoral-demo", [], self.scratch)
        self.assertEqual(result.returncode, 0, result.stderr)
        tags = re.findall(r"^tagged record  ([JM]) ", result.stdout, re.MULTILINE)
        self.assertEqual(tags, ["J", "J", "J", "M", "M", "M"])
        self.assertIn("plain record              3     0 -1500     0     0", result.stdout)
        self.assertTrue(os.path.exists(os.path.join(self.scratch, "debug.txt")))

    def test_missing_samples_are_named_and_fail(self):
        lonely = os.path.join(self.scratch, "dunmoral-demo")
        shutil.copy(os.path.join(BIN, "dunmoral-demo"), lonely)
        result = subprocess.run([lonely], cwd=self.scratch, capture_output=True, text=True,
                                timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("dunmoral-truss.txt is missing", result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^tagged record")

    def test_help_prints_the_usage_and_runs_nothing(self):
        result = run("dunmoral-demo", ["--help"], self.scratch)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("usage: dunmoral-demo"))
        self.assertNotRegex(result.stdout, r"(?m)^tagged record")
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "debug.txt")))
        self.assertEqual(run("dunmoral-demo", ["--bogus"], self.scratch).returncode, 2)


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
