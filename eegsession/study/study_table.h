// The study's files beside its page: study.tsv (one row per recording and
// condition, the bands verb's number format and n/a), study.json (what each
// column holds) and the derivative's dataset_description.json.
#pragma once

#include <string>

#include "study/study_data.h"

// A text cell of the study's tables, and a key of their dictionaries, which
// must name the same columns: in UTF-8 (other text taken as Windows-1252),
// tab, CR and LF as spaces (the dataset tables' rule) and other control
// characters as their visible pictures, and a text (never a number) that a
// spreadsheet would run as a formula (=, +, -, @, tab, CR first) after an
// apostrophe. Empty is n/a.
std::string studyCell(const std::string& text);

std::string studyTable(const StudyData& data);
std::string studyDictionary(const StudyData& data);

// `source` names the dataset the study was made from, as a URL.
std::string derivativeDescription(const std::string& source);

// Whether `name` is a column of the study's own (before the subjects').
bool isStudyColumn(const std::string& name);

// The shortest decimal that reads back as the same float.
std::string floatText(float value);

// Percent shares of a row, in the table's order; false when it has none.
bool rowShares(const StudyRow& row, TavShares* shares);

// A figure of a row by its column's name (bands, rel_..., high_pct);
// false for n/a.
bool rowFigure(const StudyRow& row, const std::string& column, double* value);
