// The verbs of eegsession, in the order the help lists them.
#include "verbs.h"

const std::vector<Verb>& eegsessionVerbs() {
    static const std::vector<Verb> verbs = {};
    return verbs;
}
