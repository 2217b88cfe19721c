// Whether the UDMF reader's SIMD layer is built: the CMake option
// KORVA_UDMF_SIMD (on by default) on a target with SSE2.  Without it the
// reader has no intrinsics and reads the same text the same way.
#pragma once

#if defined(KORVA_UDMF_SIMD) && KORVA_UDMF_SIMD && defined(__SSE2__)
#define KORVA_UDMF_USE_SIMD 1
#else
#define KORVA_UDMF_USE_SIMD 0
#endif
