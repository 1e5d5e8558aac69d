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
# - edge-count.R (edge_count_test(), over distinct values in
#   edge-count-discrete.R) and rank-test.R (rank_test()): the two-sample
#   tests on a graph, with their arguments in two-samples.R, the
#   permutations in permutations.R and the results' class in
#   graph-tests-class.R;
# - plot.R: plot() and lines(), and autoplot.R: autoplot() and fortify(),
#   which read their arguments into one picture as data (plot-data.R, with
#   plot-layout.R: where vertices go; plot-groups.R: groups and colours;
#   plot-legend.R: the legend's entries and place) and draw it
#   (plot-draw.R in base graphics, autoplot.R in ggplot2);
# - shared by all: conditions.R (refuse(), the classes of the refusals, the
#   texts of messages) and dist-layout.R (positions in the dist layout).

# Columns of the pictures' data frames named in ggplot2's aes() calls.
utils::globalVariables(c("x", "y", "xend", "yend", "colour", "linewidth", "core_colour",
                         "core_width", "fill", "point_size", "rim", "label", "vjust", "hjust"))
