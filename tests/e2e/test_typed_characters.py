"""Characters outside ASCII typed in a real terminal: UTF-8 from the
terminal reaches a dialog's field as the code page 437 character, is shown
there as typed, and is searched for as those bytes."""

import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
# In code page 437, 168 is the inverted question mark and 152 y with diaeresis.
TYPED = "¿ÿ"
BYTES = bytes([168, 152])


class TypedInTheSearchField(unittest.TestCase):
    def test_inverted_question_mark_and_y_diaeresis_are_kept_as_typed(self):
        data = bytearray(b"." * 4000)
        data[1000:1002] = BYTES
        data[3000:3003] = BYTES + BYTES[:1]
        with TempDir() as d:
            path = d.file("high.bin", bytes(data))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text(TYPED)
                row = t.wait_for_text(TYPED + "\u2219")  # the text, then the field's dots
                self.assertNotIn("?", t.row(row), "no stand-in for either character")
                t.send_keys("Enter")
                t.wait_offset(1000)
                # The hit's line on top, its bytes in the character column.
                self.assertEqual(t.row(2)[:10], "%010d" % 992)
                self.assertEqual(t.row(2)[61 + 8:61 + 10], TYPED)

                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text(TYPED + "¿")
                t.send_keys("Enter")
                t.wait_offset(3000)
                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text("ÿÿ")
                t.send_keys("Enter")
                t.wait_for_text('Search not found: "ÿÿ"')
                t.send_keys("Enter")
                t.wait_for_no_text("Search not found")
                self.assertEqual(t.status_offset(), 3000)
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    main()
