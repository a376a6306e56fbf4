// Reading the user's answers: one line of standard input into a bounded
// buffer, and the conversions of the numeric answers. The order of the
// questions and what a bad answer ends in belong to the driver.
#pragma once

#include <cstdio>

// File-name answers keep at most 99 characters, numeric answers and the
// final pause at most 9, each plus the terminator.
const int NAME_CAPACITY = 100;
const int NUMBER_CAPACITY = 10;
const int PAUSE_CAPACITY = 10;

const int DEFAULT_INTERVAL_SIZE = 12;
const float DEFAULT_LOW_THRESHOLD = 1.0f / 3.0f;
const float DEFAULT_HIGH_THRESHOLD = 2.0f / 3.0f;

enum AnswerRead { ANSWER_READ, ANSWER_TOO_LONG };

// Reads the next line without its line end. At end of input the answer is
// empty. A line that does not fit is read to its end and discarded, and the
// buffer is left empty, so no part of it reaches the next question.
AnswerRead readAnswer(std::FILE* in, char* buffer, int capacity);

// Reads and discards the rest of the current line, its line end included.
void skipRestOfLine(std::FILE* in);

bool isEmptyAnswer(const char* answer);

// An empty answer gives the default; anything else converts as atoi/atof do,
// with a defined result where they have none (see dialogue.cpp).
int convertIntervalSize(const char* answer);
float convertThreshold(const char* answer, float defaultValue);
