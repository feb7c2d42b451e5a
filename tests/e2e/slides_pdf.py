"""Writes a PDF of slides, one page of one full colour each, for a viewer to show.

usage: slides_pdf.py <file> <width> <height> <r,g,b> [<r,g,b> ...]
Pages are <width> x <height> points; shown at 72 dpi, a point is a pixel, so a
page of the screen's size fills a full-screen viewer to its edges.
"""
import sys


def pdf(pages, width, height):
    """The bytes of a PDF with a page filled with each (r, g, b) colour."""
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [%s] /Count %d >>"
        % (" ".join("%d 0 R" % (3 + 2 * i) for i in range(len(pages))), len(pages)),
    ]
    for i, (r, g, b) in enumerate(pages):
        fill = "%.4f %.4f %.4f rg 0 0 %d %d re f" % (r / 255, g / 255, b / 255, width, height)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R >>"
                       % (width, height, 4 + 2 * i))
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(fill), fill))
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
    table = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    return out


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    pages = [tuple(int(c) for c in colour.split(",")) for colour in sys.argv[4:]]
    with open(path, "wb") as f:
        f.write(pdf(pages, width, height))


if __name__ == "__main__":
    main()
