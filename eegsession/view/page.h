// The view's page: one self-contained HTML file (inline CSS and SVG, no
// script, nothing from the network) drawn from plain structures that the view
// verb fills from the session's files. The page is a pure function of them,
// so every build writes the same bytes for the same session.
#pragma once

#include <string>
#include <vector>

#include "session/report_reader.h"

struct PageInterval {
    long long number;  // its record number in the intervals file, from 1
    long long startSeconds;
    long long endSeconds;
    std::string description;  // whole, as read from the file (any bytes)
};

struct PageThresholds {
    double low;
    double high;
    std::string lowText;  // the label, as the report writes it
    std::string highText;
    bool fromReport;  // otherwise the analyser's defaults
};

struct PageSignal;  // view/signal_columns.h

struct PageInput {
    std::string sessionName;  // shown in the title
    std::string markersName;  // the files the page was drawn from, as named to the user
    std::string intervalsName;  // empty: no intervals file
    std::string reportName;     // empty: no report
    std::vector<float> markers;  // marker k at index k - 1
    std::vector<PageInterval> intervals;
    const SessionReport* report = nullptr;  // null: no report
    PageThresholds thresholds;
    const PageSignal* signal = nullptr;  // null: no window files
};

// The analyser's default thresholds, 1/3 and 2/3 in single precision.
PageThresholds defaultThresholds();

// The thresholds of the report's second header line.
PageThresholds reportThresholds(const SessionReport& report);

std::string renderPage(const PageInput& input);
