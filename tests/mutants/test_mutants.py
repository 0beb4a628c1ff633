"""The mutation step of scripts/mutants.py on a small fixture: which changes it plants, that
each changes exactly what it says, and that a dry run builds and touches nothing."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("OMB_SOURCE_DIR", Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(SOURCE_DIR / "scripts"))

import mutants  # noqa: E402

FIXTURE = Path(__file__).resolve().parent / "fixture" / "Sample.cpp"
SOUNDS = {"kSoundEffButton", "kSoundYesButton"}


def planted(kinds=mutants.KINDS):
    text = FIXTURE.read_text(encoding="utf-8")
    return text, mutants.mutants_of("Sample.cpp", text, set(kinds), known_constants=SOUNDS)


def line_of(text, number):
    return text.split("\n")[number - 1].strip()


class MutationKinds(unittest.TestCase):
    def changes(self, kind):
        text, found = planted([kind])
        return [(line_of(text, m.line), m.before, m.after) for m in found]

    def test_numbers_change_so_a_player_could_tell(self):
        self.assertEqual(self.changes("number"), [
            ('title_ = makeLabel("TITLE", 26);', "26", "21"),
            ("speed_ = 2.5f;", "2.5f", "5.0f"),
            ('engine::log("built %d", 3);', "3", "4"),
            ("if (count_ >= 10 && next_ != nullptr) {", "10", "8"),
            ("return 0;", "0", "1"),
            ("const int shifted = count_ << 1;", "1", "0"),
            ("return shifted == 1 ? 1 : -1;", "1", "0"),
            ("return shifted == 1 ? 1 : -1;", "1", "0"),
            ("return shifted == 1 ? 1 : -1;", "1", "0"),
        ])

    def test_sounds_and_pictures_are_swapped_for_others_of_the_same_file(self):
        self.assertEqual(self.changes("sound"), [
            ('constexpr const char* kSoundEffButton = "sound_eff_button";',
             '"sound_eff_button"', '"sound_yes_button"'),
            ('constexpr const char* kSoundYesButton = "sound_yes_button";',
             '"sound_yes_button"', '"sound_eff_button"'),
            ("AudioManager::getInstance()->playSfx(kSoundEffButton, false);",
             "kSoundEffButton", "kSoundYesButton"),
        ])
        self.assertEqual(self.changes("picture"), [
            ('background_->setSpriteFrame("bg_home.png");', '"bg_home.png"',
             '"btn_start_off.png"'),
            ('start_->setImages("btn_start_off.png", "btn_start_on.png");',
             '"btn_start_off.png"', '"btn_start_on.png"'),
            ('start_->setImages("btn_start_off.png", "btn_start_on.png");',
             '"btn_start_on.png"', '"bg_home.png"'),
        ])

    def test_only_whole_call_statements_are_removed_and_never_a_log_line(self):
        removed = [before for _, before, after in self.changes("call")]
        self.assertEqual(removed, [
            'background_->setSpriteFrame("bg_home.png");',
            'start_->setImages("btn_start_off.png", "btn_start_on.png");',
            "refresh();",
            "AudioManager::getInstance()->playSfx(kSoundEffButton, false);",
        ])
        self.assertTrue(all(after == ";" for _, _, after in self.changes("call")))

    def test_comparisons_flip_but_shifts_templates_and_comments_stay(self):
        self.assertEqual(self.changes("compare"), [
            ("if (count_ >= 10 && next_ != nullptr) {", ">=", "<"),
            ("if (count_ >= 10 && next_ != nullptr) {", "!=", "=="),
            ("return shifted == 1 ? 1 : -1;", "==", "!="),
        ])

    def test_comments_includes_and_string_contents_plant_nothing(self):
        _, found = planted()
        lines = {m.line for m in found}
        text = FIXTURE.read_text(encoding="utf-8").split("\n")
        for number, line in enumerate(text, 1):
            if line.startswith("#") or line.lstrip().startswith("//"):
                self.assertNotIn(number, lines, line)


class ApplyingAMutant(unittest.TestCase):
    def test_each_mutant_changes_its_line_and_nothing_else(self):
        text, found = planted()
        for m in found:
            mutated = m.apply(text)
            before, after = text.split("\n"), mutated.split("\n")
            self.assertEqual(len(before), len(after))
            differing = [i + 1 for i, (a, b) in enumerate(zip(before, after)) if a != b]
            self.assertEqual(differing, [m.line], m.describe())
            self.assertIn(m.after, after[m.line - 1])

    def test_a_mutant_of_another_text_is_refused(self):
        text, found = planted(["number"])
        with self.assertRaises(ValueError):
            found[0].apply(text.replace("26", "27"))

    def test_the_sample_is_capped_and_repeats_with_its_seed(self):
        _, found = planted()
        first = mutants.choose(found, 5, seed=3)
        self.assertEqual(len(first), 5)
        self.assertEqual(first, mutants.choose(found, 5, seed=3))
        self.assertNotEqual(first, mutants.choose(found, 5, seed=4))
        self.assertEqual(mutants.choose(found, 0, seed=3), found)


class DryRun(unittest.TestCase):
    def test_lists_the_changes_and_builds_nothing(self):
        with tempfile.TemporaryDirectory() as work:
            result = subprocess.run(
                [sys.executable, str(SOURCE_DIR / "scripts" / "mutants.py"), "--dry-run",
                 "--list", "--max", "3", "--seed", "2", "--work", work + "/scratch",
                 str(FIXTURE.relative_to(SOURCE_DIR))],
                cwd=SOURCE_DIR, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertFalse(Path(work, "scratch").exists())
        lines = result.stdout.splitlines()
        self.assertRegex(lines[0], r"^mutants: \d+ possible in 1 files, 3 chosen$")
        described = [line for line in lines if line.startswith("tests/mutants/fixture/Sample.cpp:")]
        self.assertEqual(len(described), 3)
        self.assertEqual(sum(line.startswith("  + ") for line in lines), 3)

    def test_a_survivors_list_is_tried_again_and_nothing_else(self):
        script = str(SOURCE_DIR / "scripts" / "mutants.py")
        fixture = str(FIXTURE.relative_to(SOURCE_DIR))
        listing = subprocess.run([sys.executable, script, "--dry-run", "--max", "0", fixture],
                                 cwd=SOURCE_DIR, capture_output=True, text=True).stdout
        survivor = [line for line in listing.splitlines() if "[call] refresh();" in line]
        self.assertEqual(len(survivor), 1, listing)
        # Listed before an edit moved it two lines down: still the same mutant.
        moved = re.sub(r":(\d+):", lambda m: f":{int(m.group(1)) - 2}:", survivor[0], count=1)
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as survivors:
            survivors.write(moved + "\n")
        try:
            result = subprocess.run(
                [sys.executable, script, "--dry-run", "--retry", survivors.name, fixture],
                cwd=SOURCE_DIR, capture_output=True, text=True)
        finally:
            os.unlink(survivors.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[1:], survivor)

    def test_an_unknown_kind_or_path_is_an_error(self):
        script = str(SOURCE_DIR / "scripts" / "mutants.py")
        for args in (["--kinds", "number,typo"], ["no/such/folder"]):
            result = subprocess.run([sys.executable, script, "--dry-run", *args],
                                    cwd=SOURCE_DIR, capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0, args)
            self.assertTrue(result.stderr.strip(), args)


if __name__ == "__main__":
    unittest.main()
