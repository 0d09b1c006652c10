#pragma once
// The process-wide values the picture pipeline works with: its work folder and
// the options record's picture settings. They are part of the program's shared
// state (core/SharedState.h includes this header); they live here so that the
// picture layer reads them without depending on the layers above it.
#include <QString>

inline QString WorkFolderPath;   // TempFolderPath + "/thimg"

// Options record values (loaded by LoadOptions / LoadGlobalSettings).
inline bool KeepJpgOriginal = true;
inline bool ResizeJpg = true;
inline bool KeepGifOriginal = true;
inline bool ResizeGif = true;
