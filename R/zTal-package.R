# zTal: exact distances, k-MST graphs and graph counts.  Where things are:
# - checks.R: the argument checks shared by every function;
# - routines.R: the routines' fixed messages and how their refusals reach the user;
# - dist.R: distances; kmst.R, mst.R, ties.R, layers.R: building graphs;
# - kmst-class.R: the "kmst" class; print.R, coerce.R, hclust.R: its methods;
# - plot.R: drawing; graph.R: graph utilities over any edge matrix.
