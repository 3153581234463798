// The two ready-made pauses on the bottom text row.
#pragma once

// "Press <ENTER> to Continue".
void PressEnter();
// The same with "<E> to Exit" offered, between the pages of a text file; the
// key is left in InputResult.
void PressEnterOrExit();
