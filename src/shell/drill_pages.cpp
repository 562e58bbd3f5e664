// PLACEHOLDER drill pages: each goes straight to the drill prompt until the drills exist.
#include "lessons/frame.hpp"
#include "shell/pages.hpp"

namespace dk {
namespace {
void DrillPageStub() {
  NEXTTXPAGE();
  CLNLASTLINE();
  EXECCONT();
}
}  // namespace
void PAGE391() { DrillPageStub(); }
void PAGE392() { DrillPageStub(); }
void PAGE393() { DrillPageStub(); }
void PAGE394() { DrillPageStub(); }
void PAGE395() { DrillPageStub(); }
void PAGE396() { DrillPageStub(); }
void PAGE397() { DrillPageStub(); }
void PAGE398() { DrillPageStub(); }
void PAGE400() { DrillPageStub(); }
void PAGE402() { DrillPageStub(); }
void PAGE404() { DrillPageStub(); }
void PAGE405() { DrillPageStub(); }
void PAGE406() { DrillPageStub(); }
void PAGE407() { DrillPageStub(); }
void PAGE408() { DrillPageStub(); }
void PAGE409() { DrillPageStub(); }
void PAGE410() { DrillPageStub(); }
void PAGE411() { DrillPageStub(); }
void PAGE413() { DrillPageStub(); }
}  // namespace dk
