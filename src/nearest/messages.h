// The fixed messages of the routines of library zTalNearest.  The R layer
// recognises them word for word (R/nearest-kernel.R, nearest_messages).
#ifndef ZTAL_NEAREST_MESSAGES_H
#define ZTAL_NEAREST_MESSAGES_H

// An argument of the wrong type, length or range.
#define ZTAL_MSG_NEAREST_INPUT "Invalid nearest-neighbour input"
// Observations with an NA, NaN or infinite value.
#define ZTAL_MSG_NEAREST_FINITE "Nearest-neighbour index requires finite data"
// An index that is not one that ztal_nearest_index builds.
#define ZTAL_MSG_NEAREST_INDEX "Invalid nearest-neighbour index"
// A dissimilarity that is NA or NaN.
#define ZTAL_MSG_NEAREST_DIST "Nearest lists need dissimilarities that are not NA or NaN"

#endif
