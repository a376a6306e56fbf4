// Figures across subjects: the mean, the standard deviation (n - 1) and the
// 95% confidence interval of the mean from Student's t distribution.
#pragma once

#include <vector>

struct SubjectSummary {
    long long subjects;
    double mean;       // with one subject at least
    double sd;         // with two at least
    double halfWidth;  // of the interval, with two at least
};

SubjectSummary summarize(const std::vector<double>& values);

// The t distribution's quantile at probability p in (0, 1), `df` >= 1.
double studentQuantile(double p, long long df);

// Its cumulative distribution at t.
double studentDistribution(double t, long long df);
