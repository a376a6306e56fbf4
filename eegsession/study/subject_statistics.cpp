// The t distribution through the regularized incomplete beta function (its
// continued fraction, evaluated by Lentz's method), and its quantile by
// bisection, which needs nothing of the function but that it rises.
#include "study/subject_statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this share of the figures' size, a spread of differences is rounding.
const double DIFFERENCE_RESOLUTION = 1e-12;

// Reduces a list of values to its mean, standard deviation and the half-width of a 95% confidence
// interval. summarize() takes its t factor from studentQuantile(), which searches
// studentDistribution(), which in turn gets its areas from incompleteBeta() and the continued
// fraction. The fraction multiplies in two terms per turn, with tiny keeping the divisions away
// from zero.
double continuedFraction(double a, double b, double x) {
    const double tiny = 1e-300;
    double c = 1.0;
    double d = 1.0 - (a + b) * x / (a + 1.0);
    d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
    double result = d;
    for (int m = 1; m <= 1000; ++m) {
        const double even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
        d = 1.0 + even * d;
        c = 1.0 + even / c;
        d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
        c = std::fabs(c) < tiny ? tiny : c;
        result *= d * c;
        const double odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
        d = 1.0 + odd * d;
        c = 1.0 + odd / c;
        d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
        c = std::fabs(c) < tiny ? tiny : c;
        const double step = d * c;
        result *= step;
        // The doubles next to 1.0 differ from it by more than 1e-16, so this ends the loop only
        // once the factor is exactly 1; otherwise 1000 turns are the limit.
        if (std::fabs(step - 1.0) < 1e-16) break;
    }
    return result;
}

double incompleteBeta(double a, double b, double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) +
                                  b * std::log1p(-x));
    // The fraction converges fast only for x below this bound. Above it, the symmetry I_x(a, b) =
    // 1 - I_(1-x)(b, a) moves the work to the fast side.
    if (x < (a + 1.0) / (a + b + 2.0)) return front * continuedFraction(a, b, x) / a;
    return 1.0 - front * continuedFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double studentDistribution(double t, long long df) {
    const double v = static_cast<double>(df);
    if (t * t < v) {
        // Near the centre, where v / (v + t^2) would round to 1.
        const double half = 0.5 * incompleteBeta(0.5, v / 2.0, t * t / (v + t * t));
        return t >= 0.0 ? 0.5 + half : 0.5 - half;
    }
    // The area beyond |t| on one side. For t = 1 and df = 1 the beta value is 0.5, the tail 0.25
    // and the result 0.75.
    const double tail = 0.5 * incompleteBeta(v / 2.0, 0.5, v / (v + t * t));
    return t >= 0.0 ? 1.0 - tail : tail;
}

double studentQuantile(double p, long long df) {
    double low = -1e6;
    double high = 1e6;
    // The tolerance grows with the size of the quantile, and 200 halvings bound the loop if
    // rounding keeps it from being met. Results are confined to -1e6 to 1e6.
    for (int step = 0; step < 200 && high - low > 1e-13 * (1.0 + std::fabs(low)); ++step) {
        const double middle = 0.5 * (low + high);
        (studentDistribution(middle, df) < p ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

SubjectSummary summarize(const std::vector<double>& values) {
    SubjectSummary summary{static_cast<long long>(values.size()), 0.0, 0.0, 0.0};
    // Fields that cannot be computed stay 0: all of them for no values, sd and halfWidth for a
    // single one, where df would be 0.
    if (values.empty()) return summary;
    double total = 0.0;
    for (const double v : values) total += v;
    summary.mean = total / static_cast<double>(values.size());
    if (values.size() < 2) return summary;
    double squares = 0.0;
    for (const double v : values) squares += (v - summary.mean) * (v - summary.mean);
    const long long df = summary.subjects - 1;
    summary.sd = std::sqrt(squares / static_cast<double>(df));
    // For 1, 2, 3 the mean is 2, sd 1 and the factor for df = 2 about 4.303, so the half-width is
    // about 2.48.
    summary.halfWidth = studentQuantile(0.975, df) * summary.sd / std::sqrt(static_cast<double>(summary.subjects));
    return summary;
}

PairedDifference pairedDifference(const std::vector<double>& first, const std::vector<double>& other) {
    std::vector<double> differences;
    double magnitude = 0.0;
    for (std::size_t s = 0; s < first.size() && s < other.size(); ++s) {
        if (std::isnan(first[s]) || std::isnan(other[s])) continue;
        differences.push_back(other[s] - first[s]);
        magnitude = std::max({magnitude, std::fabs(first[s]), std::fabs(other[s])});
    }
    const SubjectSummary summary = summarize(differences);
    const bool interval = summary.subjects >= 2;
    // Differences that vary by rounding alone (the same recording under two
    // names) do not vary: their d_z would be a ratio of rounding errors.
    const bool dz = interval && summary.sd > DIFFERENCE_RESOLUTION * magnitude;
    return PairedDifference{summary.subjects, summary.mean, summary.mean - summary.halfWidth,
                            summary.mean + summary.halfWidth, dz ? summary.mean / summary.sd : 0.0, interval, dz};
}
