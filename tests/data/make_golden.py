#!/usr/bin/env python3
"""Builds the golden files of the core tests and the sample run, byte by byte from the
stored layouts, without the program's own encoders:

  tests/data/merkon.ini              a settings file with several methods and changed options
  tests/data/golden-run.wvd          a data file of 320 points of an FIA run
  tests/data/golden-run.txt          its text export
  resources/samples/sample-run.wvd   the sample run a new user opens with File > Open

Usage: make_golden.py          writes the files
       make_golden.py --check  exits 1 when a committed file differs from what it builds

tests/core/golden_files_test.cpp states the values put in here; change both together.
"""
import math
import pathlib
import struct
import sys
from fractions import Fraction

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

# --- Fields ---------------------------------------------------------------------------


def i16(value):
    return struct.pack('<h', value)


def u8(value):
    return struct.pack('<B', value)


def colour(r, g, b):
    """COLORREF: 32-bit 0x00BBGGRR."""
    return struct.pack('<I', r | (g << 8) | (b << 16))


def text(size, *history):
    """A NUL-terminated text field of `size` bytes that held each text of `history` in
    turn: every text overwrites its characters and one terminator and leaves the bytes
    after it as they were, so the field ends with what its last text did not cover."""
    field = bytearray(size)
    for t in history:
        raw = t if isinstance(t, bytes) else t.encode('latin-1')
        assert len(raw) < size, (t, size)
        field[:len(raw) + 1] = raw + b'\0'
    return bytes(field)


def real48(value):
    """The nearest Real48 (ties to even) of an exact value (int, decimal text or
    Fraction): byte 0 the exponent biased by 129, bytes 1..5 the 39-bit fraction least
    significant byte first under an implied leading 1, the sign in the top bit of byte 5."""
    x = Fraction(value)
    if x == 0:
        return bytes(6)
    negative = x < 0
    m = abs(x)
    e = m.numerator.bit_length() - m.denominator.bit_length()
    while m >= Fraction(2)**(e + 1):
        e += 1
    while m < Fraction(2)**e:
        e -= 1
    significand = round(m / Fraction(2)**e * 2**39)  # Fraction rounds halves to even
    if significand == 2**40:
        significand //= 2
        e += 1
    exponent = e + 129
    assert 1 <= exponent <= 255, value
    fraction = significand - 2**39
    out = bytearray([exponent]) + fraction.to_bytes(5, 'little')
    if negative:
        out[5] |= 0x80
    return bytes(out)


def real48_value(raw):
    """The exact value of a Real48, as a Fraction."""
    if raw[0] == 0:
        return Fraction(0)
    fraction = int.from_bytes(raw[1:6], 'little') & (2**39 - 1)
    magnitude = (1 + Fraction(fraction, 2**39)) * Fraction(2)**(raw[0] - 129)
    return -magnitude if raw[5] & 0x80 else magnitude


def as_double(value):
    """A Real48 value as the double the program computes with (exact: 40 bits)."""
    return float(real48_value(real48(value)))


# --- Records --------------------------------------------------------------------------


def valve_program(stop_open=(), pause_open=(), switch_times=None, cycle_time=('20', ), cycle_count=('3', )):
    """ValveProgram, 882 bytes: stopOpen[8] and pauseOpen[8] as 16-bit flags, then eight
    101-byte switching lists, the cycle time text and the cycle count text (21 each).
    switch_times maps a valve 1..8 to the history of its list."""
    switch_times = switch_times or {}
    out = b''.join(i16(1 if v in stop_open else 0) for v in range(1, 9))
    out += b''.join(i16(1 if v in pause_open else 0) for v in range(1, 9))
    out += b''.join(text(101, *switch_times.get(v, ())) for v in range(1, 9))
    out += text(21, *cycle_time) + text(21, *cycle_count)
    assert len(out) == 882
    return out


# The default valve program: the sample valve (2) open from 5 to 10 s of each 30 s cycle.
DEFAULT_VALVES = dict(stop_open=(1, ), pause_open=(1, ), switch_times={1: ('0,5,5,20', ), 2: ('5,5,20', )},
                      cycle_time=('30', ))
# The default valve program of the versions that wrote the golden settings file, with
# cycles of 20 s: a file keeps the methods it was written with.
FORMER_DEFAULT_VALVES = dict(stop_open=(1, ), pause_open=(1, ), switch_times={1: ('0,5,5,10', ), 2: ('5,5,10', )})


def method_record(time_min, time_max, potential_min, potential_max, shift, damping, period, description,
                  valves):
    """MethodRecord, 1620 bytes. Text arguments are histories (tuples) or single texts;
    description is a list of ten line histories."""

    def h(t):
        return t if isinstance(t, tuple) else (t, )

    out = text(21, *h(time_min)) + text(21, *h(time_max)) + text(21, *h(potential_min)) + text(21, *h(potential_max))
    out += real48(shift) + i16(damping) + real48(period)
    assert len(description) == 10
    out += b''.join(text(64, *h(line)) for line in description)
    out += valves
    assert len(out) == 1620
    return out


def former_default_method():
    """The default method of the versions that wrote the golden settings file: an axis of
    -1 to 1 V and cycles of 20 s."""
    return method_record('0', '100 s', '-1', '1 V', 0, 0, 1, [()] * 10, valve_program(**FORMER_DEFAULT_VALVES))


def logfont(height, width, escapement, orientation, weight, italic, underline, strike_out, charset, out_precision,
            clip_precision, quality, pitch_and_family, face):
    out = b''.join(i16(v) for v in (height, width, escapement, orientation, weight))
    out += bytes([italic, underline, strike_out, charset, out_precision, clip_precision, quality, pitch_and_family])
    out += text(32, *face)
    assert len(out) == 50
    return out


# --- Curves ---------------------------------------------------------------------------


class Lcg:
    """A small fixed random source, so that the files never depend on a library's."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % 2**64
        return ((self.state >> 11) + 0.5) / 2**53

    def gauss(self):
        return math.sqrt(-2 * math.log(self.uniform())) * math.cos(2 * math.pi * self.uniform())


def tanks_cdf(x, stages):
    """Share of a pulse that has left `stages` equal mixing tanks after x mean tank times."""
    if x <= 0:
        return 0.0
    return 1 - math.exp(-x) * sum(x**k / math.factorial(k) for k in range(stages))


def fia_run(points, period, seed, cycle=20.0, inject_at=5.0, inject_for=5.0, delay=4.0, tank=0.8, stages=4,
            height_mv=150.0, noise_mv=0.1, drift_mv_per_min=0.3):
    """Potentials in volts of an FIA line with an ion-selective electrode: each cycle
    injects a sample plug for inject_for seconds, which reaches the electrode after
    `delay`, dispersed by `stages` mixing tanks; the electrode answers Nernstian
    (59.16 mV per decade) against the carrier's background, with noise and drift."""
    slope = 59.16

    def plug(t):  # concentration at the electrode over the background, peak scaled to 1
        total = 0.0
        start = inject_at + delay
        while start < t:
            total += tanks_cdf((t - start) / tank, stages) - tanks_cdf((t - start - inject_for) / tank, stages)
            start += cycle
        return total

    peak = max(plug(inject_at + delay + k * 0.01) for k in range(2000))
    rise = 10**(height_mv / slope) - 1  # concentration ratio that gives height_mv
    rng = Lcg(seed)
    volts = []
    for k in range(points):
        t = k * period
        mv = slope * math.log10(1 + rise * plug(t) / peak) + noise_mv * rng.gauss() + drift_mv_per_min * t / 60
        volts.append(round(mv * 1e-3, 7))
    return volts


def data_file(times, volts, method, capacity=16350, growth=0):
    """The data file: series id 50, item count n + 1, capacity, growth step; per point
    id 630, time and potential; then id 631 and the method record."""
    out = i16(50) + i16(len(times) + 1) + i16(capacity) + i16(growth)
    for t, v in zip(times, volts):
        out += i16(630) + real48(t) + real48(v)
    out += i16(631) + method
    assert len(out) == 1630 + 14 * len(times)
    return out


# --- Text export ----------------------------------------------------------------------


def fixed_text(value, width, decimals):
    """Fixed point with `decimals` digits, '-' for every value below zero, left-padded."""
    digits = '%.*f' % (decimals, abs(value))
    # A value this close to a halfway point would depend on how the last digit rounds;
    # the curves below are built to stay clear of them.
    scaled = abs(value) * 10**decimals
    assert abs(scaled - math.floor(scaled) - 0.5) > 1e-6, value
    return ('-' + digits if value < 0 else digits).rjust(width)


def period_text(value):
    """A period with the decimals it needs, one to three."""
    text = fixed_text(value, 0, 3)
    while len(text) - text.index('.') > 2 and text.endswith('0'):
        text = text[:-1]
    return text


def text_export(times, volts, description, shift, damping, period, time_unit, time_factor, time_decimals,
                potential_unit, potential_factor, potential_decimals):
    """The export's lines, each ended by CR LF; texts as stored bytes. The factors and
    all values are Real48 values, computed with in double precision."""
    shift_d = as_double(shift)
    lines = [b'Marvane', b'Date: ' + description[0], b'Time: ' + description[1], b'Name: ' + description[2],
             b'Operator: ' + description[3]]
    lines += description[4:10]
    lines.append(('Potential shift: %s %s' %
                  (fixed_text(shift_d / potential_factor, 0, potential_decimals), potential_unit)).encode())
    lines.append(b'Damping:  %d' % damping)
    lines.append(('Period:   ' + period_text(as_double(period))).encode())
    lines += [b'', b'Time\tPotential', ('[%s]\t[%s]' % (time_unit, potential_unit)).encode()]
    for t, v in zip(times, volts):
        tt = fixed_text(as_double(t) / time_factor, 7, time_decimals + 1)
        vv = fixed_text((as_double(v) + shift_d) / potential_factor, 9, potential_decimals)
        lines.append((tt + '\t' + vv).encode())
    return b''.join(line + b'\r\n' for line in lines)


def stored_text(field):
    return field.split(b'\0', 1)[0]


# --- The files ------------------------------------------------------------------------

MV = as_double(Fraction('0.001'))  # factor of "mV", the nearest Real48 to 0.001

# Valve 3 pulses 1 s after 2 s; 8 cycles of 20 s.
NITRATE_VALVES = valve_program(stop_open=(1, ), pause_open=(1, 3), switch_times={
    1: ('0,5,5,10', ),
    2: ('5,5,10', ),
    3: ('2,1', )
}, cycle_time=('20', ), cycle_count=('8', ))


def golden_run():
    """320 points at 0.5 s on a "0" / "3 min" time axis (decimals 3) and a "-50" /
    "250 mV" potential axis (decimals 1), shift 2 mV, damping 25, period 0.5 s."""
    period = Fraction(1, 2)
    times = [k * period for k in range(320)]
    shift = Fraction('0.002')
    volts = [Fraction(str(v)) for v in fia_run(320, 0.5, seed=7)]
    # These points are fixed: the test states them. Point 2 exports as "-0.0" (below
    # zero after the shift, rounding to zero); point 30 is the top of the first peak.
    volts[0:3] = [Fraction('0.0012345'), Fraction('-0.0004321'), Fraction('-0.00203')]
    volts[30] = Fraction('0.15')
    # Keep every exported potential clear of a rounding halfway point.
    for k, v in enumerate(volts):
        while abs(abs((as_double(v) + as_double(shift)) / MV) * 10 % 1 - 0.5) < 1e-3:
            v += Fraction(2, 10**6)
        volts[k] = v

    description = [
        ('2024.05.14', ),
        ('10:21:33', ),
        ('River sample 7 and 8', 'River sample 7'),  # leftovers after the terminator
        ('Lab 2', ),
        ('Nitrate, ISE against Ag/AgCl', ),
        (),
        (b'Loop 50 \xb5L, carrier 1 mL/min', ),  # a byte above 127, stored and exported as is
        (),
        ('Standards 1, 10, 100 mg/L before', ),
        ('end', ),
    ]
    method = method_record('0', ('1000 ms', '3 min'), '-50', '250 mV', shift, 25, period, description, NITRATE_VALVES)
    wvd = data_file(times, volts, method)
    lines = [stored_text(text(64, *line)) for line in description]
    txt = text_export(times, volts, lines, shift, 25, period, 'min', 60.0, 3, 'mV', MV, 1)
    return wvd, txt


def golden_settings():
    """Four methods (count 3), method 2 current, every display setting changed."""
    m0 = method_record('0', '100 s', '-1', '1 V', 0, 0, 1, [('2024.03.07', ), ('9:05:07', ), ('Tap water', ), ('Lab 1', )] +
                       [()] * 6, valve_program(**FORMER_DEFAULT_VALVES))
    m1 = method_record('0', ('1000 ms', '3 min'), '-50', '250 mV', '0.002', 25, Fraction(1, 2), [()] * 10,
                       NITRATE_VALVES)
    m2 = method_record(('0', '500 ms'), ('120 min and more', '2 min'), '-200', '200 mV', '-0.015', 40,
                       Fraction(1, 4), [('2024.05.13', ), ('16:02:59', ), ('Chloride', ), ('Lab 2', ),
                                        ('first line', 'carrier 0.1 M KNO3'), (), (), (), (), ('last', )],
                       valve_program(stop_open=(1, 4), pause_open=(2, ), switch_times={
                           1: ('0,10,10,10', ),
                           2: ('10,5', ),
                           3: ('1,1,1,1,1,1,1,1,1,1', '3,3'),
                           4: ('25', )
                       }, cycle_time=('40', '30'), cycle_count=('0', )))
    m3 = method_record('0', '1 h', '-1', '1 V', '0.1234', 90, Fraction(5, 2), [()] * 10,
                       valve_program(cycle_time=('60', ), cycle_count=('12', )))
    # A method deleted earlier left its bytes in slot 5 and its name in slot 5.
    m5 = method_record('0', '50 s', '-0.5', '0.5 V', 0, 10, 2, [()] * 2 + [('Sulfate', )] + [()] * 7,
                       valve_program(**FORMER_DEFAULT_VALVES))
    records = [m0, m1, m2, m3, former_default_method(), m5, former_default_method(), former_default_method(),
               former_default_method(), former_default_method()]
    names = [('Standard', ), ('Standard method', 'Nitrate'), ('Chloride', ), ('Ammonium', ), (), ('Sulfate', ), (), (), (),
             ()]
    table = b''.join(records) + b''.join(text(21, *n) for n in names) + u8(3) + u8(2)
    assert len(table) == 16412

    custom = [colour(255, 255, 255)] * 16
    custom[0] = colour(0, 0, 255)
    custom[7] = colour(12, 34, 56)
    custom[15] = colour(255, 255, 224)
    style = i16(1) + i16(8) + colour(0, 0, 255) + colour(0, 128, 0) + colour(255, 255, 224) + b''.join(custom)
    assert len(style) == 80
    display = u8(0) + u8(1) + style + text(68, '/home/lab/fia/2024-05', '/home/lab/fia')
    display += real48('18.5') + real48(12) + real48('2.5') + real48('1.5')
    display += logfont(-16, 0, 0, 0, 700, 1, 0, 0, 0, 3, 2, 2, 0x12, ('Times New Roman', 'DejaVu Serif'))
    display += colour(0, 0, 128) + colour(128, 0, 0) + real48('12.5') + real48(5) + i16(981)
    assert len(display) == 246
    return table + display


def sample_run():
    """120 s at 0.25 s of the default valve program: four cycles of 30 s, each with a
    peak of about 150 mV over a baseline near 0 mV, shown on the default "-100" / "300 mV"
    axis."""
    period = Fraction(1, 4)
    times = [k * period for k in range(480)]
    volts = [Fraction(str(v)) for v in fia_run(480, 0.25, seed=2024, cycle=30.0)]
    description = [('2024.05.14', ), ('9:30:00', ), ('Sample run', ), ('Marvane', ),
                   ('A simulated FIA run: four injections of one standard,', ),
                   ('5 s plug, about 150 mV above the carrier baseline.', ), (), (), (), ()]
    valves = valve_program(**DEFAULT_VALVES, cycle_count=('4', ))
    method = method_record('0', '120 s', '-100', '300 mV', 0, 0, period, description, valves)
    return data_file(times, volts, method)


def main():
    check = sys.argv[1:] == ['--check']
    wvd, txt = golden_run()
    files = {
        HERE / 'merkon.ini': golden_settings(),
        HERE / 'golden-run.wvd': wvd,
        HERE / 'golden-run.txt': txt,
        ROOT / 'resources' / 'samples' / 'sample-run.wvd': sample_run(),
    }
    stale = []
    for path, data in files.items():
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(str(path.relative_to(ROOT)))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    if stale:
        print('Differ from what make_golden.py builds: ' + ', '.join(stale))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
