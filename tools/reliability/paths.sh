# The package sources that the gates reach into by name, relative to src/.
# Sourced by lib.sh and rapi/build.sh; a file that moves is renamed here only.
#
#   SRC_STRICT_FP      the contraction guard (ZTAL_ROUNDED and the pragmas),
#                      which the planted faults replace
#   SRC_PAGE_HEADERS   the headers of the page advice that pages.cpp runs
#   SRC_PLAIN_STEP     the plain-step objects, counted for fused multiply-adds
#   SRC_FUSED_STEP     the fused step's object (its explicit std::fma)
#   SRC_ROUTINE_TABLE  the routine table (CALLDEF lines)
#   SRC_WIN_DEF        the module definition file of the Windows DLL
SRC_STRICT_FP=distance/strict_fp.h
SRC_PAGE_HEADERS="platform/page_advice.h mst/fresh_blocks.h"
SRC_PLAIN_STEP="distance/kernels distance/kernels_wide"
SRC_FUSED_STEP=distance/kernels_fused
SRC_ROUTINE_TABLE=registration/init.cpp
SRC_WIN_DEF=zTal-win.def
