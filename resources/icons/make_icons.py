#!/usr/bin/env python3
"""Draws the program's icons.

  make_icons.py                  the two 32x32 icons ICON_1 and ICON_2 as XPM text files
                                 beside this script (run once; the XPMs are committed)
  make_icons.py --desktop DIR ID SIZE...
                                 the desktop icon: ICON_1's figure as hicolor PNGs of the
                                 sizes given and a scalable SVG, DIR/hicolor/*/apps/ID.*
                                 (the build runs this)
"""
import math
import os
import struct
import sys
import zlib

def write(name, pixels, palette):
    rows = ['"%s"' % ''.join(r) for r in pixels]
    colours = ['"%s c %s"' % (k, v) for k, v in palette.items()]
    with open(name + '.xpm', 'w') as f:
        f.write('/* XPM */\nstatic char *%s[] = {\n"32 32 %d 1",\n' % (name, len(palette)))
        f.write(',\n'.join(colours + rows))
        f.write('\n};\n')

def peaks(t):
    """ICON_1's FIA peak train: the curve's row at t in 0..1 across the plot."""
    return 26 - 18 * (math.exp(-((t - 0.25) / 0.07) ** 2) + 0.7 * math.exp(-((t - 0.7) / 0.07) ** 2))

def icon1():
    # A potential-time graph: white plot, grey grid, a red FIA peak train.
    p = [['.'] * 32 for _ in range(32)]
    for i in range(32):
        p[0][i] = p[31][i] = p[i][0] = p[i][31] = 'k'
    for g in (8, 16, 24):
        for i in range(1, 31):
            if i % 2: p[g][i] = 'g'; p[i][g] = 'g'
    for x in range(1, 31):
        y = peaks((x - 1) / 29.0)
        for yy in (int(round(y)), int(round(y)) + 1):
            if 1 <= yy <= 30: p[yy][x] = 'r'
    write('ICON_1', p, {'.': '#FFFFFF', 'k': '#000000', 'g': '#808080', 'r': '#FF0000'})

def icon2():
    # A flow cell: a blue tube through a grey electrode body with a black tip.
    p = [['.'] * 32 for _ in range(32)]
    for y in range(13, 19):
        for x in range(1, 31): p[y][x] = 'b'
    for y in range(4, 28):
        for x in range(12, 20):
            if not 13 <= y <= 18: p[y][x] = 'g'
    for y in range(1, 4):
        for x in range(14, 18): p[y][x] = 'k'
    for x in range(1, 31):
        p[12][x] = p[19][x] = 'k'
    write('ICON_2', p, {'.': 'None', 'k': '#000000', 'g': '#A0A0A0', 'b': '#3070D0'})

# --- ICON_1's figure as vector shapes, in the 32-unit square of the XPM ------------------
# The XPM's pixel (x, y) covers the unit square [x, x+1) x [y, y+1). Its frame is the
# outermost ring, the grid the rows and columns 8, 16 and 24 with every odd pixel set, and
# the curve two pixels high: rows round(y) and round(y)+1 at column x, so its centre line
# runs at peaks(t) + 1 through the pixel centres x + 0.5.

WHITE, BLACK, GREY, RED = (255, 255, 255), (0, 0, 0), (128, 128, 128), (255, 0, 0)
GRID = (8, 16, 24)

def curve(u):
    return peaks((u - 1.5) / 29.0) + 1.0

def stroke_span(u):
    """The rows the 2-unit-wide curve covers at column u: the union of its round pen's
    vertical chords, pen centres on the curve within one unit of u (an interval, as the
    curve is continuous)."""
    lo, hi = 99.0, -99.0
    for k in range(-40, 41):
        w = u + k / 40.0
        h = math.sqrt(max(0.0, 1 - (w - u) ** 2))
        lo, hi = min(lo, curve(w) - h), max(hi, curve(w) + h)
    return lo, hi

def colour_at(u, v, span):
    """The figure's colour at the point (u, v); span: the curve's rows at column u."""
    if u < 1 or u >= 31 or v < 1 or v >= 31:
        return BLACK
    if span[0] < v < span[1]:
        return RED
    for g in GRID:
        if (g <= v < g + 1 and int(u) % 2) or (g <= u < g + 1 and int(v) % 2):
            return GREY
    return WHITE

def render(size, samples=4):
    """RGB rows of the figure at size x size pixels, each the mean of samples^2 points."""
    scale = 32.0 / size
    columns = []
    for sx in range(size * samples):
        u = (sx + 0.5) / samples * scale
        columns.append((u, stroke_span(u)))
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            total = [0, 0, 0]
            for j in range(samples):
                v = (y * samples + j + 0.5) / samples * scale
                for i in range(samples):
                    u, span = columns[x * samples + i]
                    c = colour_at(u, v, span)
                    total[0] += c[0]; total[1] += c[1]; total[2] += c[2]
            n = samples * samples
            row += bytes(int(round(t / n)) for t in total)
        rows.append(bytes(row))
    return rows

def write_png(path, rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    size = len(rows)
    raw = b''.join(b'\x00' + r for r in rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))

def svg():
    points = ' '.join('%.2f,%.3f' % (u, curve(u)) for u in (1 + k / 8.0 for k in range(241)))
    grid = ' '.join('M1 %d.5H31 M%d.5 1V31' % (g, g) for g in GRID)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
            '  <title>Marvane</title>\n'
            '  <rect x="0.5" y="0.5" width="31" height="31" fill="#FFFFFF" stroke="#000000" stroke-width="1"/>\n'
            '  <path d="%s" fill="none" stroke="#808080" stroke-width="1" stroke-dasharray="1 1"/>\n'
            '  <clipPath id="plot"><rect x="1" y="1" width="30" height="30"/></clipPath>\n'
            '  <polyline clip-path="url(#plot)" points="%s" fill="none" stroke="#FF0000" stroke-width="2"'
            ' stroke-linejoin="round"/>\n'
            '</svg>\n') % (grid, points)

def desktop_icons(folder, name, sizes):
    for size in sizes:
        target = os.path.join(folder, 'hicolor', '%dx%d' % (size, size), 'apps')
        os.makedirs(target, exist_ok=True)
        write_png(os.path.join(target, name + '.png'), render(size))
    target = os.path.join(folder, 'hicolor', 'scalable', 'apps')
    os.makedirs(target, exist_ok=True)
    with open(os.path.join(target, name + '.svg'), 'w') as f:
        f.write(svg())

if __name__ == '__main__':
    if len(sys.argv) >= 4 and sys.argv[1] == '--desktop':
        desktop_icons(sys.argv[2], sys.argv[3], [int(size) for size in sys.argv[4:]])
    elif len(sys.argv) == 1:
        icon1()
        icon2()
    else:
        sys.exit(__doc__)
