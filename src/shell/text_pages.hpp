// The text pages of the introduction and the chapters, run by EXEC by the number
// in PGNM: lesson records in the frame, some with the keyboard or the hands. Each
// ends at the page prompt TXCONT.
#pragma once

namespace dk {

// The introduction, pages 382 to 389.
void PAGE382();  // the whole frame; "1. introduction to blind typing", records 1-9
void PAGE383();  // "2. principles of blind typing", records 10-17
void PAGE384();  // records 18-23 below what page 383 left on rows 2-8
void PAGE385();  // records 24-34
void PAGE386();  // records 35-39, the hands and the finger names
void PAGE387();  // records 40-52, the keyboard with the finger zones
void PAGE388();  // records 53-70, the home row blinking on the keyboard, then the hands
void PAGE389();  // records 71-75; WRFRM := 0, so page 390 next only rewrites the caption
// The first pages of the practice chapters: caption, red heading, lesson records.
void PAGE390();  // key location, level 1: records 76-83
void PAGE399();  // key location, level 2: records 84-90
void PAGE401();  // key location, level 3: records 91-97
void PAGE403();  // sequence practice, level 1: records 98-106; IRN := 50
void PAGE412();  // sequence practice, level 2: records 107-109; IRN := 50

}  // namespace dk
