"""Record fields from a copybook in a real terminal: an EBCDIC file of 200
records of 120 bytes, the copybook loaded with Alt-F, the fields of a
record in the box, its pages, a record found by a packed field, Alt-F
hiding and showing the box, and a copybook refused with its line."""

import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
RECORDS, LENGTH = 200, 120
COPYBOOK = """\
000100 01  CUSTOMER-REC.
000200*    A COMMENT LINE: PIC Z(9) WOULD BE REFUSED.
000300     05  CUST-ID        PIC 9(6).
000400     05  CUST-NAME      PIC X(20).
000500     05  BALANCE        PIC S9(7)V99 COMP-3.
000600     05  VISITS         PIC S9(4) COMP.
000700     05  ITEMS OCCURS 10 TIMES.
000800         10  ITEM-CODE  PIC X(4).
000900         10  ITEM-QTY   PIC 9(3) COMP-3.
001000     05  FILLER         PIC X(27).
"""
FIRST_PAGE = "fields 1-17 of 25"
BOX = 0x5F  # white on magenta
CURRENT = 0x70  # the field the search reads: black on light grey


def packed(value, digits):
    """Packed decimal of a signed value: two digits a byte, sign C or D."""
    text = "%0*d" % (digits, abs(value))
    nibbles = ("0" if len(text) % 2 == 0 else "") + text + ("D" if value < 0 else "C")
    return bytes.fromhex(nibbles)


def record(r):
    """Record r (from 0): its balance r + 1 and 5 cents, but record 4's,
    whose bytes fit no packed number."""
    rec = ("%06d" % (r + 1)).encode("cp037")
    rec += ("CUSTOMER %03d" % (r + 1)).ljust(20).encode("cp037")
    rec += b"\xFF\xFF\xFF\xFF\xFF" if r == 4 else packed((r + 1) * 100 + 5, 9)
    rec += (r + 1000).to_bytes(2, "big")
    for i in range(10):
        rec += ("IT%02d" % i).encode("cp037") + packed(i, 3)
    rec += b"\x40" * 27
    assert len(rec) == LENGTH
    return rec


class Copybook(unittest.TestCase):
    def start(self, d):
        d.file("cust.dat", b"".join(record(r) for r in range(RECORDS)))
        t = Terminal(args=["cust.dat"], cwd=d.path)
        t.start()
        t.wait_for_text(READY)
        t.send_keys("M-e")
        t.wait_for_text("Using table")
        t.send_keys("F7")
        t.wait_for_text("000001CUSTOMER 001", row=2)
        return t

    def load(self, t, name):
        t.send_keys("M-f")
        t.wait_for_text("Enter copybook filename to load:")
        t.send_text(name)
        t.send_keys("Enter")

    def row_of(self, t, name):
        for n, row in enumerate(t.rows(), 1):
            if (" " + name + " ") in row:
                return n
        self.fail("no row for %s:\n%s" % (name, t.screen_dump()))

    def field_row(self, t, name):
        for row in t.rows():
            if (" " + name + " ") in row:
                return row
        self.fail("no row for %s:\n%s" % (name, t.screen_dump()))

    def test_fields_of_a_record_its_pages_and_a_packed_search(self):
        with TempDir() as d:
            d.file("cust.cpy", COPYBOOK)
            t = self.start(d)
            try:
                self.load(t, "cust.cpy")
                t.wait_for_text("Found 25 fields, record length 120.")
                t.send_keys("Enter")
                t.wait_for_text("Record 1 at 0, " + FIRST_PAGE)
                t.wait_for_text("Record Length: 120")
                # The box starts below the view's top line, which it reads.
                self.assertEqual(t.row(3)[1], "\u2554", t.screen_dump())
                self.assertIn("000001CUSTOMER 001", t.row(2))
                self.assertIn("< > Page, Tab Field, ? Find, Ctrl-L Load", t.text())
                self.assertRegex(self.field_row(t, "CUST-ID"), r"CUST-ID +0 +6 F0F0F0F0F0F1 +1 ")
                self.assertRegex(self.field_row(t, "CUST-NAME"),
                                 r"CUST-NAME +6 +20 C3E4E2E3D6D4C5D9\+ +CUSTOMER 001")
                self.assertRegex(self.field_row(t, "BALANCE"),
                                 r"BALANCE +26 +5 000000105C +\+1\.05")
                self.assertRegex(self.field_row(t, "VISITS"), r"VISITS +31 +2 03E8 +\+1000")
                self.assertRegex(self.field_row(t, "ITEM-QTY(3)"), r"ITEM-QTY\(3\) +49 +2 002C +2")
                # The second page, and back.
                t.send_text(">")
                t.wait_for_text("fields 18-25 of 25")
                self.assertRegex(self.field_row(t, "ITEM-QTY(10)"), r"ITEM-QTY\(10\) +91 +2 009C +9")
                self.assertRegex(self.field_row(t, "FILLER"), r"FILLER +93 +27 4040")
                t.send_text("<")
                t.wait_for_text(FIRST_PAGE)
                # A record whose packed bytes fit no number.
                t.goto("480")
                t.wait_for_text("Record 5 at 480")
                self.assertRegex(self.field_row(t, "BALANCE"), r"BALANCE +26 +5 FFFFFFFFFF +invalid")
                # Tab twice to BALANCE, then find 123.05: record 123.
                t.send_keys("Tab")
                t.wait_for(lambda t: t.cell_attr(5, self.row_of(t, "CUST-NAME")) == CURRENT,
                           what="the name field marked")
                t.send_keys("Tab")
                t.wait_for(lambda t: t.cell_attr(5, self.row_of(t, "BALANCE")) == CURRENT,
                           what="the balance field marked")
                self.assertEqual(t.cell_attr(5, self.row_of(t, "CUST-NAME")), BOX)
                t.send_text("?")
                t.wait_for_text("Enter value of BALANCE:")
                t.send_text("123.05")
                t.send_keys("Enter")
                t.wait_for_text("Record 123 at 14640")
                self.assertRegex(self.field_row(t, "BALANCE"), r"\+123\.05")
                self.assertIn("000123CUSTOMER 123", t.row(2))
                # A value no record holds: the search's own message.
                t.send_text("?")
                t.wait_for_text("Enter value of BALANCE:")
                t.send_text("9999")
                t.send_keys("Enter")
                t.wait_for_text('Search not found: "9999"')
                t.send_keys("Enter")
                t.wait_for_no_text("Search not found")
                t.wait_for_text("Record 123 at 14640")
                # Alt-F hides the box and shows it again.
                t.send_keys("M-f")
                t.wait_for_no_text("Record 123 at")
                self.assertNotIn("\u2554", t.row(3))
                t.send_keys("M-f")
                t.wait_for_text("Record 123 at 14640")
                self.assertEqual(t.quit(), 0)
            finally:
                t.close()

    def test_a_bad_copybook_is_refused_with_its_line(self):
        with TempDir() as d:
            d.file("cust.cpy", COPYBOOK)
            d.file("bad.cpy", "01 R.\n   05 A PIC X(4).\n   05 B PIC Z(5).\n")
            d.file("odo.cpy", "01 R.\n 05 N PIC 9.\n 05 A PIC X OCCURS 1 TO 5 DEPENDING ON N.\n")
            t = self.start(d)
            try:
                self.load(t, "bad.cpy")
                t.wait_for_text("line 3: PIC clause not understood: Z(5)")
                t.send_keys("Escape")
                t.wait_for_no_text("PIC clause not understood")
                self.assertNotIn("Record 1 at", t.text())
                # A copybook read, then one refused: the first stays.
                self.load(t, "cust.cpy")
                t.wait_for_text("Found 25 fields, record length 120.")
                t.send_keys("Enter")
                t.wait_for_text("Record 1 at 0, " + FIRST_PAGE)
                t.send_keys("C-l")
                t.wait_for_text("Enter copybook filename to load:")
                t.send_text("odo.cpy")
                t.send_keys("Enter")
                t.wait_for_text("line 3: OCCURS DEPENDING ON not understood: only fixed counts")
                t.send_keys("Escape")
                t.wait_for_no_text("DEPENDING")
                t.wait_for_text("Record 1 at 0, " + FIRST_PAGE)
                # A directory is no copybook.
                t.send_keys("C-l")
                t.wait_for_text("Enter copybook filename to load:")
                t.send_text(".")
                t.send_keys("Enter")
                t.wait_for_text("Could not open copybook filename!")
                t.send_keys("Escape")
                t.wait_for_no_text("Could not open")
                self.assertEqual(t.quit(), 0)
            finally:
                t.close()

    def test_the_box_keys_do_nothing_without_a_layout(self):
        with TempDir() as d:
            t = self.start(d)
            try:
                before = t.rows()
                for key in (">", "<", "?"):
                    t.send_text(key)
                    t.settle()
                t.send_keys("Tab")
                t.settle()
                self.assertEqual(t.rows(), before)
                self.assertEqual(t.quit(), 0)
            finally:
                t.close()


if __name__ == "__main__":
    main()
