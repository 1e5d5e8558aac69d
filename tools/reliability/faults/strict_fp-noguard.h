// Planted fault: the contraction guard removed.  The gates put this file in
// place of the guard's header in a copy of the sources: the macro stays, so
// that everything compiles, but it switches nothing off, and the compiler
// may contract the plain step into fused multiply-adds.
#ifndef ZTAL_DISTANCE_STRICT_FP_H
#define ZTAL_DISTANCE_STRICT_FP_H
#define ZTAL_ROUNDED(v) ((void)0)
#endif
