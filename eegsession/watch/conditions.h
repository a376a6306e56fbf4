// The conditions a marking watch offers, from --conditions: names separated
// by commas, or @FILE with one name a line. Each becomes a record's
// description in intervals.txt, so the rules are the analyser's: it reads at
// most 98 bytes after the separator and shows the first 10 in its report.
#pragma once

#include <string>
#include <vector>

const int MOST_CONDITIONS = 9;
const int LONGEST_CONDITION = 98;       // bytes of UTF-8
const int REPORTED_CONDITION_BYTES = 10;

struct ConditionList {
    std::vector<std::string> names;     // UTF-8, in the order given; key k + 1 is names[k]
    std::vector<std::string> warnings;  // names the report would show alike
};

// Throws CommandLineError naming the name and the rule it breaks, or an
// @FILE that does not read.
ConditionList parseConditions(const std::string& argument);
