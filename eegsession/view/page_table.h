// The page's table: the report's interval lines and summary lines with their
// shares as stacked bars, or, without a report, the intervals alone.
#pragma once

#include <string>

#include "view/page.h"

std::string reportTables(const PageInput& input);
