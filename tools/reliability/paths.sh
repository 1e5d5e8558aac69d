# The package sources that the gates reach into by name, relative to src/.
# Sourced by lib.sh and rapi/build.sh; a file that moves is renamed here only.
#
#   SRC_STRICT_FP      the contraction guard (ZTAL_ROUNDED and the pragmas),
#                      which the planted faults replace
#   SRC_PAGE_HEADERS   the headers of the page advice that pages.cpp runs
#   SRC_LIBRARIES      the package's libraries, each with the Makevars variable
#                      of its objects, its routine table and its def file
#   SRC_LIBRARY_OBJECTS the Makevars variables of all objects
#   SRC_PLAIN_STEP     the plain-step objects, counted for fused multiply-adds
#   SRC_FUSED_STEP     the fused step's object (its explicit std::fma)
#   SRC_ROUTINE_TABLE  the routine table (CALLDEF lines)
#   SRC_WIN_DEF        the module definition file of the Windows DLL
SRC_STRICT_FP=distance/strict_fp.h
SRC_PAGE_HEADERS="platform/page_advice.h mst/fresh_blocks.h"
SRC_PLAIN_STEP="distance/kernels distance/kernels_wide nearest/kernels nearest/kernels_wide nearest/search"
SRC_FUSED_STEP=distance/kernels_fused
SRC_ROUTINE_TABLE=registration/init.cpp
SRC_WIN_DEF=zTal-win.def
# NAME:OBJECTS-VARIABLE:ROUTINE-TABLE:DEF-FILE per library.
SRC_LIBRARIES="zTal:OBJECTS:registration/init.cpp:zTal-win.def
zTalNearest:NEAREST_OBJECTS:nearest/init.cpp:zTalNearest-win.def"
SRC_LIBRARY_OBJECTS="OBJECTS NEAREST_OBJECTS"
