#pragma once
// Fixed tables of the instrument: velocity curves and where each string and fret lies on the
// pictured neck.

// Writes the ten velocity-map values and the gain of velocity presets 0-6; false for any other.
bool velocity_curve(int preset, double map[10], double* gain);

// Editor x (axis 0) or y (axis 1) of string 0-6 at fret 0-24; 0 outside the table.
int neck_dot_position(int string, int fret, int axis);
