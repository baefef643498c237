"""The fonts of the Wine prefix that scripts/wine-run makes: the caption buttons' Marlett and the
dialogs' MS Sans Serif are Wine's own replacements with the Windows metrics, not a substitute that
draws the buttons' glyph codes as letters and cuts labels."""
import sys
import tempfile
import unittest

from wine_support import Program, Robot, build_arguments, parse_line, windows_path

ARGS, UNITTEST_ARGS = build_arguments(__doc__)
HOST = ARGS.build / "CorvaneDialogHost.exe"
LOGIN_CAPTION = "Corvane - Login as Administrator"
NAME = 1008
DIALOG_FONT = ("MS Sans Serif", 8)


class PrefixFontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.robot = Robot(ARGS.build)

    @classmethod
    def tearDownClass(cls):
        cls.robot.close()

    def font(self, face, points, text=""):
        return self.robot.one("font", face, points, text)[2]

    def test_each_face_the_windows_draw_with_is_there_under_its_own_name(self):
        # Marlett: the caption buttons' glyphs; Tahoma: the captions and menus.
        for face in ("Marlett", "MS Sans Serif", "Tahoma"):
            with self.subTest(face=face):
                self.assertEqual(self.font(face, 8)["face"], face)

    def test_dialog_font_is_as_high_as_on_windows(self):
        # 13 pixels at 96 dots per inch, the vertical dialog base unit the pictures are drawn for.
        self.assertEqual(self.font(*DIALOG_FONT)["height"], "13")

    def test_every_label_of_the_login_dialog_shows_whole(self):
        host = Program(HOST, tempfile.gettempdir(), "login", capture=True)
        self.robot.one("wait-window", LOGIN_CAPTION, 20000)
        lines = self.robot.do("controls", windows_path(HOST), 133)[1:]
        labels = [fields for _, _, fields in map(parse_line, lines)
                  if fields["class"].lower() == "static"]
        self.assertEqual([label["text"] for label in labels], ["Name", "Password"])
        for control in labels:
            with self.subTest(label=control["text"]):
                width = int(control["px"].split(",")[2])
                extent = self.font(*DIALOG_FONT, control["text"])["extent"]
                self.assertLessEqual(int(extent.split(",")[0]), width)
        self.robot.do("type", NAME, "admin")
        self.robot.do("key", "RETURN")
        self.assertIn("login ok", host.output(30))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + UNITTEST_ARGS)
