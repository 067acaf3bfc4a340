// Puts every picture codec into the codec table of the imaging core.
#pragma once

// Registers HG-3, HG-2, JPEG, BMP, PSD and QNF; calling it again is harmless.
void RegisterPictureCodecs();
