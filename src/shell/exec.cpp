// The lesson page sequencer: runs the page whose number PGNM holds until the
// number leaves the course.
#include "console/crt.hpp"
#include "shell/course.hpp"
#include "varbl.hpp"

namespace dk {

// Pages are added chapter by chapter; until then a course run returns at once.
void EXEC() {}

}  // namespace dk
