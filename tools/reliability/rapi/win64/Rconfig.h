/* Rconfig.h as R for 64-bit Windows has it, for the compile-only check of
   the package's sources with MinGW-w64 (tools/reliability.sh, check
   "windows").  Every other header of that check is R's own, from Debian's
   r-base-dev: those headers are the same on every platform, and this file
   is the one that configure writes per platform.  Debian's copy says Linux:
   in particular HAVE_VISIBILITY_ATTRIBUTE, which would make attribute_visible
   a visibility attribute that MinGW's GCC ignores with a warning; on
   Windows it expands to nothing and the DLL's exports are chosen otherwise.
   The rest matches Debian's copy except alloca.h, which MinGW lacks. */
#ifndef R_RCONFIG_H
#define R_RCONFIG_H

#ifndef R_CONFIG_H

#define HAVE_F77_UNDERSCORE 1
/* all R platforms have this */
#define IEEE_754 1
/* #undef WORDS_BIGENDIAN */
#define R_INLINE inline
/* #undef HAVE_VISIBILITY_ATTRIBUTE */
/* all R platforms have the next two */
#define SUPPORT_UTF8 1
#define SUPPORT_MBCS 1
#define ENABLE_NLS 1
/* #undef HAVE_AQUA */
#ifdef USE_FC_LEN_T
#define FC_LEN_T size_t
#endif

#define SIZEOF_SIZE_T 8
/* #undef HAVE_ALLOCA_H */
#define HAVE_UINTPTR_T 1

#endif /* not R_CONFIG_H */

#endif /* not R_RCONFIG_H */
