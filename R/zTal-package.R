# zTal: exact distances, k-MST graphs and graph counts.  Where things are, in
# the order a call goes through them:
# - kmst.R (kmst(), mst_edges(), mst_adjacency()), dist.R, graph.R,
#   distinct.R, layers.R: the entry points, each finding the user's call
#   once (user_call());
# - checks.R: the argument checks, each refusing from that call;
# - build.R: from observations or distances to the layers of a graph, with
#   the copy rule that keeps the memory of large values in check;
# - routines.R: the routines' fixed messages and how their refusals reach
#   the user;
# - kmst-class.R: the "kmst" class; print.R, coerce.R, hclust.R: its
#   methods; ties.R: ties among its edge lengths;
# - plot.R: plot() and lines(), which read their arguments into a picture
#   (plot-layout.R: where vertices go; plot-groups.R: groups, colours and
#   the edges set apart; plot-legend.R: the legend's entries and place) and
#   draw it (plot-draw.R);
# - shared by all: conditions.R (refuse(), the classes of the refusals, the
#   texts of messages) and dist-layout.R (positions in the dist layout).
