#include "qc/westgard.h"

#include <algorithm>
#include <cmath>

namespace marvane {

namespace {

// The points that are numbers, in order, as indexes.
std::vector<std::size_t> Valid(std::span<const QcPoint> points) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (std::isfinite(points[i].value)) out.push_back(i);
  return out;
}

void Add(WestgardVerdicts& v, std::span<const QcPoint> points, WestgardRule rule, std::vector<std::size_t> taken) {
  WestgardBreak b;
  b.rule = rule;
  b.point = taken.back();
  b.points = std::move(taken);
  for (std::size_t i : b.points)
    if (points[i].run != points[b.point].run) b.acrossRuns = true;
  v.rules[b.point].push_back(rule);
  v.breaks.push_back(std::move(b));
}

// The last `count` valid points up to position k of valid all beyond `limit` s on one side.
bool RowBeyond(std::span<const QcPoint> points, const ShewhartLimits& limits, const std::vector<std::size_t>& valid,
               std::size_t k, std::size_t count, double limit) {
  if (k + 1 < count) return false;
  int side = 0;
  for (std::size_t j = k + 1 - count; j <= k; ++j) {
    const double z = limits.Z(points[valid[j]].value);
    const int here = z > limit ? 1 : (z < -limit ? -1 : 0);
    if (here == 0 || (side != 0 && here != side)) return false;
    side = here;
  }
  return true;
}

std::vector<std::size_t> Last(const std::vector<std::size_t>& valid, std::size_t k, std::size_t count) {
  return std::vector<std::size_t>(valid.begin() + static_cast<std::ptrdiff_t>(k + 1 - count),
                                  valid.begin() + static_cast<std::ptrdiff_t>(k + 1));
}

}  // namespace

const char* WestgardRuleName(WestgardRule rule) {
  switch (rule) {
    case WestgardRule::Warning12s:
      return "1-2s";
    case WestgardRule::Reject13s:
      return "1-3s";
    case WestgardRule::Reject22s:
      return "2-2s";
    case WestgardRule::RejectR4s:
      return "R-4s";
    case WestgardRule::Reject41s:
      return "4-1s";
    case WestgardRule::Reject10x:
      return "10x";
  }
  return "";
}

bool WestgardRejects(WestgardRule rule) { return rule != WestgardRule::Warning12s; }

bool WestgardVerdicts::Rejected(std::size_t point) const {
  return point < rules.size() && std::any_of(rules[point].begin(), rules[point].end(), WestgardRejects);
}

WestgardVerdicts ApplyWestgard(std::span<const QcPoint> points, const ShewhartLimits& limits) {
  WestgardVerdicts v;
  v.rules.resize(points.size());
  const std::vector<std::size_t> valid = Valid(points);
  for (std::size_t k = 0; k < valid.size(); ++k) {
    const std::size_t i = valid[k];
    const double z = limits.Z(points[i].value);
    if (std::fabs(z) > 2) Add(v, points, WestgardRule::Warning12s, {i});
    if (std::fabs(z) > 3) Add(v, points, WestgardRule::Reject13s, {i});
    if (RowBeyond(points, limits, valid, k, 2, 2)) Add(v, points, WestgardRule::Reject22s, Last(valid, k, 2));
    // R-4s: an earlier point of the same run beyond 2 s on the other side.
    if (std::fabs(z) > 2) {
      for (std::size_t j = k; j-- > 0;) {
        const std::size_t e = valid[j];
        if (points[e].run != points[i].run) break;
        const double ze = limits.Z(points[e].value);
        if ((z > 2 && ze < -2) || (z < -2 && ze > 2)) {
          Add(v, points, WestgardRule::RejectR4s, {e, i});
          break;
        }
      }
    }
    if (RowBeyond(points, limits, valid, k, 4, 1)) Add(v, points, WestgardRule::Reject41s, Last(valid, k, 4));
    if (RowBeyond(points, limits, valid, k, 10, 0)) Add(v, points, WestgardRule::Reject10x, Last(valid, k, 10));
  }
  return v;
}

std::string WestgardVerdictText(const WestgardVerdicts& verdicts, std::size_t point) {
  std::string out;
  for (const WestgardBreak& b : verdicts.breaks) {
    if (b.point != point) continue;
    if (!out.empty()) out += ", ";
    out += WestgardRuleName(b.rule);
    if (b.rule == WestgardRule::Reject22s || b.rule == WestgardRule::Reject41s)
      out += b.acrossRuns ? " (across runs)" : " (within the run)";
  }
  return out.empty() ? "in control" : out;
}

}  // namespace marvane
