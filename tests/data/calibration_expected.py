#!/usr/bin/env python3
"""Expected values of tests/core/calibration_fit_test.cpp, computed independently of
the C++ code: the Nernstian line by its closed-form sums, the extended form by a profile
search (for each log10 K the best S is linear least squares; golden-section search over
log10 K), standard errors from a central-difference Jacobian. Student t factors are the
t-table figures. Plain Python, no packages:  python3 calibration_expected.py"""

import math

T975 = {3: 3.182446305284263, 8: 2.306004135033371}


def inv2(m):
    a, b, c, d = m
    det = a * d - b * c
    return (d / det, -b / det, -c / det, a / det)


def nernst(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    mh = sum(h for _, h in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    sxh = sum((x - mx) * (h - mh) for x, h in points)
    s = sxh / sxx
    a = mh - s * mx
    ssr = sum((h - a - s * x) ** 2 for x, h in points)
    sst = sum((h - mh) ** 2 for _, h in points)
    s2 = ssr / (n - 2)
    sumx2 = sum(x * x for x, _ in points)
    return dict(S=s, a=a, seS=math.sqrt(s2 / sxx), seA=math.sqrt(s2 * sumx2 / (n * sxx)),
                r2=1 - ssr / sst, sd=math.sqrt(s2), n=n, mh=mh, sxx=sxx)


def nernst_sample(fit, heights, baseline):
    m = len(heights)
    h0 = sum(heights) / m
    x0 = (h0 - fit["a"]) / fit["S"]
    per = [10 ** ((h - fit["a"]) / fit["S"]) for h in heights]
    mean = sum(per) / m
    sd = math.sqrt(sum((c - mean) ** 2 for c in per) / (m - 1)) if m > 1 else float("nan")
    # The textbook inverse-prediction error of a straight-line calibration.
    sx0 = fit["sd"] / abs(fit["S"]) * math.sqrt(1 / m + 1 / fit["n"] + (h0 - fit["mh"]) ** 2 /
                                                (fit["S"] ** 2 * fit["sxx"]))
    half = T975[fit["n"] - 2] * sx0
    return dict(c=10 ** x0, sd=sd, rsd=100 * sd / mean, low=10 ** (x0 - half), high=10 ** (x0 + half),
                lod=10 ** ((baseline - fit["a"]) / fit["S"]))


def ext_height(s, l, x):
    return s * math.log10(1 + 10 ** (x - l))


def ext_profile(points, l):
    g = [math.log10(1 + 10 ** (x - l)) for x, _ in points]
    s = sum(gi * h for gi, (_, h) in zip(g, points)) / sum(gi * gi for gi in g)
    return s, sum((h - s * gi) ** 2 for gi, (_, h) in zip(g, points))


def extended(points):
    lo, hi = -12.0, 0.0
    r = (math.sqrt(5) - 1) / 2
    for _ in range(200):
        m1 = hi - r * (hi - lo)
        m2 = lo + r * (hi - lo)
        if ext_profile(points, m1)[1] < ext_profile(points, m2)[1]:
            hi = m2
        else:
            lo = m1
    l = (lo + hi) / 2
    s, ssr = ext_profile(points, l)
    n = len(points)
    s2 = ssr / (n - 2)
    eps = 1e-6
    jac = []
    for x, _ in points:
        ds = (ext_height(s + eps, l, x) - ext_height(s - eps, l, x)) / (2 * eps)
        dl = (ext_height(s, l + eps, x) - ext_height(s, l - eps, x)) / (2 * eps)
        jac.append((ds, dl))
    nm = (sum(a * a for a, _ in jac), sum(a * b for a, b in jac), sum(a * b for a, b in jac),
          sum(b * b for _, b in jac))
    inv = inv2(nm)
    cov = tuple(v * s2 for v in inv)
    mh = sum(h for _, h in points) / n
    sst = sum((h - mh) ** 2 for _, h in points)
    k = 10 ** l
    return dict(S=s, L=l, K=k, seS=math.sqrt(cov[0]), seK=k * math.log(10) * math.sqrt(cov[3]),
                r2=1 - ssr / sst, sd=math.sqrt(s2), n=n, cov=cov)


def extended_sample(fit, heights):
    m = len(heights)
    h0 = sum(heights) / m
    s, l = fit["S"], fit["L"]
    x0 = l + math.log10(10 ** (h0 / s) - 1)
    per = [fit["K"] * (10 ** (h / s) - 1) for h in heights]
    mean = sum(per) / m
    sd = math.sqrt(sum((c - mean) ** 2 for c in per) / (m - 1))
    eps = 1e-6
    gs = (ext_height(s + eps, l, x0) - ext_height(s - eps, l, x0)) / (2 * eps)
    gl = (ext_height(s, l + eps, x0) - ext_height(s, l - eps, x0)) / (2 * eps)
    dx = (ext_height(s, l, x0 + eps) - ext_height(s, l, x0 - eps)) / (2 * eps)
    c = fit["cov"]
    var = fit["sd"] ** 2 / m + gs * gs * c[0] + 2 * gs * gl * c[1] + gl * gl * c[3]
    half = T975[fit["n"] - 2] * math.sqrt(var) / abs(dx)
    return dict(c=10 ** x0, sd=sd, rsd=100 * sd / mean, low=10 ** (x0 - half), high=10 ** (x0 + half),
                lod=fit["K"])


def show(title, d):
    print(title)
    for key, value in d.items():
        if key != "cov":
            print(f"  {key} = {value!r}")


# The Nernstian case of the tests: standards 1e-4 (10, 12), 1e-3 (72), 1e-2 (128, 130);
# the sample "River" at 99 and 101 mV.
line_points = [(-4, 10.0), (-4, 12.0), (-3, 72.0), (-2, 128.0), (-2, 130.0)]
line = nernst(line_points)
show("nernst", line)
show("nernst sample River", nernst_sample(line, [99.0, 101.0], 0.0))
print("  lod at baseline 20 =", repr(10 ** ((20.0 - line["a"]) / line["S"])))
show("nernst sample trace", nernst_sample(line, [-5.0], 0.0))

# The extended case: S = 58 and K = 2e-6 with the offsets below, the sample at 80, 81.2, 79.5.
offsets = [0.3, -0.2, -0.4, 0.1, 0.5, -0.3, 0.2, -0.6, -0.1, 0.4]
concentrations = [1e-7, 1e-7, 1e-6, 1e-6, 1e-5, 1e-5, 1e-4, 1e-4, 1e-3, 1e-3]
ext_points = []
for c, o in zip(concentrations, offsets):
    h = round(58.0 * math.log10(1 + c / 2e-6) + o, 3)
    ext_points.append((math.log10(c), h))
print("extended heights =", [h for _, h in ext_points])
ext = extended(ext_points)
show("extended", ext)
show("extended sample", extended_sample(ext, [80.0, 81.2, 79.5]))
