// The drill screen: the title and the results table.
#pragma once

namespace dk {

void EXECNAME();
void EXECTAB();

}  // namespace dk
