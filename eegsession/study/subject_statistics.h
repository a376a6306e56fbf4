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

// A within-subject comparison: per subject, `other` minus `first`, over the
// subjects that have both (NaN marks a subject without the figure).
struct PairedDifference {
    long long subjects;
    double mean;       // with one subject at least
    double low;        // of the 95% interval, Student's t with n - 1 df; with two at least
    double high;
    double dz;         // Cohen's d_z: the mean over the differences' SD; with two and SD > 0
    bool hasInterval;  // two subjects at least
    bool hasDz;
};

PairedDifference pairedDifference(const std::vector<double>& first, const std::vector<double>& other);

// The t distribution's quantile at probability p in (0, 1), `df` >= 1.
double studentQuantile(double p, long long df);

// Its cumulative distribution at t.
double studentDistribution(double t, long long df);
