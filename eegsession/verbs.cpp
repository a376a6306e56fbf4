// The verbs of eegsession, in the order the help lists them.
#include "verbs.h"

#include "bands/bands_verb.h"
#include "bids/bids_verb.h"
#include "edf/edf_verb.h"
#include "marks/marks_verb.h"
#include "study/study_verb.h"
#include "view/view.h"
#include "watch/watch_verb.h"

const std::vector<Verb>& eegsessionVerbs() {
    static const std::vector<Verb> verbs = {edfVerb(),   bandsVerb(), viewVerb(),
                                              watchVerb(), marksVerb(), bidsVerb(), studyVerb()};
    return verbs;
}
