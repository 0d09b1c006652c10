#pragma once
// Text-fit tests measure in the DejaVu fonts alone, whatever others the
// machine holds.
class QTemporaryDir;

// Points the font configuration at the DejaVu fonts alone, with DejaVu Sans in
// the place of any family it lacks (Verdana, MS Sans Serif, the generic sans
// serif) and without the system's or the user's settings; writes its file into
// `dir`. Must run before the application object is made. False when the fonts
// (fonts-dejavu-core) are missing or the file cannot be written.
bool PinDejaVuFonts(const QTemporaryDir& dir);
