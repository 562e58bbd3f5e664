// The colour procedures, the key readers FUNKEY and FUNKEY1, and the error tone.
#pragma once

namespace dk {

void RED();      // red foreground
void REDBG();    // red background
void YELOW();    // yellow foreground
void WHITE();    // white foreground
void BLACK();    // black foreground
void BLACKBG();  // black background
void NORCLR();   // white on black

// FUNKEY: reads one key into CH, folding an extended key's 0 and scan code into the scan
// code; sets SWOUT when the first byte read is Esc.
void FUNKEY();
// FUNKEY1: FUNKEY without the escape latch.
void FUNKEY1();
// ERRSND: the error tone, two 150 Hz tones of 200 ms; leaves X = 2.
void ERRSND();

}  // namespace dk
