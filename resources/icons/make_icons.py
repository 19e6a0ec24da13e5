#!/usr/bin/env python3
"""Draws the program's two 32x32 icons as XPM text files (run once; the XPMs are committed)."""
import math

def write(name, pixels, palette):
    rows = ['"%s"' % ''.join(r) for r in pixels]
    colours = ['"%s c %s"' % (k, v) for k, v in palette.items()]
    with open(name + '.xpm', 'w') as f:
        f.write('/* XPM */\nstatic char *%s[] = {\n"32 32 %d 1",\n' % (name, len(palette)))
        f.write(',\n'.join(colours + rows))
        f.write('\n};\n')

def icon1():
    # A potential-time graph: white plot, grey grid, a red FIA peak train.
    p = [['.'] * 32 for _ in range(32)]
    for i in range(32):
        p[0][i] = p[31][i] = p[i][0] = p[i][31] = 'k'
    for g in (8, 16, 24):
        for i in range(1, 31):
            if i % 2: p[g][i] = 'g'; p[i][g] = 'g'
    for x in range(1, 31):
        t = (x - 1) / 29.0
        y = 26 - 18 * (math.exp(-((t - 0.25) / 0.07) ** 2) + 0.7 * math.exp(-((t - 0.7) / 0.07) ** 2))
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

icon1()
icon2()
