#pragma once

class QAbstractScrollArea;

// Outlines a scroll area (a grid, a log, a text box) in the highlight colour
// while the keyboard focus is in it, which the style does not show for
// these: whoever moves through the window with Tab sees where the keys go.
void ShowFocusOutline(QAbstractScrollArea *area);
